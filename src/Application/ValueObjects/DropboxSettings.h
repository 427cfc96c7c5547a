#pragma once

#include <QString>

namespace quintavel {

// Where Dropbox's sign-in page and API live, and the app key of the program's Dropbox app (a
// public client with PKCE: the key is not a secret). Tests point the addresses at a local fake.
struct DropboxSettings {
  // 15 characters, of the program's Dropbox app registration.
  QString AppKey = QStringLiteral("q7x2mvk9hd3np4r");
  // The authorization page's host.
  QString WebUrl = QStringLiteral("https://www.dropbox.com");
  // JSON endpoints and the token endpoint.
  QString ApiUrl = QStringLiteral("https://api.dropboxapi.com");
  // File bytes, with the argument in "Dropbox-API-Arg".
  QString ContentUrl = QStringLiteral("https://content.dropboxapi.com");
};

}  // namespace quintavel
