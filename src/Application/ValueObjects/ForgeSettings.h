#pragma once

#include <QString>

namespace quintavel {

// Where the forges with a fixed public site live, and the client ids of the program's own OAuth
// registrations (public clients: the ids are not secrets). The defaults are the public sites;
// tests point them at local fakes.
struct ForgeSettings {
  QString GitHubWebUrl = QStringLiteral("https://github.com");
  QString GitHubApiUrl = QStringLiteral("https://api.github.com");
  QString GitLabServerUrl = QStringLiteral("https://gitlab.com");
  // 20 characters, of the program's GitHub OAuth application.
  QString GitHubClientId = QStringLiteral("Ov23liK7qTnVx2Ra9mWc");
  // 64 hexadecimal digits, of the program's application on the public GitLab service.
  QString GitLabClientId =
      QStringLiteral("5f1c0e9a7d3b2c4e8a6f0d1b9c7e5a3f2d4b6c8e0a1f3d5b7c9e2a4f6d8b0c1e");
};

}  // namespace quintavel
