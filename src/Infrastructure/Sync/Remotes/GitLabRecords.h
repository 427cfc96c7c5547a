#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quintavel {

// The records of GitLab's REST API (version 4) that the GitLab remote exchanges. Written as
// compact JSON in declaration order, every member present; read with exact member names.

// One entry of a repository tree listing.
struct GitLabTreeEntry {
  std::optional<QString> Id;
  std::optional<QString> Name;
  // "blob" for a file; trees and submodules are dropped.
  std::optional<QString> Type;
  std::optional<QString> Path;
  std::optional<QString> Mode;
  bool operator==(const GitLabTreeEntry&) const = default;
};

struct GitLabCreateProjectRequest {
  QString Name;
  // Empty: left out. The project's path in its namespace.
  QString Path{};
  // The group (or user) namespace to create it in; none: the token user's own.
  std::optional<std::int64_t> NamespaceId{};
  QString Visibility = QStringLiteral("private");
  bool InitializeWithReadme = true;
  bool operator==(const GitLabCreateProjectRequest&) const = default;
};

struct GitLabFileRequest {
  QString CommitMessage = QStringLiteral("Sync update");
  QString Branch = QStringLiteral("main");
  // The bytes in standard Base64 without line breaks.
  QString Content;
  QString Encoding = QStringLiteral("base64");
  bool operator==(const GitLabFileRequest&) const = default;
};

struct GitLabDeleteFileRequest {
  QString CommitMessage = QStringLiteral("Sync delete");
  QString Branch = QStringLiteral("main");
  bool operator==(const GitLabDeleteFileRequest&) const = default;
};

class GitLabJsonContext {
 public:
  static QByteArray Write(const GitLabCreateProjectRequest& request);
  static QByteArray Write(const GitLabFileRequest& request);
  static QByteArray Write(const GitLabDeleteFileRequest& request);
  // A JSON array of entries; JSON null reads as none. Throws JsonError for anything else.
  static std::vector<GitLabTreeEntry> ReadTreeEntries(QByteArrayView body);
  // The "id" of a namespace answer. Throws JsonError for anything but an object.
  static std::optional<std::int64_t> ReadNamespaceId(QByteArrayView body);
};

}  // namespace quintavel
