/*
 * Converts the records exchanged with GitHub and Gitea to and from JSON. The Write functions
 * stream members in a fixed order into a compact object, while the Read functions parse the whole
 * body first and then pick members by name. Nothing is kept between calls.
 */
#include "Infrastructure/Sync/Remotes/ForgeRecords.h"

#include "Common/JsonWriter.h"
#include "Infrastructure/Sync/WebJson.h"

namespace quintavel {

QByteArray ForgeJsonContext::Write(const ForgeCreateFileRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"message", request.Message).Member(u"content", request.Content);
  // The member is written even without a version, as null, which marks the file as new.
  writer.MemberOrNull(u"sha", request.Sha);
  writer.EndObject();
  return writer.ToUtf8();
}

QByteArray ForgeJsonContext::Write(const ForgeCreateRepoRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject()
      .Member(u"name", request.Name)
      .Key(u"private")
      .Bool(request.IsPrivate)
      .Key(u"auto_init")
      .Bool(request.AutoInit)
      .EndObject();
  return writer.ToUtf8();
}

std::vector<ForgeFileEntry> ForgeJsonContext::ReadFileEntries(QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  std::vector<ForgeFileEntry> entries;
  // JSON null counts as an empty listing, whereas an object, such as the answer for a single file,
  // is refused below.
  if (document.is_null()) return entries;
  const QString root = QStringLiteral("$");
  if (!document.is_array()) {
    throw JsonError(QStringLiteral("The JSON value at $ is not an array."));
  }
  entries.reserve(document.size());
  for (std::size_t i = 0; i < document.size(); ++i) {
    const webjson::Json& element = document[i];
    // Carries the element's position into the checks below, so that they concern this entry and
    // not the whole document.
    const QString path = webjson::At(root, i);
    webjson::RequireObject(element, path);
    entries.push_back(ForgeFileEntry{.Path = webjson::Text(element, "path", path),
                                     .Size = webjson::Int64(element, "size", path).value_or(0),
                                     .Sha = webjson::Text(element, "sha", path),
                                     .Type = webjson::Text(element, "type", path)});
  }
  return entries;
}

// Members may be missing, but the document itself must be an object or null.
std::optional<ForgeFileContent> ForgeJsonContext::ReadFileContent(QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  if (document.is_null()) return std::nullopt;
  const QString root = QStringLiteral("$");
  webjson::RequireObject(document, root);
  return ForgeFileContent{.Content = webjson::Text(document, "content", root),
                          .Sha = webjson::Text(document, "sha", root),
                          .Encoding = webjson::Text(document, "encoding", root)};
}

}  // namespace quintavel
