/*
 * Converts between Dropbox request and response records and their JSON. Each `Write` overload
 * gives compact UTF-8 for one request, under the key names the API expects. Reading goes the other
 * way, checking that the document and each entry are objects and filling gaps with defaults. A
 * listing's cursor and its flag for more results are kept, so the caller can ask for the next page
 * with a continue request.
 */
#include "Infrastructure/Sync/Remotes/DropboxRecords.h"

#include "Common/JsonWriter.h"
#include "Infrastructure/Sync/WebJson.h"

namespace quintavel {

// The time is kept as the text the server sent and parsed only when asked for; an entry without
// one gives nothing.
std::optional<DateTimeOffset> DropboxEntry::ServerModifiedTime() const {
  if (!ServerModified) return std::nullopt;
  return DateTimeOffset::TryParse(*ServerModified);
}

QByteArray DropboxJsonContext::Write(const DropboxListFolderRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject()
      .Member(u"path", request.Path)
      .Key(u"recursive")
      .Bool(request.Recursive)
      .Key(u"include_deleted")
      .Bool(request.IncludeDeleted)
      .EndObject();
  return writer.ToUtf8();
}

// The cursor alone is sent, since it already stands for the path and options of the first request.
QByteArray DropboxJsonContext::Write(const DropboxListFolderContinueRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"cursor", request.Cursor).EndObject();
  return writer.ToUtf8();
}

QByteArray DropboxJsonContext::Write(const DropboxPathArg& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"path", request.Path).EndObject();
  return writer.ToUtf8();
}

QByteArray DropboxJsonContext::Write(const DropboxUploadArg& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"path", request.Path).Member(u"mode", request.Mode).EndObject();
  return writer.ToUtf8();
}

QByteArray DropboxJsonContext::Write(const DropboxCreateFolderArg& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject()
      .Member(u"path", request.Path)
      .Key(u"autorename")
      .Bool(request.Autorename)
      .EndObject();
  return writer.ToUtf8();
}

// A null document gives nothing, which differs from a response that merely has no entries.
std::optional<DropboxListFolderResponse> DropboxJsonContext::ReadListFolderResponse(
    QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  if (document.is_null()) return std::nullopt;
  // The path names where in the document a value sits; it grows with each level and goes along
  // with every read.
  const QString root = QStringLiteral("$");
  webjson::RequireObject(document, root);
  DropboxListFolderResponse response;
  // Without an entries array the field keeps its default, while an empty array sets it to an empty
  // list.
  if (const webjson::Json* entries = webjson::Array(document, "entries", root)) {
    const QString entries_path = webjson::At(root, "entries");
    std::vector<DropboxEntry> read;
    read.reserve(entries->size());
    for (std::size_t i = 0; i < entries->size(); ++i) {
      const webjson::Json& element = (*entries)[i];
      const QString path = webjson::At(entries_path, i);
      webjson::RequireObject(element, path);
      // The tag's key really begins with a dot. Folders carry no size, so a missing one reads as
      // 0.
      read.push_back(DropboxEntry{.Tag = webjson::Text(element, ".tag", path),
                                  .Name = webjson::Text(element, "name", path),
                                  .PathDisplay = webjson::Text(element, "path_display", path),
                                  .Size = webjson::Int64(element, "size", path).value_or(0),
                                  .ServerModified = webjson::Text(element, "server_modified", path),
                                  .ContentHash = webjson::Text(element, "content_hash", path)});
    }
    response.Entries = std::move(read);
  }
  response.Cursor = webjson::Text(document, "cursor", root);
  // A missing flag reads as false, so a paging loop that relies on it stops.
  response.HasMore = webjson::Bool(document, "has_more", root).value_or(false);
  return response;
}

}  // namespace quintavel
