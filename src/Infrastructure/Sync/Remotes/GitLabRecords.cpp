#include "Infrastructure/Sync/Remotes/GitLabRecords.h"

#include "Common/JsonWriter.h"
#include "Infrastructure/Sync/WebJson.h"

namespace quintavel {

QByteArray GitLabJsonContext::Write(const GitLabCreateProjectRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"name", request.Name);
  if (!request.Path.isEmpty()) writer.Member(u"path", request.Path);
  if (request.NamespaceId) writer.Key(u"namespace_id").Integer(*request.NamespaceId);
  writer.Member(u"visibility", request.Visibility)
      .Key(u"initialize_with_readme")
      .Bool(request.InitializeWithReadme)
      .EndObject();
  return writer.ToUtf8();
}

QByteArray GitLabJsonContext::Write(const GitLabFileRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject()
      .Member(u"commit_message", request.CommitMessage)
      .Member(u"branch", request.Branch)
      .Member(u"content", request.Content)
      .Member(u"encoding", request.Encoding)
      .EndObject();
  return writer.ToUtf8();
}

QByteArray GitLabJsonContext::Write(const GitLabDeleteFileRequest& request) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject()
      .Member(u"commit_message", request.CommitMessage)
      .Member(u"branch", request.Branch)
      .EndObject();
  return writer.ToUtf8();
}

std::vector<GitLabTreeEntry> GitLabJsonContext::ReadTreeEntries(QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  std::vector<GitLabTreeEntry> entries;
  if (document.is_null()) return entries;
  if (!document.is_array()) {
    throw JsonError(QStringLiteral("The JSON value at $ is not an array."));
  }
  const QString root = QStringLiteral("$");
  entries.reserve(document.size());
  for (std::size_t i = 0; i < document.size(); ++i) {
    const webjson::Json& element = document[i];
    const QString path = webjson::At(root, i);
    webjson::RequireObject(element, path);
    entries.push_back(GitLabTreeEntry{.Id = webjson::Text(element, "id", path),
                                      .Name = webjson::Text(element, "name", path),
                                      .Type = webjson::Text(element, "type", path),
                                      .Path = webjson::Text(element, "path", path),
                                      .Mode = webjson::Text(element, "mode", path)});
  }
  return entries;
}

std::optional<std::int64_t> GitLabJsonContext::ReadNamespaceId(QByteArrayView body) {
  const webjson::Json document = webjson::Parse(body);
  const QString root = QStringLiteral("$");
  webjson::RequireObject(document, root);
  return webjson::Int64(document, "id", root);
}

}  // namespace quintavel
