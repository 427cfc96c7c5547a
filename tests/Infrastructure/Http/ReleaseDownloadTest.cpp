#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Http/ReleaseDownload.h"
#include "Support/LocalHttpServer.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::WaitFor;

class ReleaseDownloadTest : public testing::TempDirTest {
 protected:
  QString Target() const { return Path(QStringLiteral("download.bin")); }

  LocalHttpServer server_;
};

TEST_F(ReleaseDownloadTest, StreamsTheFileInChunksAndAnswersItsHash) {
  QByteArray body;
  for (int i = 0; i < 100'000; ++i) body.append(static_cast<char>('a' + i % 26));
  server_.Respond(CannedResponse{.Body = body});
  auto steps = std::make_shared<std::vector<std::pair<qint64, std::optional<qint64>>>>();
  auto mutex = std::make_shared<std::mutex>();

  const QByteArray digest =
      WaitFor(DownloadReleaseFileAsync(server_.Url(QStringLiteral("/release/file.bin")), Target(),
                                       [steps, mutex](qint64 written, std::optional<qint64> total) {
                                         std::lock_guard lock(*mutex);
                                         steps->emplace_back(written, total);
                                       }));

  EXPECT_EQ(digest, QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
  EXPECT_EQ(ReadFile(QStringLiteral("download.bin")), body);
  EXPECT_EQ(QFileInfo(Target()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
  std::lock_guard lock(*mutex);
  ASSERT_FALSE(steps->empty());
  qint64 before = 0;
  for (const auto& [written, total] : *steps) {
    EXPECT_GT(written, before);
    EXPECT_LE(written - before, 8192);
    EXPECT_EQ(total, std::optional<qint64>(body.size()));
    before = written;
  }
  EXPECT_EQ(before, body.size());
}

TEST_F(ReleaseDownloadTest, AFailureLeavesNoFileBehind) {
  struct Case {
    const char* name;
    CannedResponse response;
    const char* message;
  };
  const Case cases[] = {
      {"status outside the success range", CannedResponse{.StatusCode = 404, .Body = "gone"},
       "Response status code does not indicate success: 404 (Not Found)."},
      {"redirect to plain http elsewhere",
       CannedResponse{.StatusCode = 302, .Headers = {{"Location", "http://example.com/file.bin"}}},
       "The download was redirected to an address that is not https."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(QStringLiteral("download.bin"), "an earlier download");
    server_.Respond(c.response);
    try {
      WaitFor(DownloadReleaseFileAsync(server_.Url(QStringLiteral("/file.bin")), Target(), {}));
      ADD_FAILURE() << "downloaded";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
    }
    EXPECT_FALSE(QFile::exists(Target()));
  }
}

TEST_F(ReleaseDownloadTest, AnAddressThatIsNotHttpsIsRefusedUnasked) {
  EXPECT_THROW(
      WaitFor(DownloadReleaseFileAsync(QUrl(QStringLiteral("http://example.com/f")), Target(), {})),
      Exception);
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(ReleaseDownloadTest, CancellingATransferThatHangsEndsItAndRemovesTheFile) {
  server_.Respond(CannedResponse{.Hold = true});
  CancellationTokenSource source;
  QCoro::Task<QByteArray> download = DownloadReleaseFileAsync(
      server_.Url(QStringLiteral("/file.bin")), Target(), {}, source.Token());
  ASSERT_TRUE(server_.WaitForRequests(1));
  source.Cancel();
  EXPECT_THROW(WaitFor(std::move(download)), OperationCancelled);
  EXPECT_FALSE(QFile::exists(Target()));
}

}  // namespace
}  // namespace quintavel
