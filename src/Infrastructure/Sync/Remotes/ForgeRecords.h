#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quintavel {

// The records of the contents and repository APIs that GitHub and Gitea share. Requests are
// written as compact JSON objects, members in declaration order, every member present (an absent
// text as null), every character outside ASCII as a \u escape. Answers are read with exact member
// names; unlisted members are skipped, a missing text stays absent and a missing number 0.

// One element of a directory listing.
struct ForgeFileEntry {
  std::optional<QString> Path;
  std::int64_t Size = 0;
  std::optional<QString> Sha;
  // "file", "dir", or another kind (symbolic link, submodule) that is skipped.
  std::optional<QString> Type;
  bool operator==(const ForgeFileEntry&) const = default;
};

// One file's metadata; only Sha is used.
struct ForgeFileContent {
  std::optional<QString> Content;
  std::optional<QString> Sha;
  std::optional<QString> Encoding;
  bool operator==(const ForgeFileContent&) const = default;
};

// The body of a file write ("Sync update", Base64 content) or delete ("Sync delete", empty).
struct ForgeCreateFileRequest {
  QString Message;
  QString Content;
  // The version replaced or deleted; none for a new file (written as null).
  std::optional<QString> Sha;
  bool operator==(const ForgeCreateFileRequest&) const = default;
};

struct ForgeCreateRepoRequest {
  QString Name;
  bool IsPrivate = true;
  bool AutoInit = true;
  bool operator==(const ForgeCreateRepoRequest&) const = default;
};

class ForgeJsonContext {
 public:
  static QByteArray Write(const ForgeCreateFileRequest& request);
  static QByteArray Write(const ForgeCreateRepoRequest& request);
  // A directory listing: a JSON array of entries; JSON null reads as no entries. Throws
  // JsonError for anything else.
  static std::vector<ForgeFileEntry> ReadFileEntries(QByteArrayView body);
  // Nothing for JSON null; throws JsonError for a body that is not an object.
  static std::optional<ForgeFileContent> ReadFileContent(QByteArrayView body);
};

}  // namespace quintavel
