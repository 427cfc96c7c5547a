// The WebDAV remote: its addresses and listings, its retries against a local HTTP server that
// refuses connections, and its operations against real servers (Apache with mod_dav).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <ios>
#include <system_error>

#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Http/HttpError.h"
#include "Infrastructure/Http/HttpStatusName.h"
#include "Infrastructure/Sync/Remotes/TransientError.h"
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"
#include "Infrastructure/Sync/Remotes/WebDavServer.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace web_dav_remote_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::WaitFor;

// Login() builds its secret names from this id and Config() puts it in the remote's configuration.
// The two must agree, or a remote set up from both would not find its own credentials.
constexpr char kId[] = "webdav_c0ffee";

// A credential store holding one remote's user name and password under names that carry the
// remote's id, for example "sync_webdav_c0ffee_webdav_username". The names without an id, which
// several remotes can share, are covered by CredentialsComeFromTheRemotesKeyElseTheSharedOne.
std::shared_ptr<testing::MemoryCredentialStore> Login(const QString& user,
                                                      const QString& password) {
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  secrets->secrets.insert(QStringLiteral("sync_%1_webdav_username").arg(kId), user);
  secrets->secrets.insert(QStringLiteral("sync_%1_webdav_password").arg(kId), password);
  return secrets;
}

// Server and path are handed over exactly as given, so that joining them, slashes included, is
// left to the remote under test.
SyncConfig Config(const QString& server, const QString& path) {
  return WebDavSyncConfig{.Id = kId, .Server = {server}, .Path = {path}};
}

// An upload source that owns its bytes. The data is set before the buffer is opened, because
// QBuffer ignores setData() while it is open, and reading then starts at the first byte.
std::shared_ptr<QIODevice> Bytes(const QByteArray& bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

// A remote bound to `server` and `path`, for the functions that send nothing.
std::unique_ptr<WebDavRemote> Bound(const QString& server, const QString& path) {
  // The null client factory will do because initializing only reads the configuration and the
  // credentials. A test that sends a request needs a remote with a real factory instead.
  auto remote = std::make_unique<WebDavRemote>(nullptr, Login("u", "p"));
  const Result<> initialized = WaitFor(remote->InitializeAsync(Config(server, path)));
  EXPECT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
  return remote;
}

// Sorted, so that tests can compare listings without depending on the order in which the server
// names the files. QString sorts by code unit here, which puts capitals before small letters: "My
// Notes.journal" comes before "café/zoë.journal".
QStringList Paths(const std::vector<SyncFileInfo>& files) {
  QStringList paths;
  for (const SyncFileInfo& file : files) paths.append(file.RelativePath);
  paths.sort();
  return paths;
}

TEST(WebDavAddressTest, RelativePathsBecomeAddressesBelowTheRootCollection) {
  struct Case {
    const char* server;
    const char* path;
    const char* relative;
    const char* expected;
  };
  // The empty relative path and "/" both mean the root collection and give an address ending in
  // "/". A trailing "/" on a relative path is kept, since it marks a collection, while leading
  // ones are dropped however many there are: "//a/b.journal" becomes "a/b.journal".
  const Case cases[] = {
      {"https://dav.example/remote", "Journal", "main.journal",
       "https://dav.example/remote/Journal/main.journal"},
      {"https://dav.example/remote", "Journal", "", "https://dav.example/remote/Journal/"},
      {"https://dav.example/remote", "Journal", "/", "https://dav.example/remote/Journal/"},
      {"https://dav.example/remote", "Journal", "/.git/objects/",
       "https://dav.example/remote/Journal/.git/objects/"},
      {"https://dav.example/remote", "", "", "https://dav.example/remote/"},
      {"https://dav.example/remote", "", "//a/b.journal", "https://dav.example/remote/a/b.journal"},
      // Trailing "/" of the server and the path are dropped; the path's leading "/" ignored.
      {"https://dav.example/", "/journals/home/", "/", "https://dav.example/journals/home/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " | " + c.path + " | " + c.relative);
    EXPECT_EQ(Bound(c.server, c.path)->GetFullUrl(c.relative), QString::fromUtf8(c.expected));
  }
}

TEST(WebDavAddressTest, EachSegmentIsEscapedSoThatTheListedHrefDecodesToThePath) {
  auto remote = Bound("https://dav.example/my dav", "Home Journal");
  // The space, "é", "#" and "?" need escaping for different reasons. An unescaped "#" would start
  // the fragment and "?" the query, so the server would see a shorter path, "My Notes/café " in
  // this case. "é" goes out as its two UTF-8 bytes, C3 and A9.
  EXPECT_EQ(remote->RequestUrl(QStringLiteral("My Notes/café #1?.journal")).toEncoded(),
            "https://dav.example/my%20dav/Home%20Journal/My%20Notes/caf%C3%A9%20%231%3F.journal");
  // A literal percent sign must itself become "%25". Left alone, it would be read as the start of
  // an escape, and the name would not survive the way to the server and back through a listing.
  EXPECT_EQ(remote->RequestUrl(QStringLiteral("100%.journal")).toEncoded(),
            "https://dav.example/my%20dav/Home%20Journal/100%25.journal");
}

TEST(WebDavAddressTest, ThePropfindBodyIsByteExact) {
  // Spelled out in full instead of being built from the remote's own constants, so that a change
  // of as little as the indentation shows up here.
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<D:propfind xmlns:D=\"DAV:\">\n"
      "    <D:prop>\n"
      "        <D:resourcetype/>\n"
      "        <D:getcontentlength/>\n"
      "        <D:getlastmodified/>\n"
      "        <D:getetag/>\n"
      "    </D:prop>\n"
      "</D:propfind>";
  const HttpRequest request =
      WebDavRemote::BuildPropfindRequest(QUrl(QStringLiteral("https://dav.example/")), "1");
  EXPECT_EQ(request.Method, "PROPFIND");
  EXPECT_EQ(request.Body, expected);
  // ElementsAre checks the number and the order of the headers as well as their values, so an
  // added header fails the test too.
  EXPECT_THAT(request.Headers, ElementsAre(std::pair<QByteArray, QByteArray>("Depth", "1"),
                                           std::pair<QByteArray, QByteArray>(
                                               "Content-Type", "application/xml; charset=utf-8")));
}

// One response element with a single successful propstat. Both values go through one arg() call,
// which fills the markers in a single pass. With two chained calls, the "%20" of an escaped href
// would itself be taken for a marker and be replaced. Neither value is escaped for XML, so callers
// pass ready markup.
QString Response(const QString& href, const QString& prop) {
  return QStringLiteral(
             "<d:response><d:href>%1</d:href><d:propstat><d:prop>%2</d:prop>"
             "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
      .arg(href, prop);
}

// The responses are joined with "+" and not put in with arg(), so percent escapes inside them stay
// as they are.
QString MultiStatus(const QString& responses) {
  return QStringLiteral("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">") + responses +
         QStringLiteral("</d:multistatus>");
}

TEST(WebDavListingTest, HrefsOfEveryFormGiveThePathBelowTheRoot) {
  auto remote = Bound("https://dav.example/dav", "Journal");
  const QString collection = QStringLiteral("<d:resourcetype><d:collection/></d:resourcetype>");
  // The hrefs come as absolute paths and as full addresses, escaped and plain. The size has blanks
  // around it, and one file lies a level deeper, so its path must keep the "sub/" part.
  const QString xml = MultiStatus(
      Response("/dav/Journal/", collection) +
      Response("https://dav.example/DAV/journal", collection) +  // the root again, other case
      Response("/dav/Journal/includes/", collection) +
      Response("/dav/Journal/My%20Notes.journal",
               "<d:getcontentlength> 42 </d:getcontentlength>"
               "<d:getlastmodified>Tue, 05 Mar 2024 09:15:00 GMT</d:getlastmodified>"
               "<d:getetag>\"abc-1\"</d:getetag>") +
      Response("https://dav.example/dav/Journal/sub/caf%C3%A9.journal", "<d:resourcetype/>") +
      Response("/dav/Journal/sub/weak.journal", "<d:getetag>W/\"abc\"</d:getetag>"));

  // The second argument is the address the listing was asked of. It is the root collection here,
  // as in a whole-tree listing.
  const WebDavRemote::MultiStatus parsed =
      remote->ParseMultiStatusEntries(xml, remote->RequestUrl(QStringLiteral("/")));

  ASSERT_TRUE(parsed.Readable);
  // Both spellings of the root are left out, because a collection's listing names the collection
  // itself. If the root were reported as its own child, a walk over the collections would come
  // back to it. "includes/" loses its trailing slash.
  EXPECT_THAT(parsed.Collections, ElementsAre(QStringLiteral("includes")));
  ASSERT_EQ(parsed.Files.size(), 3U);
  // The blanks around 42 are ignored, the date is read as GMT with offset zero, and a strong tag
  // loses both of its quotes.
  EXPECT_EQ(parsed.Files[0],
            (SyncFileInfo{QStringLiteral("My Notes.journal"), 42,
                          DateTimeOffset(QDate(2024, 3, 5), 9, 15, 0, 0, std::chrono::minutes(0)),
                          QStringLiteral("abc-1")}));
  // Missing properties do not drop the entry. It gets size 0, a default time and no checksum.
  EXPECT_EQ(parsed.Files[1],
            (SyncFileInfo{QStringLiteral("sub/café.journal"), 0, DateTimeOffset(), std::nullopt}));
  // A weak tag keeps its "W/" and opening quote.
  EXPECT_EQ(parsed.Files[2].Checksum, QStringLiteral("W/\"abc"));
}

TEST(WebDavListingTest, AnEntryWhoseFirstPropstatHasNoPropIsAnEmptyFile) {
  auto remote = Bound("https://dav.example", "");
  // The size 9 stands in the second propstat on purpose. Just the first one is read, and as it has
  // a status but no prop, the expected size is 0 and not 9.
  const QString xml = MultiStatus(QStringLiteral(
      "<d:response><d:href>/bare.journal</d:href><d:propstat><d:status>HTTP/1.1 404 Not "
      "Found</d:status></d:propstat><d:propstat><d:prop><d:getcontentlength>9</d:getcontentlength>"
      "</d:prop></d:propstat></d:response>"));

  const WebDavRemote::MultiStatus parsed =
      remote->ParseMultiStatusEntries(xml, remote->RequestUrl(QStringLiteral("/")));

  ASSERT_TRUE(parsed.Readable);
  ASSERT_EQ(parsed.Files.size(), 1U);
  EXPECT_EQ(parsed.Files[0],
            (SyncFileInfo{QStringLiteral("bare.journal"), 0, DateTimeOffset(), std::nullopt}));
}

TEST(WebDavListingTest, ADocumentThatIsNotAWholeMultistatusIsUnreadable) {
  auto remote = Bound("https://dav.example", "");
  const QUrl url = remote->RequestUrl(QStringLiteral("/"));
  // In turn: a sign-in page sent in place of a listing, no text at all, a listing cut short, and
  // elements outside the "DAV:" namespace. Cutting 20 characters removes the 16 of the closing
  // multistatus tag and 4 of the response tag before it. Readable must be false in each case, so
  // that the caller can tell this from an empty folder.
  for (const QString& text :
       {QStringLiteral("<html><body>Sign in</body></html>"), QString(),
        MultiStatus(Response("/a.journal", "")).chopped(20),
        QStringLiteral("<?xml version=\"1.0\"?><multistatus><response/></multistatus>")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(remote->ParseMultiStatusEntries(text, url).Readable);
  }
}

// `inner` wrapped as the cause of another exception.
std::exception_ptr Nested(std::exception_ptr inner) {
  // The inner handler is needed because throw_with_nested() takes the exception being handled at
  // that moment as the cause. The outer handler then turns the new pair into a pointer. Calling
  // this on its own result gives a chain of three, as one of the cases below does.
  try {
    try {
      std::rethrow_exception(inner);
    } catch (...) {
      std::throw_with_nested(Exception(QStringLiteral("Sending failed")));
    }
  } catch (...) {
    return std::current_exception();
  }
}

TEST(TransientErrorTest, TransportFailuresAndTheirWrappersCountStatusesAndMistakesDoNot) {
  // An HttpError made from a message stands for a request that got no answer and may be sent
  // again, while one made from a status means the server did answer. A wrapper counts as its cause
  // does, at any of the depths tried here. The thrown int shows that something not derived from
  // std::exception is accepted as input and is not transient.
  const std::pair<std::exception_ptr, bool> cases[] = {
      {std::make_exception_ptr(HttpError(QStringLiteral("Connection refused"))), true},
      {std::make_exception_ptr(HttpError::ForStatus(503)), false},
      {std::make_exception_ptr(OperationCancelled()), true},
      {std::make_exception_ptr(std::ios_base::failure("unexpected end of stream")), true},
      {std::make_exception_ptr(
           std::system_error(std::make_error_code(std::errc::connection_reset))),
       true},
      {Nested(std::make_exception_ptr(std::ios_base::failure("read failed"))), true},
      {Nested(Nested(std::make_exception_ptr(HttpError(QStringLiteral("reset"))))), true},
      {std::make_exception_ptr(BadArgumentError(QStringLiteral("bad address"))), false},
      {Nested(std::make_exception_ptr(BadArgumentError(QStringLiteral("bad address")))), false},
      {std::make_exception_ptr(42), false}};
  int index = 0;
  for (const auto& [error, transient] : cases) {
    EXPECT_EQ(TransientError::IsTransientHttp(error), transient) << "case " << index;
    ++index;
  }
}

// Sends the first `refusals` requests to a port where nothing listens, so that the real HTTP
// client meets a refused connection; later ones go where they were meant to.
class RefusingHttpClientFactory final : public IHttpClientFactory {
 public:
  // The count belongs to the factory and is shared by the clients it creates, so the refusals add
  // up over a whole operation even if that operation asks for a new client on each try.
  explicit RefusingHttpClientFactory(int refusals) : refusals_(refusals) {}
  std::shared_ptr<IHttpClient> CreateClient(const QString& name) override {
    class Client final : public IHttpClient {
     public:
      // The client keeps a plain pointer to its factory, so the factory must outlive it. The
      // fixture holds the factory in http_ for that reason.
      Client(std::shared_ptr<IHttpClient> inner, RefusingHttpClientFactory* owner)
          : inner_(std::move(inner)), owner_(owner) {}
      QCoro::Task<Result<HttpResponse>> SendAsync(HttpRequest request,
                                                  CancellationToken cancel) override {
        // fetch_sub() returns the value from before the subtraction. With 3 refusals, the first
        // three requests see 3, 2 and 1 and are diverted, and the fourth sees 0 and goes through.
        // The counter then runs on below zero, which changes nothing. Replacing just the port
        // keeps the rest of the request as the remote built it.
        if (owner_->refusals_.fetch_sub(1) > 0) request.Url.setPort(owner_->closed_port_);
        Result<HttpResponse> response = co_await inner_->SendAsync(std::move(request), cancel);
        co_return response;
      }

     private:
      std::shared_ptr<IHttpClient> inner_;
      RefusingHttpClientFactory* owner_;
    };
    return std::make_shared<Client>(real_.CreateClient(name), this);
  }

 private:
  std::atomic<int> refusals_;
  int closed_port_ = testing::FreeLoopbackPort();
  HttpClientFactory real_;
};

// Gives the tests a remote whose requests go to a local server, whose first connections can be
// refused, and whose waits between tries are recorded instead of spent. Remote() ties these
// together through the fields below.
class WebDavRetryTest : public ::testing::Test {
 protected:
  std::unique_ptr<WebDavRemote> Remote(int refusals) {
    // A new factory for each remote, so the count of refusals starts afresh when a test calls this
    // in a loop. The server and waits_ are not reset here.
    http_ = std::make_shared<RefusingHttpClientFactory>(refusals);
    // The third argument replaces the real pause between two tries. It returns at once, so a test
    // that goes through all the waits does not take their 3.5 seconds.
    auto remote = std::make_unique<WebDavRemote>(
        http_, Login("alex", "pw"),
        [this](std::chrono::milliseconds wait, CancellationToken cancel) -> QCoro::Task<> {
          // The order matters: the wait is recorded first, then the hook may cancel, and then the
          // token is checked. A cancellation made by the hook therefore ends this same wait, and
          // the wait is still counted.
          waits_.push_back(wait);
          if (on_wait_) on_wait_();
          cancel.ThrowIfCancellationRequested();
          co_return;
        });
    const Result<> initialized = WaitFor(remote->InitializeAsync(
        Config(server_.Url(QStringLiteral("/dav")).toString(), QStringLiteral("Journal"))));
    EXPECT_TRUE(initialized.IsOk());
    return remote;
  }

  testing::LocalHttpServer server_;
  std::shared_ptr<RefusingHttpClientFactory> http_;
  // Grows over the life of the fixture. A test that looks at it in a loop has to clear it at each
  // turn.
  std::vector<std::chrono::milliseconds> waits_;
  // Runs inside a wait, which lets a test act at a moment it could not otherwise reach. Empty
  // unless the test sets it.
  std::function<void()> on_wait_;
};

using std::chrono::milliseconds;

TEST_F(WebDavRetryTest, RefusedConnectionsAreTriedAgainAfterHalfASecondOneAndTwo) {
  server_.Respond(testing::CannedResponse::Text("hello"));
  // Three refusals use up the three waits, and the fourth try succeeds.
  auto remote = Remote(3);

  Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));

  ASSERT_TRUE(downloaded.IsOk()) << downloaded.Error().Message.toStdString();
  EXPECT_EQ(downloaded.Value()->readAll(), "hello");
  EXPECT_THAT(waits_, ElementsAre(milliseconds(500), milliseconds(1000), milliseconds(2000)));
  // The refused tries went to another port and never reached this server, so just the successful
  // one is counted.
  EXPECT_EQ(server_.RequestCount(), 1);
}

TEST_F(WebDavRetryTest, AFourthRefusalFailsTheOperation) {
  server_.Respond(testing::CannedResponse::Text("hello"));
  // One refusal more than there are waits. The server would answer a fifth try, so a remote that
  // kept on trying would succeed and fail this test.
  auto remote = Remote(4);

  const Result<> uploaded =
      WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Bytes("x")));

  ASSERT_FALSE(uploaded.IsOk());
  EXPECT_EQ(uploaded.Error().Code, ErrorCode::WebDav::Upload);
  // The message of the last connection failure must reach the caller, under the code of the
  // operation that failed.
  EXPECT_THAT(uploaded.Error().Message.toStdString(), HasSubstr("refused"));
  EXPECT_THAT(waits_, ElementsAre(milliseconds(500), milliseconds(1000), milliseconds(2000)));
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(WebDavRetryTest, AnAnsweredRequestIsNeverRetried) {
  for (const int status : {500, 503, 429}) {
    SCOPED_TRACE(status);
    waits_.clear();
    // The server counts on through the loop, so each status is judged by the difference from here.
    const int before = server_.RequestCount();
    server_.Respond(testing::CannedResponse::Text("busy", status));
    // No refusals: the request gets through and the answer itself is the failure. Even 503 and
    // 429, which invite a later try, are reported at once.
    auto remote = Remote(0);

    const Result<> deleted = WaitFor(remote->DeleteAsync(QStringLiteral("main.journal")));

    ASSERT_FALSE(deleted.IsOk());
    EXPECT_EQ(deleted.Error().Code, ErrorCode::WebDav::Delete);
    EXPECT_EQ(deleted.Error().Message, QStringLiteral("Failed: ") + HttpStatusName(status));
    EXPECT_THAT(waits_, IsEmpty());
    EXPECT_EQ(server_.RequestCount(), before + 1);
  }
}

TEST_F(WebDavRetryTest, TheCallersCancellationDuringAWaitEndsTheOperation) {
  // Enough refusals to make sure that the operation reaches a wait, whose hook then cancels it.
  auto remote = Remote(4);
  CancellationTokenSource source;
  on_wait_ = [&source] { source.Cancel(); };

  const Result<std::shared_ptr<QIODevice>> downloaded =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal"), source.Token()));

  ASSERT_FALSE(downloaded.IsOk());
  EXPECT_EQ(downloaded.Error().Message, QStringLiteral("The operation was canceled."));
  // A cancelled operation counts as transient in TransientErrorTest above, so the retry loop has
  // to tell the caller's own cancellation apart. A second recorded wait would mean that it had
  // tried again.
  EXPECT_EQ(waits_.size(), 1U);
}

// Answers from a local server for what a real one does not send.
class WebDavFakeServerTest : public WebDavRetryTest {};

TEST_F(WebDavFakeServerTest, AnUnreadableListingFailsInsteadOfLookingEmpty) {
  // Whole-tree answer, then the collection-by-collection one.
  for (const int refused_infinity : {0, 1}) {
    SCOPED_TRACE(refused_infinity);
    // With 0 the whole-tree request itself gets the broken listing. With 1 it is refused with 403,
    // the remote goes on to ask collection by collection, and the broken listing arrives there.
    server_.SetHandler([refused_infinity](const testing::RecordedRequest& request) {
      if (request.Header("Depth") == "infinity" && refused_infinity) {
        return testing::CannedResponse::Text("no", 403);
      }
      // The status says success but the elements are never closed. Taking this for an empty folder
      // would make the remote's files look deleted.
      return testing::CannedResponse::Text("<d:multistatus xmlns:d=\"DAV:\"><d:response>", 207);
    });
    auto remote = Remote(0);

    const Result<std::vector<SyncFileInfo>> listed =
        WaitFor(remote->ListFilesAsync(QStringLiteral("/")));

    ASSERT_FALSE(listed.IsOk());
    EXPECT_EQ(listed.Error().Code, ErrorCode::WebDav::ListFiles);
  }
}

TEST_F(WebDavFakeServerTest, TheWalkSkipsAMissingCollectionAndFailsOnOneThatCannotBeListed) {
  // The value decides what "more/" answers: 207 gives a proper listing, and 500 a collection that
  // exists but cannot be read.
  for (const int broken_status : {207, 500}) {
    SCOPED_TRACE(broken_status);
    server_.SetHandler([broken_status](const testing::RecordedRequest& request) {
      const QString path = request.Path();
      const QString collection = QStringLiteral("<d:resourcetype><d:collection/></d:resourcetype>");
      // Refusing the whole-tree request is what makes the remote walk the collections one by one.
      if (request.Header("Depth") == "infinity") return testing::CannedResponse::Text("", 403);
      if (path == u"/dav/Journal/") {
        return testing::CannedResponse::Text(
            MultiStatus(Response("/dav/Journal/", collection) +
                        Response("/dav/Journal/main.journal",
                                 "<d:getcontentlength>3</d:getcontentlength>") +
                        Response("/dav/Journal/gone/", collection) +
                        Response("/dav/Journal/more/", collection))
                .toUtf8(),
            207);
      }
      if (path == u"/dav/Journal/more/" && broken_status == 207) {
        return testing::CannedResponse::Text(
            MultiStatus(Response("/dav/Journal/more/", collection) +
                        Response("/dav/Journal/more/x.journal", ""))
                .toUtf8(),
            207);
      }
      if (path == u"/dav/Journal/more/") return testing::CannedResponse::Text("", broken_status);
      // "gone/" ends up here. The root still lists it, but it answers 404, as a folder removed
      // between the two requests would.
      return testing::CannedResponse::Text("", 404);
    });
    auto remote = Remote(0);

    const Result<std::vector<SyncFileInfo>> listed =
        WaitFor(remote->ListFilesAsync(QStringLiteral("/")));

    // The missing "gone/" adds nothing and does no harm, while the 500 from "more/" fails the
    // whole listing, though main.journal had already been found. A partial list must not pass for
    // a complete one.
    if (broken_status == 207) {
      ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
      EXPECT_THAT(Paths(listed.Value()),
                  ElementsAre(QStringLiteral("main.journal"), QStringLiteral("more/x.journal")));
    } else {
      ASSERT_FALSE(listed.IsOk());
      EXPECT_EQ(listed.Error().Code, ErrorCode::WebDav::ListFiles);
      EXPECT_EQ(listed.Error().Message, QStringLiteral("Failed: InternalServerError"));
    }
  }
}

TEST_F(WebDavFakeServerTest, APutThatFindsNoParentMakesTheCollectionsAgainAFewTimesAtMost) {
  // Another upload is making "sub/": the MKCOL is answered "exists" before the collection can
  // take a file. The parent turns up after `missing_puts` refused PUTs.
  struct Case {
    int missing_puts;
    int no_parent_status;
    bool uploaded;
    int puts;
  };
  // With 1 missing PUT the second try stores the file, and with 2 the third does. With 5 the
  // remote gives up after its third PUT. Both 404 and 409 are taken to mean that the parent is
  // missing.
  for (const Case& c : {Case{1, 404, true, 2}, Case{2, 409, true, 3}, Case{5, 404, false, 3}}) {
    SCOPED_TRACE(c.missing_puts);
    // Shared by pointer because the server keeps a copy of the handler while the test reads the
    // count afterwards.
    auto puts = std::make_shared<std::atomic<int>>(0);
    server_.SetHandler([c, puts](const testing::RecordedRequest& request) {
      if (request.Method == "PUT") {
        const int put = ++*puts;
        // The count starts at 1 for the first PUT, so exactly `missing_puts` of them are refused.
        return testing::CannedResponse::Text("", put <= c.missing_puts ? c.no_parent_status : 201);
      }
      // 405 is how a server answers MKCOL for a collection that already exists. The upload has to
      // go on from it and not fail.
      if (request.Method == "MKCOL") return testing::CannedResponse::Text("", 405);
      if (request.Path() == u"/dav/Journal/sub/") return testing::CannedResponse::Text("", 404);
      return testing::CannedResponse::Text(MultiStatus(Response("/dav/Journal/", "")).toUtf8(),
                                           207);
    });
    auto remote = Remote(0);
    // The server also remembers the requests of the earlier cases, so the MKCOLs are counted from
    // this position on.
    const std::size_t earlier = server_.Requests().size();

    const Result<> uploaded =
        WaitFor(remote->UploadAsync(QStringLiteral("sub/x.journal"), Bytes("x")));

    EXPECT_EQ(uploaded.IsOk(), c.uploaded);
    EXPECT_EQ(puts->load(), c.puts);
    int mkcols = 0;
    const std::vector<testing::RecordedRequest> requests = server_.Requests();
    for (std::size_t i = earlier; i < requests.size(); ++i) {
      if (requests[i].Method == "MKCOL" && requests[i].Path() == u"/dav/Journal/sub/") ++mkcols;
    }
    // One MKCOL for each PUT: the parent is made again before every new try. Repeating the PUT
    // alone would not pass.
    EXPECT_EQ(mkcols, c.puts);
    if (!uploaded.IsOk()) {
      EXPECT_EQ(uploaded.Error().Message, QStringLiteral("Failed: NotFound"));
    }
  }
}

TEST_F(WebDavFakeServerTest, CredentialsComeFromTheRemotesKeyElseTheSharedOne) {
  // The remote shares this store, so secrets added after the first attempt are seen by the second
  // one on the same remote.
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  WebDavRemote remote(std::make_shared<HttpClientFactory>(), secrets);
  const SyncConfig config = Config(server_.Url(QStringLiteral("/dav")).toString(), "");

  Result<> initialized = WaitFor(remote.InitializeAsync(config));
  ASSERT_FALSE(initialized.IsOk());
  EXPECT_EQ(initialized.Error().Code, ErrorCode::WebDav::NoCredentials);
  EXPECT_EQ(initialized.Error().Message, QStringLiteral("WebDAV password is required"));

  // These names have no remote id in them, and nothing is stored under the names that do, so the
  // remote has to fall back to them.
  secrets->secrets.insert(QStringLiteral("sync_webdav_username"), QStringLiteral("shared"));
  secrets->secrets.insert(QStringLiteral("sync_webdav_password"), QStringLiteral("pässword"));
  server_.Respond(testing::CannedResponse::Text("", 207));
  initialized = WaitFor(remote.InitializeAsync(config));
  ASSERT_TRUE(initialized.IsOk());
  // The result is not looked at, since the test is about what was sent.
  WaitFor(remote.TestConnectionAsync());

  // Asserted and not just expected, because front() below needs a recorded request.
  ASSERT_EQ(server_.RequestCount(), 3);
  const testing::RecordedRequest sent = server_.Requests().front();
  // The "ä" must be sent as UTF-8. In another encoding, the Base64 text would differ.
  EXPECT_EQ(sent.Header("Authorization"), "Basic " + QByteArray("shared:pässword").toBase64());
  EXPECT_EQ(sent.Method, "PROPFIND");
  EXPECT_EQ(sent.Header("Depth"), "0");
  EXPECT_EQ(sent.Body, WebDavRemote::PropfindBody());
  EXPECT_EQ(sent.Target, "/dav/");
}

// An account that can read but not create or remove folders fails the test with the server's
// answer; one that can passes and leaves nothing behind.
TEST_F(WebDavFakeServerTest, TheConnectionTestMakesAndRemovesAFolderOfItsOwn) {
  struct Case {
    int mkcol;
    int remove;
    const char* message;
  };
  // 405 is a failure here, although an upload accepts it. The folder has to be the test's own, and
  // 405 says that it was not made. A null message marks the case that must pass.
  const Case cases[] = {
      {201, 204, nullptr},
      {403, 204, "Connection test failed: cannot create a folder in '"},
      {405, 204, "Connection test failed: cannot create a folder in '"},
      {201, 423, "Connection test failed: cannot remove the test folder '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mkcol * 1000 + c.remove);
    server_.SetHandler([c](const testing::RecordedRequest& request) {
      if (request.Method == "MKCOL" && request.Path().contains(u"quintavel-connection-test-")) {
        return testing::CannedResponse::Text(c.mkcol == 201 ? "" : "read-only share", c.mkcol);
      }
      if (request.Method == "DELETE") return testing::CannedResponse::Text("", c.remove);
      return testing::CannedResponse::Text("", 207);
    });
    // The temporary remote lives until the end of this statement, and WaitFor() finishes the task
    // within it.
    const Result<> tested = WaitFor(Remote(0)->TestConnectionAsync());
    if (!c.message) {
      EXPECT_TRUE(tested.IsOk()) << tested.Error().Message.toStdString();
      continue;
    }
    ASSERT_FALSE(tested.IsOk());
    EXPECT_EQ(tested.Error().Code, ErrorCode::WebDav::TestFailed);
    // Only the start is compared, because the address of the folder follows the quote.
    EXPECT_TRUE(tested.Error().Message.startsWith(QString::fromLatin1(c.message)))
        << tested.Error().Message.toStdString();
    if (c.mkcol != 201) {
      EXPECT_TRUE(tested.Error().Message.contains(QStringLiteral("read-only share")));
    }
  }
}

TEST(WebDavSecurityTest, ThePasswordGoesOnlyOverHttpsOrToThisMachine) {
  struct Case {
    const char* server;
    bool allowed;
  };
  const Case cases[] = {{"https://dav.example/dav", true}, {"http://127.0.0.1:8080/dav", true},
                        {"http://localhost/dav", true},    {"http://[::1]:8080", true},
                        {"http://dav.example/dav", false}, {"http://192.168.1.5/dav", false},
                        {"ftp://dav.example/dav", false},  {"dav.example/dav", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    WebDavRemote remote(nullptr, Login("u", "p"));
    const Result<> initialized = WaitFor(remote.InitializeAsync(Config(c.server, "Journal")));
    EXPECT_EQ(initialized.IsOk(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(initialized.Error().Code, WebDavRemote::InsecureAddressCode());
    }
  }
}

// Operations against Apache with mod_dav, one server for the suite.
class WebDavApacheTest : public ::testing::Test {
 protected:
  // Starts the server once and leaves the outcome in the static fields, from which SetUp() decides
  // for each test. A missing program leads to a skip, and a server that is installed but does not
  // start leads to a failure.
  static void SetUpTestSuite() {
    const QString missing =
        testing::WebDavServer::MissingProgram(testing::WebDavServer::Kind::Apache);
    if (!missing.isEmpty()) {
      skip_reason_ = missing + QStringLiteral(" is not installed (scripts/bootstrap installs it)");
      return;
    }
    auto server = std::make_unique<testing::WebDavServer>(testing::WebDavServer::Kind::Apache);
    QString error;
    if (!server->Start(&error)) {
      start_error_ = error;
      return;
    }
    // Handed over only after a successful start, so a set server_ means a running one.
    server_ = std::move(server);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // The skip has to come before the assertion, because server_ is null in that case as well.
    if (!skip_reason_.isEmpty()) GTEST_SKIP() << skip_reason_.toStdString();
    ASSERT_TRUE(server_) << start_error_.toStdString();
    // Numbers the tests "t1", "t2" and so on. The server's storage lasts for the whole suite, so
    // each test works below a folder of its own and does not see the files of the others.
    static std::atomic<int> count{0};
    base_ = QStringLiteral("t%1").arg(++count);
    server_->TakeRequests();
  }

  // The two shares show the same files but treat a whole-tree listing differently: "/dav" refuses
  // it with 403, and "/dav-all" answers it.
  std::unique_ptr<WebDavRemote> Remote(const QString& share, const QString& path,
                                       const QString& password = testing::WebDavServer::kPassword) {
    auto remote =
        std::make_unique<WebDavRemote>(http_, Login(testing::WebDavServer::kUser, password));
    const Result<> initialized =
        WaitFor(remote->InitializeAsync(Config(server_->Url(share), path)));
    EXPECT_TRUE(initialized.IsOk()) << initialized.Error().Message.toStdString();
    return remote;
  }
  // A remote whose root collection exists, as the sync engine makes sure first.
  std::unique_ptr<WebDavRemote> Remote() {
    auto remote = Remote(QStringLiteral("/dav"), base_);
    EXPECT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
    return remote;
  }

  // A failed assertion here leaves just this helper, and the calling test runs on with the failure
  // recorded.
  void Upload(WebDavRemote& remote, const QString& path, const QByteArray& bytes) {
    const Result<> uploaded = WaitFor(remote.UploadAsync(path, Bytes(bytes)));
    ASSERT_TRUE(uploaded.IsOk()) << path.toStdString() << ": "
                                 << uploaded.Error().Message.toStdString();
  }
  // Uses EXPECT because ASSERT works only in functions returning void. After a failure it returns
  // an empty list, so the value is never read from a failed result.
  std::vector<SyncFileInfo> List(WebDavRemote& remote) {
    Result<std::vector<SyncFileInfo>> listed = WaitFor(remote.ListFilesAsync(QStringLiteral("/")));
    EXPECT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
    return listed.IsOk() ? listed.Value() : std::vector<SyncFileInfo>();
  }

  static inline std::unique_ptr<testing::WebDavServer> server_;
  static inline QString skip_reason_;
  static inline QString start_error_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  QString base_;
};

TEST_F(WebDavApacheTest, ConnectionTestChecksTheCredentialsAndMakesTheRemotePath) {
  const Result<> refused =
      WaitFor(Remote(QStringLiteral("/dav"), base_ + QStringLiteral("/home"), "wrong")
                  ->TestConnectionAsync());
  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(refused.Error().Code, ErrorCode::WebDav::TestFailed);
  EXPECT_EQ(refused.Error().Message, QStringLiteral("Connection test failed: Unauthorized"));
  // Wrong credentials must leave no trace on the server's disk, not even the first folder of the
  // path.
  EXPECT_FALSE(QDir(server_->DataFolder() + u'/' + base_).exists());

  // Neither "tN" nor "home" exists yet, so the connection test has to make two levels. The
  // trailing slash must not count as a third.
  const Result<> tested = WaitFor(
      Remote(QStringLiteral("/dav"), base_ + QStringLiteral("/home/"))->TestConnectionAsync());

  ASSERT_TRUE(tested.IsOk()) << tested.Error().Message.toStdString();
  EXPECT_TRUE(QDir(server_->DataFolder() + u'/' + base_ + QStringLiteral("/home")).exists());
}

TEST_F(WebDavApacheTest, AnUploadThreeLevelsDeepMakesTheCollectionsTopDown) {
  auto remote = Remote();
  // Drops the requests that Remote() made while creating the root, so that the list below holds
  // those of the upload alone.
  server_->TakeRequests();

  Upload(*remote, QStringLiteral(".git/objects/ab/cdef0123"), "object");

  const QString root = QStringLiteral("/dav/") + base_;
  // Each missing level is looked up and then made before the next one down, since MKCOL fails when
  // the parent does not exist. The root is not looked up again, as the caller has already made
  // sure of it.
  EXPECT_THAT(
      server_->TakeRequests(),
      ElementsAre("PROPFIND " + root + "/.git/ 404", "MKCOL " + root + "/.git/ 201",
                  "PROPFIND " + root + "/.git/objects/ 404", "MKCOL " + root + "/.git/objects/ 201",
                  "PROPFIND " + root + "/.git/objects/ab/ 404",
                  "MKCOL " + root + "/.git/objects/ab/ 201",
                  "PUT " + root + "/.git/objects/ab/cdef0123 201"));
  // Read from the server's disk, so the check does not rely on the remote's own download.
  QFile stored(server_->DataFolder() + u'/' + base_ + QStringLiteral("/.git/objects/ab/cdef0123"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), "object");
}

TEST_F(WebDavApacheTest, ARefusedWholeTreeListingFallsBackToTheWalkWithTheSameResult) {
  auto remote = Remote();
  // Chosen to pass through escaping and depth: a space, letters outside ASCII in both a folder and
  // a file name, a hidden folder, and a file three folders down.
  const std::vector<std::pair<QString, QByteArray>> files{
      {QStringLiteral("main.journal"), "include includes/2024.journal\n"},
      {QStringLiteral("includes/2024.journal"), "2024-01-01 Bakery\n"},
      {QStringLiteral("My Notes.journal"), "; notes\n"},
      {QStringLiteral("café/zoë.journal"), "; é\n"},
      {QStringLiteral(".git/objects/ab/cdef"), "object"}};
  for (const auto& [path, bytes] : files) Upload(*remote, path, bytes);
  server_->TakeRequests();

  const std::vector<SyncFileInfo> walked = List(*remote);
  // Taken before the second listing, whose requests would otherwise be mixed in with those of the
  // walk.
  const QStringList walk_requests = server_->TakeRequests();
  const std::vector<SyncFileInfo> whole = List(*Remote(QStringLiteral("/dav-all"), base_));

  EXPECT_THAT(Paths(walked),
              ElementsAre(QStringLiteral(".git/objects/ab/cdef"),
                          QStringLiteral("My Notes.journal"), QStringLiteral("café/zoë.journal"),
                          QStringLiteral("includes/2024.journal"), QStringLiteral("main.journal")));
  ASSERT_FALSE(walk_requests.isEmpty());
  // Shows that the walk really was the fallback: the remote asked for the whole tree first and was
  // refused.
  EXPECT_EQ(walk_requests.front(), QStringLiteral("PROPFIND /dav/%1/ 403").arg(base_));
  auto by_path = [](const SyncFileInfo& a, const SyncFileInfo& b) {
    return a.RelativePath < b.RelativePath;
  };
  // The two ways of listing may name the files in a different order, which does not matter here.
  std::vector<SyncFileInfo> sorted_walk = walked;
  std::vector<SyncFileInfo> sorted_whole = whole;
  std::sort(sorted_walk.begin(), sorted_walk.end(), by_path);
  std::sort(sorted_whole.begin(), sorted_whole.end(), by_path);
  EXPECT_EQ(sorted_walk, sorted_whole);
  // Equal listings could still both lack their properties, so the size, checksum and date are
  // checked as well.
  for (const SyncFileInfo& file : walked) {
    EXPECT_GT(file.Size, 0) << file.RelativePath.toStdString();
    EXPECT_TRUE(file.Checksum.has_value());
    EXPECT_GT(file.LastModified.ToQDateTime().date().year(), 2000);
  }
}

TEST_F(WebDavApacheTest, FilesAreReadReplacedAndDeleted) {
  auto remote = Remote();
  // The first version is the longer one, so a server file that was overwritten without being cut
  // to length would show a leftover tail in the download.
  Upload(*remote, QStringLiteral("main.journal"), "a longer first version\n");
  Upload(*remote, QStringLiteral("main.journal"), "short\n");

  Result<std::shared_ptr<QIODevice>> read =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_TRUE(read.IsOk());
  EXPECT_EQ(read.Value()->readAll(), "short\n");

  ASSERT_TRUE(WaitFor(remote->DeleteAsync(QStringLiteral("main.journal"))).IsOk());
  EXPECT_THAT(List(*remote), IsEmpty());
  // Deleting a file that is already gone is reported as an error and not taken as done.
  const Result<> again = WaitFor(remote->DeleteAsync(QStringLiteral("main.journal")));
  ASSERT_FALSE(again.IsOk());
  EXPECT_EQ(again.Error().Message, QStringLiteral("Failed: NotFound"));
  const Result<std::shared_ptr<QIODevice>> missing =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::WebDav::Download);
  EXPECT_EQ(missing.Error().Message, QStringLiteral("Failed: NotFound"));
}

TEST_F(WebDavApacheTest, AMissingRootCollectionListsAsEmpty) {
  // A root that was never made lists as empty and not as an error, both when the whole tree is
  // asked for and on the share that refuses this. An unreadable answer, by contrast, fails the
  // listing.
  for (const char* share : {"/dav", "/dav-all"}) {
    SCOPED_TRACE(share);
    const Result<std::vector<SyncFileInfo>> listed =
        WaitFor(Remote(QString::fromLatin1(share), base_ + QStringLiteral("/never"))
                    ->ListFilesAsync(QStringLiteral("/")));
    ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
    EXPECT_THAT(listed.Value(), IsEmpty());
  }
}

}  // namespace web_dav_remote_test
}  // namespace quintavel
