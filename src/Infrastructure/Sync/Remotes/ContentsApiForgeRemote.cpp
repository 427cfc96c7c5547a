/*
 * Carries out repository creation, listing, download, upload and delete over a forge's contents
 * API. The derived class supplies the addresses, the raw file request and the failure codes, and
 * each operation reports its failures under its own code. A listing walks the folders recursively
 * into one shared list and keeps each file's blob id. Uploads and deletes name that blob, and look
 * it up first when the caller has none.
 */
#include "Infrastructure/Sync/Remotes/ContentsApiForgeRemote.h"

#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Sync/Remotes/ForgeRecords.h"

namespace quintavel {

namespace {

// Folders nested deeper than this are not a journal folder; a server that answers a folder with
// itself must not send the listing round in circles.
constexpr int kMaxFolderDepth = 64;

// Words a refused request by its status, for callers that handle some statuses themselves before
// giving up.
Error Failed(const ErrorCode& code, int status) {
  return Error{code, QStringLiteral("Failed: ") + HttpStatusName(status)};
}

}  // namespace

QCoro::Task<Result<>> ContentsApiForgeRemote::CreateRepoAsync(CancellationToken cancel) {
  const ErrorCode code = Codes().CreateRepo;
  const Result<HttpResponse> probed = co_await ProbeAsync(cancel);
  if (!probed.IsOk()) co_return Error{code, probed.Error().Message};
  // An existing repository counts as created. Any other answered status, not just 404, goes on to
  // the creation attempts.
  if (probed.Value().IsSuccess()) co_return Result<>();

  // "team/books" gives the owner "team" and the name "books". A path without a slash has no owner,
  // so the organisation attempt is skipped.
  const QStringList parts = repository_path_.split(u'/');
  const QString name = parts.last();
  const QByteArray body = ForgeJsonContext::Write(ForgeCreateRepoRequest{name, true, true});
  if (parts.size() >= 2) {
    HttpRequest request = JsonRequest(
        "POST",
        ApiUrl(QStringLiteral("/orgs/") + EncodePath(parts.first()) + QStringLiteral("/repos")),
        body);
    const Result<HttpResponse> created = co_await SendAsync(std::move(request), cancel);
    if (!created.IsOk()) co_return Error{code, created.Error().Message};
    // A refusal here is not final, since the owner may be a user rather than an organisation; the
    // request below then tries the token's own account. A request that got no answer has already
    // returned.
    if (created.Value().IsSuccess()) co_return Result<>();
  }
  HttpRequest request = JsonRequest("POST", ApiUrl(QStringLiteral("/user/repos")), body);
  const Result<HttpResponse> created = co_await SendAsync(std::move(request), cancel);
  if (!created.IsOk()) co_return Error{code, created.Error().Message};
  if (created.Value().IsSuccess()) co_return Result<>();
  co_return Error{
      code, QStringLiteral("Failed to create repo: ") + HttpStatusName(created.Value().StatusCode)};
}

QCoro::Task<Result<std::vector<SyncFileInfo>>> ContentsApiForgeRemote::GetTreeAsync(
    QString path, CancellationToken cancel) {
  const ErrorCode code = Codes().ListFiles;
  std::vector<SyncFileInfo> files;
  // Exceptions raised anywhere in the recursion end up here and become an error, as
  // `ListFolderAsync` catches none itself. On failure the files gathered so far are dropped, so a
  // caller never takes a partial listing for a whole one.
  try {
    const Result<> listed = co_await ListFolderAsync(path, files, code, 0, cancel);
    if (!listed.IsOk()) co_return listed.Error();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, code);
  }
  co_return files;
}

// Appends to the caller's `files`, which must outlive the whole walk; `GetTreeAsync` keeps it in
// its own frame while it awaits.
QCoro::Task<Result<>> ContentsApiForgeRemote::ListFolderAsync(QString path,
                                                              std::vector<SyncFileInfo>& files,
                                                              ErrorCode code, int depth,
                                                              CancellationToken cancel) {
  // The starting folder has depth 0, so depth 64 is still listed and depth 65 fails.
  if (depth > kMaxFolderDepth) {
    co_return Error{code, QStringLiteral("The folder '%1' is nested too deeply").arg(path)};
  }
  HttpRequest request;
  request.Url = ContentsUrl(path);
  const Result<HttpResponse> answered = co_await SendAsync(std::move(request), cancel);
  if (!answered.IsOk()) co_return Error{code, answered.Error().Message};
  const HttpResponse& response = answered.Value();
  // Must come before the general status check, which would turn a missing folder into a failure.
  // It holds for subfolders too, such as one removed while the walk is under way.
  if (response.StatusCode == 404) co_return Result<>();
  if (!response.IsSuccess()) co_return Failed(code, response.StatusCode);

  const std::vector<ForgeFileEntry> entries = ForgeJsonContext::ReadFileEntries(response.Body);
  // The forge answers at most this many entries per folder and says nothing of the rest: a
  // listing that may be cut short must not pass for complete.
  if (ListingLimit() > 0 && static_cast<int>(entries.size()) >= ListingLimit()) {
    // A folder that exactly reaches the limit fails too: with a limit of 100, 99 entries pass and
    // 100 do not, because a full answer looks the same as a shortened one.
    co_return Error{code, QStringLiteral("The folder '%1' holds %2 or more entries, more than the "
                                         "server lists at once")
                              .arg(path)
                              .arg(ListingLimit())};
  }
  // Entries that are neither files nor folders are passed over.
  for (const ForgeFileEntry& entry : entries) {
    if (entry.Type == QStringLiteral("file")) {
      // No modification time is read from the listing, so that field keeps its default; the blob
      // id is what identifies the content.
      files.push_back(
          SyncFileInfo{entry.Path.value_or(QString()), entry.Size, DateTimeOffset(), entry.Sha});
    } else if (entry.Type == QStringLiteral("dir")) {
      const QString folder = entry.Path.value_or(QString());
      if (folder.isEmpty()) continue;
      const Result<> listed = co_await ListFolderAsync(folder, files, code, depth + 1, cancel);
      // One failing subfolder ends the whole walk.
      if (!listed.IsOk()) co_return listed;
    }
  }
  co_return Result<>();
}

// A missing file, a failed request and an answer without a blob id all give nothing, so callers
// cannot tell them apart.
QCoro::Task<std::optional<QString>> ContentsApiForgeRemote::LookupShaAsync(
    QString path, CancellationToken cancel) {
  HttpRequest request;
  request.Url = ContentsUrl(path);
  const Result<HttpResponse> answered = co_await SendAsync(std::move(request), cancel);
  if (!answered.IsOk() || !answered.Value().IsSuccess()) co_return std::nullopt;
  const std::optional<ForgeFileContent> content =
      ForgeJsonContext::ReadFileContent(answered.Value().Body);
  if (!content || !content->Sha) co_return std::nullopt;
  co_return content->Sha;
}

QCoro::Task<Result<std::shared_ptr<QIODevice>>> ContentsApiForgeRemote::GetFileContentAsync(
    QString path, CancellationToken cancel) {
  HttpRequest request = RawFileRequest(path);
  const Result<HttpResponse> answered =
      co_await SendForSuccessAsync(std::move(request), Codes().Download, cancel);
  if (!answered.IsOk()) co_return answered.Error();
  // The stream is built over a body that has already been received in full.
  co_return ToStream(answered.Value().Body);
}

QCoro::Task<Result<>> ContentsApiForgeRemote::PutFileContentAsync(
    QString path, std::shared_ptr<QIODevice> content, std::optional<QString> sha,
    CancellationToken cancel) {
  const ErrorCode code = Codes().Upload;
  try {
    const QString base64 = QString::fromLatin1(ReadAll(content).toBase64());
    // A blob id from the caller is used as it stands, without a lookup, so the write refers to the
    // version the caller knew.
    if (!sha) sha = co_await LookupShaAsync(path, cancel);
    // Chosen only after the lookup, because a forge may use different methods for creating a file
    // and replacing one.
    const QByteArray method = WriteMethod(sha.has_value());
    HttpRequest request = JsonRequest(method, ContentsUrl(path),
                                      ForgeJsonContext::Write(ForgeCreateFileRequest{
                                          QStringLiteral("Sync update"), base64, sha}));
    const Result<HttpResponse> answered =
        co_await SendForSuccessAsync(std::move(request), code, cancel);
    if (!answered.IsOk()) co_return answered.Error();
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, code);
  }
}

QCoro::Task<Result<>> ContentsApiForgeRemote::DeleteFileAsync(QString path, QString sha,
                                                              CancellationToken cancel) {
  const ErrorCode code = Codes().Delete;
  try {
    // An empty id stands for "not known" here, where the upload uses an empty optional.
    if (sha.isEmpty()) {
      const std::optional<QString> found = co_await LookupShaAsync(path, cancel);
      if (found) sha = *found;
    }
    HttpRequest request = JsonRequest("DELETE", ContentsUrl(path),
                                      ForgeJsonContext::Write(ForgeCreateFileRequest{
                                          QStringLiteral("Sync delete"), QString(), sha}));
    const Result<HttpResponse> answered =
        co_await SendForSuccessAsync(std::move(request), code, cancel);
    if (!answered.IsOk()) co_return answered.Error();
    co_return Result<>();
  } catch (const std::exception& exception) {
    co_return Error::FromException(exception, code);
  }
}

}  // namespace quintavel
