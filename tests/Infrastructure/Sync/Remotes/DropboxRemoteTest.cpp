// The Dropbox remote against a fake of the Dropbox API on 127.0.0.1, with a clock and waits that
// only move when the test says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <memory>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/Remotes/DropboxRemote.h"
#include "Infrastructure/Sync/Remotes/DropboxServer.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace dropbox_remote_test {

using testing::CannedResponse;
using testing::DropboxServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WaitFor;

// The keys of the refresh token, the access token and its expiry are all derived from this id.
constexpr char kId[] = "dropbox_1a2b3c";

// Gives a device opened for reading that stands at the given position, as if its first bytes had
// been read already. It is opened before the seek because a closed device cannot be positioned.
std::shared_ptr<QIODevice> Stream(const QByteArray& bytes, qint64 position = 0) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  buffer->seek(position);
  return buffer;
}

// Joins the remote to a local server, an in-memory credential store and a fake clock. Waiting
// moves that clock instead of the real one, so tests of back-off and expiry run at once and give
// the same figures each time.
class DropboxRemoteTest : public ::testing::Test {
 protected:
  DropboxRemoteTest() {
    settings_.ApiUrl = server_.BaseUrl();
    // One address ends in a slash and the other does not, so the remote has to build its requests
    // properly from both forms.
    settings_.ContentUrl = server_.BaseUrl() + QStringLiteral("/");
    // The clock starts at 09:00, so this token has three hours left and initialising a remote
    // sends no refresh unless a test stores something else.
    StoreTokens(QStringLiteral("token-0"), QStringLiteral("2024-05-01T12:00:00.0000000+00:00"));
  }

  // An absent value removes the key, while an empty string is stored as such, so tests can tell a
  // missing entry from an empty one. The refresh token is written each time, by default the one
  // the server accepts.
  void StoreTokens(const std::optional<QString>& access, const std::optional<QString>& expiry,
                   const QString& refresh = QString::fromLatin1(DropboxServer::kRefreshToken)) {
    secrets_->secrets.insert(SyncCredentialKeys::DropboxRefreshToken(QString::fromLatin1(kId)),
                             refresh);
    const QString access_key = SyncCredentialKeys::DropboxAccessToken(QString::fromLatin1(kId));
    const QString expiry_key =
        SyncCredentialKeys::DropboxAccessTokenExpiry(QString::fromLatin1(kId));
    if (access)
      secrets_->secrets.insert(access_key, *access);
    else
      secrets_->secrets.remove(access_key);
    if (expiry)
      secrets_->secrets.insert(expiry_key, *expiry);
    else
      secrets_->secrets.remove(expiry_key);
  }

  // Leaves the remote uninitialised, for tests that expect initialisation to fail. The wait
  // function refers to the fixture, so the remote must not outlive it.
  std::unique_ptr<DropboxRemote> NewRemote() {
    return std::make_unique<DropboxRemote>(
        http_, secrets_, settings_, clock_,
        [this](std::chrono::milliseconds duration, CancellationToken cancel) -> QCoro::Task<> {
          // Checked first, so a cancelled wait is neither recorded nor moves the clock.
          cancel.ThrowIfCancellationRequested();
          waits_.push_back(duration.count());
          // The clock has to move with each wait, because a Retry-After given as a date is
          // measured against the current time.
          clock_->Advance(duration);
          co_return;
        });
  }

  // A remote initialised for `path`.
  std::unique_ptr<DropboxRemote> Remote(const QString& path = QStringLiteral("/Money/Journal/")) {
    auto remote = NewRemote();
    const Result<> initialized =
        WaitFor(remote->InitializeAsync(DropboxSyncConfig{.Id = kId, .Path = {path}}));
    EXPECT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
    return remote;
  }

  DropboxServer server_;
  DropboxSettings settings_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::shared_ptr<testing::MemoryCredentialStore> secrets_ =
      std::make_shared<testing::MemoryCredentialStore>();
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  // The length of each wait in milliseconds, in the order they were asked for.
  std::vector<long long> waits_;
};

TEST_F(DropboxRemoteTest, PathsMapBelowTheConfiguredRoot) {
  struct Case {
    const char* root;
    const char* relative;
    const char* expected;
  };
  // Root and relative path are joined by exactly one slash, whatever either brings along. An empty
  // relative path names the root itself without its closing slash, and for the Dropbox root that
  // leaves the empty string, which is how the Dropbox API names it.
  const Case cases[] = {
      {"/Money/Journal/", "main.journal", "/Money/Journal/main.journal"},
      {"/Money/Journal/", "/main.journal", "/Money/Journal/main.journal"},
      {"/Money/Journal/", "", "/Money/Journal"},
      {"/Money/Journal", "includes/2024.journal", "/Money/Journal/includes/2024.journal"},
      {"/", "main.journal", "/main.journal"},
      {"/", "", ""},
      {"", "//includes/2024.journal", "/includes/2024.journal"},
  };
  for (const Case& c : cases) {
    const auto remote = Remote(QString::fromLatin1(c.root));
    EXPECT_EQ(remote->GetDropboxPath(QString::fromLatin1(c.relative)),
              QString::fromLatin1(c.expected))
        << c.root << " + " << c.relative;
  }
  // The Dropbox root needs no folder.
  const int before = server_.Http().RequestCount();
  // Making this remote initialises it too. The stored token still has hours left, so neither step
  // may send a request.
  EXPECT_TRUE(WaitFor(Remote(QStringLiteral("/"))->EnsureRemoteExistsAsync()).IsOk());
  EXPECT_EQ(server_.Http().RequestCount(), before);
}

// With the clock at 09:00:00, an expiry of 09:05:00 leaves exactly five minutes and still
// refreshes, while 09:05:01 does not. 11:05:01 at +02:00 is that same moment, so the offset must
// be taken into account. An expiry that is missing or cannot be read counts as run out, and an
// empty access token refreshes however late its expiry is.
TEST_F(DropboxRemoteTest, InitialisationRefreshesWhenFiveMinutesOrLessRemain) {
  struct Case {
    std::optional<QString> access;
    std::optional<QString> expiry;
    bool refreshes;
  };
  // The fake clock stands at 2024-05-01T09:00:00Z.
  const Case cases[] = {
      {QStringLiteral("token-0"), QStringLiteral("2024-05-01T09:04:59.0000000+00:00"), true},
      {QStringLiteral("token-0"), QStringLiteral("2024-05-01T09:05:00.0000000+00:00"), true},
      {QStringLiteral("token-0"), QStringLiteral("2024-05-01T09:05:01.0000000+00:00"), false},
      {QStringLiteral("token-0"), QStringLiteral("2024-05-01T11:05:01.0000000+02:00"), false},
      {QStringLiteral("token-0"), QStringLiteral("next tuesday"), true},
      {QStringLiteral("token-0"), std::nullopt, true},
      {QString(), QStringLiteral("2025-01-01T00:00:00.0000000+00:00"), true},
  };
  // The tokens are stored anew for each case, since a refresh overwrites them. The server's count
  // runs on, so only its difference tells about one case.
  for (const Case& c : cases) {
    StoreTokens(c.access, c.expiry);
    const int before = server_.Refreshes();
    Remote();
    EXPECT_EQ(server_.Refreshes() - before, c.refreshes ? 1 : 0)
        << c.expiry.value_or("-").toStdString();
  }
  // The refreshed token and its expiry are written back.
  EXPECT_EQ(
      secrets_->secrets.value(SyncCredentialKeys::DropboxAccessToken(QString::fromLatin1(kId))),
      server_.ValidToken());
  // Four hours after the clock's 09:00, the lifetime granted with the new token. This reads what
  // the last case left in the store, so that case has to be one that refreshes.
  EXPECT_EQ(secrets_->secrets.value(
                SyncCredentialKeys::DropboxAccessTokenExpiry(QString::fromLatin1(kId))),
            QStringLiteral("2024-05-01T13:00:00.0000000+00:00"));
}

TEST_F(DropboxRemoteTest, InitialisationFailsWithoutARefreshTokenOrWhenTheRefreshIsRefused) {
  // The access token is good until 2025, yet an empty refresh token alone is enough to fail, and
  // that before any request is sent.
  StoreTokens(QStringLiteral("token-0"), QStringLiteral("2025-01-01T00:00:00Z"), QString());
  Result<> initialized = WaitFor(NewRemote()->InitializeAsync(DropboxSyncConfig{.Id = kId}));
  ASSERT_FALSE(initialized.IsOk());
  EXPECT_EQ(initialized.Error().Code, ErrorCode::Dropbox::NoToken);
  EXPECT_EQ(initialized.Error().Message,
            QStringLiteral("Dropbox is not connected. Please authorize via OAuth in settings."));
  EXPECT_EQ(server_.Http().RequestCount(), 0);

  // Without an access token a refresh is forced, and the server refuses this refresh token.
  StoreTokens(std::nullopt, std::nullopt, QStringLiteral("revoked"));
  initialized = WaitFor(NewRemote()->InitializeAsync(DropboxSyncConfig{.Id = kId}));
  ASSERT_FALSE(initialized.IsOk());
  EXPECT_EQ(initialized.Error().Code, ErrorCode::Dropbox::RefreshFailed);
  EXPECT_EQ(initialized.Error().Message, QStringLiteral("Failed to refresh Dropbox access token"));
}

TEST_F(DropboxRemoteTest, ARejectedTokenIsRefreshedOncePerRequest) {
  const auto remote = Remote();
  // The stored expiry still looks good, so the remote can learn of the change only from the
  // server's 401. It then refreshes and repeats the request.
  server_.SetValidToken(QStringLiteral("rotated-elsewhere"));
  EXPECT_TRUE(WaitFor(remote->TestConnectionAsync()).IsOk());
  EXPECT_EQ(server_.Refreshes(), 1);

  // Refused again after the refresh: the 401 is the operation's answer.
  server_.Push(CannedResponse::Json(R"({"error_summary":"invalid_access_token/"})", 401));
  // The first queued answer meets the request and the second its repeat after the refresh. A
  // further refresh is not tried, so the total below rises from one to two and no higher.
  server_.Push(CannedResponse::Json(R"({"error_summary":"invalid_access_token/"})", 401));
  const Result<std::shared_ptr<QIODevice>> download =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_FALSE(download.IsOk());
  EXPECT_EQ(download.Error().Code, ErrorCode::Dropbox::Download);
  // The message is made of the operation and path, the name of the HTTP status and the summary
  // from the body.
  EXPECT_EQ(download.Error().Message,
            QStringLiteral("Download 'main.journal' failed (Unauthorized): invalid_access_token/"));
  EXPECT_EQ(server_.Refreshes(), 2);
}

TEST_F(DropboxRemoteTest, RateLimitsAreWaitedOutWithBackOffOrRetryAfter) {
  const auto remote = Remote();
  // Six refusals are one try and five repeats. The waits double from one second to sixteen, and
  // the sixth 429 becomes the result without another wait.
  for (int i = 0; i < 6; ++i) server_.Push(CannedResponse::Text("", 429));
  Result<> tested = WaitFor(remote->TestConnectionAsync());
  ASSERT_FALSE(tested.IsOk());
  EXPECT_EQ(tested.Error().Code, ErrorCode::Dropbox::TestFailed);
  EXPECT_EQ(tested.Error().Message, QStringLiteral("Connection test failed: TooManyRequests"));
  EXPECT_THAT(waits_, ElementsAre(1000, 2000, 4000, 8000, 16000));

  waits_.clear();
  CannedResponse three = CannedResponse::Text("", 429);
  three.Headers = {{"Retry-After", "3"}};
  CannedResponse past = CannedResponse::Text("", 429);
  past.Headers = {{"Retry-After", "Wed, 01 May 2024 08:00:00 GMT"}};
  CannedResponse future = CannedResponse::Text("", 429);
  // 20 s after the last of the 40 s waited so far.
  future.Headers = {{"Retry-After", "Wed, 01 May 2024 09:01:00 GMT"}};
  // The order decides the expected waits. The header gives 3 s; without one the second step of the
  // back-off applies, 2 s, so a wait set by a header still counts as a step; a date already past
  // falls back to the third step, 4 s. With the 31 s from before, the clock then stands at
  // 09:00:40, and the date 09:01:00 leaves 20 s.
  server_.Push(three);
  server_.Push(CannedResponse::Text("", 429));
  server_.Push(past);
  server_.Push(future);
  EXPECT_TRUE(WaitFor(remote->TestConnectionAsync()).IsOk());
  EXPECT_THAT(waits_, ElementsAre(3000, 2000, 4000, 20000));
}

TEST_F(DropboxRemoteTest, ListingFollowsCursorsAndKeepsOnlyFilesRelativeToTheRoot) {
  // The folder is written in other letter case than the configured root, yet the file must be
  // listed with its path cut at that root: Dropbox paths ignore case.
  server_.PutFile(QStringLiteral("/MONEY/journal/main.journal"), "main");
  server_.PutFile(QStringLiteral("/Money/Journal/years/2024.journal"), "2024");
  server_.PutFile(QStringLiteral("/Money/Journal/.git/HEAD"), "ref: refs/heads/main\n");
  server_.PutFile(QStringLiteral("/Elsewhere/other.txt"), "x");
  const auto remote = Remote();
  EXPECT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  EXPECT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());  // exists: 409 is fine
  // With one entry on a page, the files can only be gathered by following the cursor again and
  // again.
  server_.SetPageSize(1);

  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));
  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  QStringList paths;
  for (const SyncFileInfo& file : listed.Value()) paths.append(file.RelativePath);
  // Sorted because the order in which the server lists its files is not part of what is tested.
  paths.sort();
  EXPECT_EQ(paths, (QStringList{".git/HEAD", "main.journal", "years/2024.journal"}));
  EXPECT_EQ(listed.Value().front().LastModified,
            *DateTimeOffset::TryParse(QStringLiteral("2024-05-01T09:00:00Z")));
  EXPECT_EQ(listed.Value().front().Checksum, QStringLiteral("h"));

  // A folder that does not exist is an empty one.
  const Result<std::vector<SyncFileInfo>> missing =
      WaitFor(Remote(QStringLiteral("/Nowhere"))->ListFilesAsync(QStringLiteral("/")));
  // The server's answer that the path was not found is taken for an empty list, as before a first
  // upload.
  ASSERT_TRUE(missing.IsOk());
  EXPECT_THAT(missing.Value(), IsEmpty());

  // A listing cut short by a failed further page fails: it would pass for deleted files.
  server_.FailContinuations(500);
  // The page size is still one, so the first page arrives and the failure hits the request that
  // follows it.
  const Result<std::vector<SyncFileInfo>> cut =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));
  ASSERT_FALSE(cut.IsOk());
  EXPECT_EQ(cut.Error().Code, ErrorCode::Dropbox::ListFiles);
  EXPECT_EQ(cut.Error().Message, QStringLiteral("Failed: InternalServerError"));
}

TEST_F(DropboxRemoteTest, FilesWithNonAsciiNamesTravelAndMissingOnesAreReported) {
  const auto remote = Remote();
  const QString name = QStringLiteral("Bücher €/Ünterkonto.journal");
  // Only the rest of a stream that was read from already.
  ASSERT_TRUE(WaitFor(remote->UploadAsync(name, Stream("skip-2024-01-01 Books\n", 5))).IsOk());
  // The first five bytes, "skip-", lie before the stream's position and must not be sent.
  EXPECT_EQ(server_.File(QStringLiteral("/Money/Journal/") + name),
            QByteArray("2024-01-01 Books\n"));
  const QByteArray header = server_.Http().Requests().back().Header("Dropbox-API-Arg");
  EXPECT_EQ(header, R"({"path":"/Money/Journal/B\u00FCcher \u20AC/\u00DCnterkonto.journal",)"
                    R"("mode":"overwrite"})");

  const Result<std::shared_ptr<QIODevice>> back = WaitFor(remote->DownloadAsync(name));
  ASSERT_TRUE(back.IsOk());
  EXPECT_EQ(back.Value()->readAll(), "2024-01-01 Books\n");
  // An upload without bytes must still create the file.
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("empty.journal"), Stream(""))).IsOk());
  EXPECT_EQ(server_.File(QStringLiteral("/Money/Journal/empty.journal")), QByteArray());

  EXPECT_TRUE(WaitFor(remote->DeleteAsync(name)).IsOk());
  EXPECT_TRUE(WaitFor(remote->DeleteAsync(name)).IsOk());  // gone already
  // Deleting a missing file succeeds, but downloading one is an error, for there is no content to
  // hand out.
  const Result<std::shared_ptr<QIODevice>> gone = WaitFor(remote->DownloadAsync(name));
  ASSERT_FALSE(gone.IsOk());
  EXPECT_EQ(gone.Error().Message, QStringLiteral("Download '") + name +
                                      QStringLiteral("' failed (Conflict): path/not_found/..."));
}

TEST(DropboxRemoteErrorDetailTest, DetailIsTheSummaryOrTheBodysStart) {
  const QByteArray long_body(300, 'x');
  struct Case {
    QByteArray body;
    QString detail;
  };
  // The summary is used alone when the body is JSON that has one. Otherwise the detail is the
  // start of the body, cut at 200 characters: 300 give 200, and an empty body gives an empty
  // detail.
  const Case cases[] = {
      {R"({"error_summary": "path/not_found/..", "error": {}})",
       QStringLiteral("path/not_found/..")},
      {long_body, QString(200, u'x')},
      {"", QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropboxRemote::ReadErrorDetail(HttpResponse{500, {}, c.body}), c.detail);
  }
}

}  // namespace dropbox_remote_test
}  // namespace quintavel
