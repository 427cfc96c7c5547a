#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "Common/DateTimeOffset.h"

namespace quintavel {

// The records of the Dropbox API (version 2) that a Dropbox remote exchanges. Requests are
// written as compact JSON objects, members in declaration order, every member present, every
// character outside ASCII as a \u escape: a record placed in the "Dropbox-API-Arg" header is
// therefore pure ASCII. Answers are read with exact member names; unlisted members are skipped,
// a missing text stays absent, a missing number 0 and a missing boolean false.

// Body of "/2/files/list_folder".
struct DropboxListFolderRequest {
  QString Path;
  bool Recursive = true;
  bool IncludeDeleted = false;
  bool operator==(const DropboxListFolderRequest&) const = default;
};

// Body of "/2/files/list_folder/continue".
struct DropboxListFolderContinueRequest {
  QString Cursor;
  bool operator==(const DropboxListFolderContinueRequest&) const = default;
};

// One element of a listing's "entries".
struct DropboxEntry {
  // Only "file" entries are files; folders and deleted entries are skipped.
  std::optional<QString> Tag;
  std::optional<QString> Name;
  std::optional<QString> PathDisplay;
  std::int64_t Size = 0;
  std::optional<QString> ServerModified;
  std::optional<QString> ContentHash;
  bool operator==(const DropboxEntry&) const = default;

  // "server_modified" as a date and time; none when absent or unreadable.
  std::optional<DateTimeOffset> ServerModifiedTime() const;
};

// Answer to both listing calls.
struct DropboxListFolderResponse {
  // Absent counts as none.
  std::optional<std::vector<DropboxEntry>> Entries;
  std::optional<QString> Cursor;
  bool HasMore = false;
  bool operator==(const DropboxListFolderResponse&) const = default;
};

// "Dropbox-API-Arg" header of a download; body of "/2/files/delete_v2".
struct DropboxPathArg {
  QString Path;
  bool operator==(const DropboxPathArg&) const = default;
};

// "Dropbox-API-Arg" header of an upload.
struct DropboxUploadArg {
  QString Path;
  QString Mode = QStringLiteral("overwrite");
  bool operator==(const DropboxUploadArg&) const = default;
};

// Body of "/2/files/create_folder_v2".
struct DropboxCreateFolderArg {
  QString Path;
  bool Autorename = false;
  bool operator==(const DropboxCreateFolderArg&) const = default;
};

class DropboxJsonContext {
 public:
  static QByteArray Write(const DropboxListFolderRequest& request);
  static QByteArray Write(const DropboxListFolderContinueRequest& request);
  static QByteArray Write(const DropboxPathArg& request);
  static QByteArray Write(const DropboxUploadArg& request);
  static QByteArray Write(const DropboxCreateFolderArg& request);
  // Nothing for JSON null; throws JsonError for a body that is not JSON or has a member of
  // the wrong type.
  static std::optional<DropboxListFolderResponse> ReadListFolderResponse(QByteArrayView body);
};

}  // namespace quintavel
