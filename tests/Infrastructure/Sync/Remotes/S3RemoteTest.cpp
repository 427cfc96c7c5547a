// The S3 remote: its signatures against botocore's, its keys and listings, and its operations
// against a real S3 server (s3rver behind a proxy that checks signatures with botocore) or, for
// answers a real server does not give, a local HTTP server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>

#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/Remotes/S3Remote.h"
#include "Infrastructure/Sync/Remotes/S3Server.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/FakeClock.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace s3_remote_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WaitFor;

// Tests S3Remote on four levels: signing beside a Python process, key mapping and XML parsing
// without a network, scripted HTTP answers, and whole operations on a running server. Apart from
// the static key derivation, a test fills a MemoryCredentialStore, awaits InitializeAsync with a
// configuration and then uses the remote. Stored keys are found through the configuration's id, so
// Keys() and Config() both build on this constant. Tests on the running server share one process
// and keep apart by bucket name.
constexpr char kId[] = "s3_c0ffee";

// The offset is zero, so the hour given is the UTC hour that the signature's time stamp must show.
std::shared_ptr<IClock> ClockAt(QDate date, int hour, int minute, int second) {
  return std::make_shared<testing::FakeClock>(
      DateTimeOffset(date, hour, minute, second, 0, std::chrono::minutes(0)));
}

// The remote's id is part of the entry names, as in "sync_s3_c0ffee_s3_access_key"; a
// configuration with another id does not find these entries.
std::shared_ptr<testing::MemoryCredentialStore> Keys(const QString& access, const QString& secret) {
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  secrets->secrets.insert(QStringLiteral("sync_%1_s3_access_key").arg(kId), access);
  secrets->secrets.insert(QStringLiteral("sync_%1_s3_secret_key").arg(kId), secret);
  return secrets;
}

// The region enters the signature, so tests on the running server pass that server's region in
// place of the default.
S3SyncConfig Config(const QString& endpoint, const QString& bucket, const QString& prefix,
                    const QString& region = QStringLiteral("eu-central-1")) {
  return S3SyncConfig{.Id = kId,
                      .Endpoint = {endpoint},
                      .Bucket = {bucket},
                      .Region = {region},
                      .Prefix = {prefix}};
}

// The data must be set before open, since QBuffer ignores setData on an open buffer. The device
// starts at position 0 and is good for one reading.
std::shared_ptr<QIODevice> Bytes(const QByteArray& bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

// Header names are compared without regard to case, as HTTP demands. A header that is absent reads
// as an empty value.
QByteArray HeaderOf(const HttpRequest& request, const QByteArray& name) {
  for (const auto& [key, value] : request.Headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

// botocore's headers for the request, signed at `stamp` ("yyyyMMddTHHmmssZ").
QHash<QByteArray, QByteArray> BotocoreHeaders(const HttpRequest& request, const QString& stamp,
                                              const QString& access, const QString& secret,
                                              const QString& region) {
  // The body goes to the script through a file, so newlines and non-ASCII bytes arrive unchanged.
  // The directory lives until the function returns, which is after the process has ended.
  QTemporaryDir dir;
  QFile body(dir.filePath(QStringLiteral("body")));
  // EXPECT and not ASSERT: gtest's fatal assertions need a function that returns void.
  EXPECT_TRUE(body.open(QIODevice::WriteOnly));
  body.write(request.Body);
  // Closing flushes the bytes to disk before the script opens the file.
  body.close();
  QProcess python;
  python.start(
      QStringLiteral("/usr/bin/python3"),
      {testing::S3ReferenceScript(), QStringLiteral("sign"), QString::fromLatin1(request.Method),
       QString::fromUtf8(request.Url.toEncoded()), body.fileName(), access, secret, region, stamp});
  // -1 waits without a time limit; the exit code and output below are complete only once the
  // process has ended.
  EXPECT_TRUE(python.waitForFinished(-1));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  QHash<QByteArray, QByteArray> headers;
  for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
    const qsizetype colon = line.indexOf(": ");
    if (colon > 0) headers.insert(line.left(colon).toLower(), line.mid(colon + 2));
  }
  return headers;
}

// The path is given unencoded and the query already encoded, as CreateSignedRequest takes them.
// The expected host and URL are written out by hand, so they hold even if both signers were to
// agree on something else.
struct SigningCase {
  const char* name;
  QString endpoint;
  QByteArray method;
  QString path;
  QString query;
  // nullopt stands for a request without a body, which must sign like one with zero bytes.
  std::optional<QByteArray> body;
  QDateTime time;
  // Ports 443 for https and 80 for http are left out here although the URL keeps them; a port such
  // as 9000 stays.
  QString expected_host;
  QString expected_url;
};

TEST(S3RemoteSigningTest, SignaturesEqualBotocoresForAFixedClock) {
  const QString access = QStringLiteral("AKIDEXAMPLE");
  const QString secret = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
  const QString region = QStringLiteral("eu-central-1");
  // The cases vary what the signature depends on: default and other ports, encoded query and path,
  // body or none, and days at the edge of a month or year.
  const std::vector<SigningCase> cases = {
      {"listing on port 9000", QStringLiteral("http://127.0.0.1:9000/"), "GET",
       QStringLiteral("/journals"), QStringLiteral("list-type=2&prefix=home%2Fnotes%2F"),
       std::nullopt, QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0), Qt::UTC),
       QStringLiteral("127.0.0.1:9000"),
       QStringLiteral("http://127.0.0.1:9000/journals?list-type=2&prefix=home%2Fnotes%2F")},
      {"upload on port 443, a moment before midnight, key with a space and \xC3\xA9",
       QStringLiteral("https://s3.example.com:443"), "PUT",
       QStringLiteral("/journals/home/caf\u00e9 notes/a b.journal"), QString(),
       QByteArray("2024-01-01 Caf\xC3\xA9\n    Expenses:Food    $3.00\n"),
       QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC), QStringLiteral("s3.example.com"),
       QStringLiteral("https://s3.example.com:443/journals/home/caf%C3%A9%20notes/a%20b.journal")},
      {"https without a port", QStringLiteral("https://s3.example.com"), "DELETE",
       QStringLiteral("/journals/.git/refs/heads/main"), QString(), std::nullopt,
       QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0), Qt::UTC), QStringLiteral("s3.example.com"),
       QStringLiteral("https://s3.example.com/journals/.git/refs/heads/main")},
      {"http on port 80", QStringLiteral("http://minio.local:80"), "HEAD",
       QStringLiteral("/journals"), QString(), std::nullopt,
       QDateTime(QDate(2024, 3, 5), QTime(9, 15, 0), Qt::UTC), QStringLiteral("minio.local"),
       QStringLiteral("http://minio.local:80/journals")},
  };
  for (const SigningCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QDate date = c.time.date();
    const QTime time = c.time.time();
    // No request is sent, so the HTTP client factory may be null. The clock is set to the case's
    // time, from which the remote takes the date it signs.
    S3Remote remote(nullptr, Keys(access, secret),
                    ClockAt(date, time.hour(), time.minute(), time.second()));
    ASSERT_TRUE(WaitFor(remote.InitializeAsync(
                            Config(c.endpoint, QStringLiteral("journals"), QString(), region)))
                    .IsOk());

    HttpRequest request = remote.CreateSignedRequest(c.method, c.path, c.query, c.body);
    // CreateSignedRequest got the body to hash it; it is set here as well so that the script signs
    // the same bytes.
    request.Body = c.body.value_or(QByteArray());

    // T and Z are quoted to stand as literal letters. The first case gives "20240305T091500Z", the
    // same second as the remote's clock.
    const QString stamp = c.time.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QHash<QByteArray, QByteArray> expected =
        BotocoreHeaders(request, stamp, access, secret, region);
    EXPECT_EQ(HeaderOf(request, "Authorization"), expected.value("authorization"));
    EXPECT_EQ(HeaderOf(request, "x-amz-date"), expected.value("x-amz-date"));
    EXPECT_EQ(HeaderOf(request, "x-amz-content-sha256"), expected.value("x-amz-content-sha256"));
    EXPECT_EQ(HeaderOf(request, "Host"), expected.value("host"));
    EXPECT_EQ(QString::fromLatin1(HeaderOf(request, "Host")), c.expected_host);
    EXPECT_EQ(QString::fromUtf8(request.Url.toEncoded()), c.expected_url);
    // Signed headers only, in the order the server expects them.
    ASSERT_EQ(request.Headers.size(), 4);
    EXPECT_EQ(request.Headers[0].first, "Host");
  }
}

// Each HMAC-SHA256 result is the key of the next step, in the order date, region, service.
// Swapping two steps, or passing an intermediate key on as hex, changes the final value.
TEST(S3RemoteSigningTest, SigningKeyFollowsTheDerivationChain) {
  // The published example of the derivation (secret, 20120215, us-east-1, iam).
  const QByteArray key = S3Remote::GetSignatureKey(
      QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"), QStringLiteral("20120215"),
      QStringLiteral("us-east-1"), QStringLiteral("iam"));
  EXPECT_EQ(key.toHex(), "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

// Covers both directions: GetObjectKey puts the prefix before a relative path, and parsing a
// listing takes it off again. Both must agree, or a listed file could not be fetched by its path.
TEST(S3RemoteTest, ObjectKeysAndListedPathsFollowThePrefix) {
  struct Case {
    QString prefix;
    QString relative;
    QString key;
  };
  // Slashes around the prefix and before the path are trimmed and one is put between them:
  // "/notes/" and "/main.journal" give "notes/main.journal". With no prefix, "//a" becomes plain
  // "a", without a leading slash.
  for (const Case& c : std::vector<Case>{
           {QString(), QStringLiteral("/main.journal"), QStringLiteral("main.journal")},
           {QStringLiteral("/notes/"), QStringLiteral("/main.journal"),
            QStringLiteral("notes/main.journal")},
           {QString(), QStringLiteral("//a"), QStringLiteral("a")},
           {QStringLiteral("notes"), QStringLiteral(".git/HEAD"),
            QStringLiteral("notes/.git/HEAD")},
       }) {
    S3Remote remote(nullptr, Keys(QStringLiteral("k"), QStringLiteral("s")));
    ASSERT_TRUE(WaitFor(remote.InitializeAsync(
                            Config(QStringLiteral("http://h"), QStringLiteral("b"), c.prefix)))
                    .IsOk());
    EXPECT_EQ(remote.GetObjectKey(c.relative), c.key) << c.prefix.toStdString();
  }

  S3Remote remote(nullptr, Keys(QStringLiteral("k"), QStringLiteral("s")));
  ASSERT_TRUE(WaitFor(remote.InitializeAsync(
                          Config(QStringLiteral("http://h"), QStringLiteral("b"), "notes")))
                  .IsOk());
  // The entries differ in what they lack: the first is complete, with blanks around its size and
  // quotes around its ETag, while the others miss elements or hold a date that does not parse.
  const QString xml = QStringLiteral(
      "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<Contents><Key>notes/main.journal</Key><Size> 42 </Size>"
      "<LastModified>2024-03-05T09:15:00.000Z</LastModified><ETag>\"abc123\"</ETag></Contents>"
      "<Contents><Key>notes/.git/HEAD</Key><ETag>plain</ETag></Contents>"
      "<Contents><Key>other/x</Key><LastModified>yesterday</LastModified></Contents>"
      "<Contents><Key>notes</Key></Contents>"
      "<Contents><Key>Notes/a</Key></Contents>"
      "</ListBucketResult>");
  const std::vector<SyncFileInfo> entries = remote.ParseListBucketResult(xml);
  // Keys outside the prefix are not dropped by the parser, so all five entries come back, in
  // document order.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0],
            (SyncFileInfo{QStringLiteral("main.journal"), 42,
                          DateTimeOffset(QDate(2024, 3, 5), 9, 15, 0, 0, std::chrono::minutes(0)),
                          QStringLiteral("abc123")}));
  // Missing elements do not fail the entry: the size becomes 0 and the time stays empty.
  EXPECT_EQ(entries[1],
            (SyncFileInfo{QStringLiteral(".git/HEAD"), 0, {}, QStringLiteral("plain")}));
  // "yesterday" is no readable time and counts as none; the key lies outside the prefix and so
  // stays whole.
  EXPECT_EQ(entries[2], (SyncFileInfo{QStringLiteral("other/x"), 0, {}, std::nullopt}));
  // Only "notes/" with its slash is taken off, so a key equal to the bare prefix is kept, as is
  // "Notes/a", because the match is case-sensitive.
  EXPECT_EQ(entries[3].RelativePath, QStringLiteral("notes"));
  EXPECT_EQ(entries[4].RelativePath, QStringLiteral("Notes/a"));

  // The same document without a namespace reads alike; broken documents are not readable pages.
  QString bare = xml;
  bare.replace(QStringLiteral(" xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\""), QString());
  EXPECT_EQ(remote.ParseListBucketResult(bare), entries);
  EXPECT_TRUE(remote.ParseListPage(xml).Readable);
  // Three ways to be unreadable: no text, a document cut off inside its closing tag, and
  // well-formed XML with a different root element. The last one matters because a server may send
  // an error document where a listing is due.
  for (const QString& broken :
       {QString(), xml.left(xml.size() - 10), QStringLiteral("<Error><Code>Busy</Code></Error>")}) {
    EXPECT_FALSE(remote.ParseListPage(broken).Readable) << broken.toStdString();
  }
}

// Own entries, named with the id, come before the shared ones, and a remote that finds no usable
// pair fails in InitializeAsync, before any request.
TEST(S3RemoteTest, KeysComeFromTheRemoteOrTheSharedEntries) {
  struct Case {
    const char* name;
    QHash<QString, QString> secrets;
    QString id;
    bool ok;
  };
  const QString own_access = QStringLiteral("sync_%1_s3_access_key").arg(kId);
  const QString own_secret = QStringLiteral("sync_%1_s3_secret_key").arg(kId);
  const QString shared_access = QStringLiteral("sync_s3_access_key");
  const QString shared_secret = QStringLiteral("sync_s3_secret_key");
  // Falling back depends on an entry's presence, not its content: an empty own access key still
  // hides the shared one, so that case fails although a full shared pair is stored. Without an id,
  // own entries are not found even when present.
  for (const Case& c : std::vector<Case>{
           {"own keys", {{own_access, "a"}, {own_secret, "s"}}, kId, true},
           {"shared keys", {{shared_access, "a"}, {shared_secret, "s"}}, kId, true},
           {"no id reads only shared keys", {{own_access, "a"}, {own_secret, "s"}}, {}, false},
           {"an empty own entry does not fall back",
            {{own_access, ""}, {own_secret, "s"}, {shared_access, "a"}, {shared_secret, "s"}},
            kId,
            false},
           {"none", {}, kId, false},
       }) {
    auto secrets = std::make_shared<testing::MemoryCredentialStore>();
    secrets->secrets = c.secrets;
    S3Remote remote(nullptr, secrets);
    S3SyncConfig config = Config(QStringLiteral("http://h"), QStringLiteral("b"), QString());
    config.Id = c.id;
    const Result<> initialized = WaitFor(remote.InitializeAsync(config));
    EXPECT_EQ(initialized.IsOk(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(initialized.Error().Code, ErrorCode::S3::NoCredentials) << c.name;
      EXPECT_EQ(initialized.Error().Message,
                QStringLiteral("S3 access key and secret key are required"));
    }
  }
}

// Answers a real server does not give: pages, refusals and broken listings.
class S3RemoteHttpTest : public ::testing::Test {
 protected:
  // The handlers in these tests check no signature, so any key pair will do. The default prefix
  // "home" makes listings ask for "home/" and return paths without it.
  std::shared_ptr<S3Remote> Remote(const QString& prefix = QStringLiteral("home")) {
    auto remote = std::make_shared<S3Remote>(http_, Keys(QStringLiteral("k"), QStringLiteral("s")));
    EXPECT_TRUE(WaitFor(remote->InitializeAsync(Config(server_.Url(QStringLiteral("/")).toString(),
                                                       "journals", prefix)))
                    .IsOk());
    return remote;
  }

  // gtest builds a new fixture object for each test, so the recorded requests start out empty.
  testing::LocalHttpServer server_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
};

// The tail is raw XML placed after the entries, where tests put the truncation flag and the token.
// Keys are inserted without escaping, so they must not contain "<" or "&".
QByteArray Page(const QStringList& keys, const QByteArray& tail) {
  QByteArray xml = "<?xml version=\"1.0\"?><ListBucketResult>";
  for (const QString& key : keys) xml += "<Contents><Key>" + key.toUtf8() + "</Key></Contents>";
  return xml + tail + "</ListBucketResult>";
}

TEST_F(S3RemoteHttpTest, ListingFollowsContinuationTokensInTheSignedQuery) {
  server_.SetHandler([](const testing::RecordedRequest& request) {
    // Answering by the query ends the listing: the first request has no token and gets a truncated
    // page, the second carries one and gets the last page.
    if (!request.Target.contains("continuation-token")) {
      return testing::CannedResponse::Text(
          Page({"home/a"},
               "<IsTruncated>true</IsTruncated>"
               "<NextContinuationToken>1/x+y=</NextContinuationToken>"));
    }
    return testing::CannedResponse::Text(Page({"home/b"}, "<IsTruncated>false</IsTruncated>"));
  });

  const Result<std::vector<SyncFileInfo>> listed = WaitFor(Remote()->ListFilesAsync("/"));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  ASSERT_EQ(listed.Value().size(), 2u);
  // The second page's "home/b" loses its prefix just like entries of the first.
  EXPECT_EQ(listed.Value()[1].RelativePath, QStringLiteral("b"));
  const std::vector<testing::RecordedRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The prefix is sent with a closing slash, so that keys under a name such as "home2" do not
  // match.
  EXPECT_EQ(requests[0].Target, "/journals?list-type=2&prefix=home%2F");
  // The token "1/x+y=" must be encoded in full, as a bare "+" or "=" could be read differently by
  // the server than it was signed. The parameters are sorted by name, which puts the token first,
  // as the canonical query of the signature requires.
  EXPECT_EQ(requests[1].Target,
            "/journals?continuation-token=1%2Fx%2By%3D&list-type=2&prefix=home%2F");
}

TEST_F(S3RemoteHttpTest, UnreadableOrIncompleteListingsFail) {
  // The 40 bytes kept of the second body end just after the "<" that opens its first entry. The
  // third body is readable but announces more without giving a token; returning "home/a" alone
  // would pass a part off as the whole listing.
  for (const QByteArray& body : {QByteArray("not xml at all"), Page({"home/a"}, "").left(40),
                                 Page({"home/a"}, "<IsTruncated>true</IsTruncated>")}) {
    server_.Respond(testing::CannedResponse::Text(body));
    const Result<std::vector<SyncFileInfo>> listed = WaitFor(Remote()->ListFilesAsync("/"));
    ASSERT_FALSE(listed.IsOk()) << body.toStdString();
    EXPECT_EQ(listed.Error().Code, ErrorCode::S3::ListFiles);
  }
}

TEST_F(S3RemoteHttpTest, BucketIsCreatedOnlyWhenTheProbeFails) {
  // head and put are the statuses the server gives to the probe and to the creation; requests is
  // how many calls must arrive.
  struct Case {
    int head;
    int put;
    int requests;
    std::optional<QString> error;
  };
  // With a 200 the probe settles it: one request, and the put status of 0 is never sent. With a
  // 404 a PUT follows, and its own status decides the result, so 403 ends as "Forbidden".
  for (const Case& c : std::vector<Case>{{200, 0, 1, std::nullopt},
                                         {404, 200, 2, std::nullopt},
                                         {404, 403, 2, "Failed to create bucket: Forbidden"}}) {
    // Each case has its own server, so that RequestCount starts at zero.
    testing::LocalHttpServer server;
    server.SetHandler([c](const testing::RecordedRequest& request) {
      return testing::CannedResponse::Text("", request.Method == "HEAD" ? c.head : c.put);
    });
    S3Remote remote(http_, Keys(QStringLiteral("k"), QStringLiteral("s")));
    ASSERT_TRUE(
        WaitFor(remote.InitializeAsync(Config(server.Url().toString(), "journals", QString())))
            .IsOk());
    const Result<> ensured = WaitFor(remote.EnsureRemoteExistsAsync());
    EXPECT_EQ(server.RequestCount(), c.requests);
    EXPECT_EQ(ensured.IsOk(), !c.error.has_value());
    if (c.error) {
      EXPECT_EQ(ensured.Error().Code, ErrorCode::S3::CreateBucket);
      EXPECT_EQ(ensured.Error().Message, *c.error);
    }
  }
}

// Against the real server.
class S3RemoteServerTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. If the server does not start, the pointer is
  // reset and the reason kept, so that SetUp can report it for each test.
  static void SetUpTestSuite() {
    data_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<testing::S3Server>();
    QString error;
    if (!server_->Start(data_->path(), &error)) {
      server_.reset();
      start_error_ = error;
    }
  }
  static void TearDownTestSuite() {
    // The server goes first, because it was started on the directory that the next line deletes.
    server_.reset();
    data_.reset();
  }
  // A fatal failure here keeps gtest from running the test body, so no test dereferences a null
  // server_.
  void SetUp() override { ASSERT_TRUE(server_) << start_error_.toStdString(); }

  // A remote on a new bucket, created.
  std::shared_ptr<S3Remote> NewBucketRemote(const QString& prefix,
                                            const QString& secret = testing::S3Server::kSecretKey) {
    // Each call takes the next name (bucket-1, bucket-2, ...), which keeps tests on the shared
    // server apart. Only the name is set here; the bucket comes into being with
    // EnsureRemoteExistsAsync.
    static std::atomic<int> buckets{0};
    auto remote = std::make_shared<S3Remote>(http_, Keys(testing::S3Server::kAccessKey, secret));
    const Result<> initialized = WaitFor(remote->InitializeAsync(
        Config(server_->Endpoint(), QStringLiteral("bucket-%1").arg(++buckets), prefix,
               testing::S3Server::kRegion)));
    EXPECT_TRUE(initialized.IsOk());
    return remote;
  }

  // Static because SetUpTestSuite is static and gtest makes a new fixture object per test; these
  // must outlast each of them.
  static inline std::unique_ptr<QTemporaryDir> data_;
  static inline std::unique_ptr<testing::S3Server> server_;
  static inline QString start_error_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
};

TEST_F(S3RemoteServerTest, FilesWithSpacesAndAccentsTravelAndAreDeleted) {
  auto remote = NewBucketRemote(QStringLiteral("/home/alex/"));
  // The bucket does not exist yet, so the connection test has to fail before the creation and
  // succeed after it.
  EXPECT_FALSE(WaitFor(remote->TestConnectionAsync()).IsOk());
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  ASSERT_TRUE(WaitFor(remote->TestConnectionAsync()).IsOk());
  const QString path = QStringLiteral("caf\u00e9 notes/a b.journal");
  const QByteArray bytes = "2024-01-01 Caf\xC3\xA9\n    Expenses:Food    $3.00\n";

  ASSERT_TRUE(WaitFor(remote->UploadAsync(path, Bytes(bytes))).IsOk());
  const Result<std::vector<SyncFileInfo>> listed = WaitFor(remote->ListFilesAsync("/"));
  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  ASSERT_EQ(listed.Value().size(), 1u);
  // The path returns exactly as given, after being encoded in the URL, put under "home/alex/" and
  // read back from the listing's XML.
  EXPECT_EQ(listed.Value()[0].RelativePath, path);
  // Sizes count bytes, not characters: the accented letter takes two, so these 43 characters make
  // 44 bytes.
  EXPECT_EQ(listed.Value()[0].Size, bytes.size());
  EXPECT_TRUE(listed.Value()[0].Checksum.has_value());
  Result<std::shared_ptr<QIODevice>> downloaded = WaitFor(remote->DownloadAsync(path));
  ASSERT_TRUE(downloaded.IsOk()) << downloaded.Error().Message.toStdString();
  EXPECT_EQ(downloaded.Value()->readAll(), bytes);

  ASSERT_TRUE(WaitFor(remote->DeleteAsync(path)).IsOk());
  EXPECT_TRUE(WaitFor(remote->DeleteAsync(path)).IsOk());  // already gone: still a success
  // Unlike the second delete, a download of a missing object is an error.
  const Result<std::shared_ptr<QIODevice>> missing = WaitFor(remote->DownloadAsync(path));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::S3::Download);
  EXPECT_EQ(missing.Error().Message, QStringLiteral("Failed: NotFound"));
  // An empty list shows that the signatures were accepted for the paths with spaces and accents as
  // well.
  EXPECT_EQ(server_->TakeRefusals(), QString());
}

TEST_F(S3RemoteServerTest, MissingBucketsAndWrongSecretsAreReportedByStatus) {
  // The bucket is left uncreated on purpose until the first check is done.
  auto remote = NewBucketRemote(QString());
  const Result<> tested = WaitFor(remote->TestConnectionAsync());
  ASSERT_FALSE(tested.IsOk());
  EXPECT_EQ(tested.Error().Code, ErrorCode::S3::TestFailed);
  EXPECT_EQ(tested.Error().Message, QStringLiteral("Connection test failed: NotFound"));

  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  // This remote has a bucket name of its own that is not created, yet the upload must end as
  // Forbidden and not NotFound: the signature is judged before the bucket is looked up.
  auto wrong = NewBucketRemote(QString(), QStringLiteral("not-the-secret"));
  const Result<> uploaded = WaitFor(wrong->UploadAsync(QStringLiteral("a.journal"), Bytes("x")));
  ASSERT_FALSE(uploaded.IsOk());
  EXPECT_EQ(uploaded.Error().Code, ErrorCode::S3::Upload);
  EXPECT_EQ(uploaded.Error().Message, QStringLiteral("Failed: Forbidden"));
  // The refusal must also be taken off the shared server, since other tests of this suite expect
  // TakeRefusals to be empty.
  EXPECT_THAT(server_->TakeRefusals().toStdString(), ::testing::HasSubstr("signature mismatch"));
}

TEST_F(S3RemoteServerTest, ListingReadsEveryPageAndKeepsToItsPrefix) {
  auto remote = NewBucketRemote(QStringLiteral("home"));
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  // 1,001 keys: one more than a page.
  std::vector<QString> paths;
  // Padding to four digits makes the order by text equal the order by number: unpadded,
  // "objects/999" would sort after "objects/1000", and the checks of the first and last entry
  // would fail.
  for (int i = 0; i < 1001; ++i)
    paths.push_back(QStringLiteral("objects/%1").arg(i, 4, 10, QChar('0')));
  // The path is a parameter by value, so the coroutine's frame owns it across the co_await; a
  // reference could outlive its string. The captured shared pointer keeps the remote alive.
  std::function<QCoro::Task<Result<>>(QString)> upload =
      [remote](QString path) -> QCoro::Task<Result<>> {
    co_return co_await remote->UploadAsync(path, Bytes(path.toUtf8()));
  };
  // Uploads run in parallel and may finish in any order; the order checked below comes from the
  // server's listing.
  const Result<int> uploaded =
      WaitFor(SyncService::ForEachInParallelAsync<QString>(paths, std::move(upload), {}, {}));
  ASSERT_TRUE(uploaded.IsOk()) << uploaded.Error().Message.toStdString();
  // A neighbouring prefix of the same bucket.
  auto neighbour = std::make_shared<S3Remote>(
      http_, Keys(testing::S3Server::kAccessKey, testing::S3Server::kSecretKey));
  // "home2" begins with "home" but is a different folder. If the listing asked for "home" without
  // the slash, "home2/x" would match and make 1002 entries.
  S3SyncConfig config = Config(server_->Endpoint(), remote->Bucket(), QStringLiteral("home2"),
                               testing::S3Server::kRegion);
  ASSERT_TRUE(WaitFor(neighbour->InitializeAsync(config)).IsOk());
  ASSERT_TRUE(WaitFor(neighbour->UploadAsync(QStringLiteral("x"), Bytes("x"))).IsOk());

  const Result<std::vector<SyncFileInfo>> listed = WaitFor(remote->ListFilesAsync("/"));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  // One page of 1000 and a second of 1: stopping after the first page would give 1000.
  ASSERT_EQ(listed.Value().size(), 1001u);
  EXPECT_EQ(listed.Value().front().RelativePath, QStringLiteral("objects/0000"));
  EXPECT_EQ(listed.Value().back().RelativePath, QStringLiteral("objects/1000"));
  // The request for the second page carries a token in its signed query, so this covers that
  // signature too.
  EXPECT_EQ(server_->TakeRefusals(), QString());
}

}  // namespace s3_remote_test
}  // namespace quintavel
