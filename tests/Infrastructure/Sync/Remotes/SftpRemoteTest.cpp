// The SFTP remote: its paths, and its operations against a real OpenSSH server (sshd on a
// loopback port with its own host key), host-key checks included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>

#include "Common/Tasks.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/Remotes/SshServer.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace sftp_remote_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::WaitFor;

// The id is part of the secret's name: Password() stores its text under
// "sync_sftp_c0ffee_sftp_password".
constexpr char kId[] = "sftp_c0ffee";

// A store with just the remote's own entry, so the shared "sync_sftp_password" plays no part in
// the tests that use it.
std::shared_ptr<testing::MemoryCredentialStore> Password(const QString& password) {
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  secrets->secrets.insert(QStringLiteral("sync_%1_sftp_password").arg(kId), password);
  return secrets;
}

// The buffer keeps its own bytes and is already open at position 0, so the upload can read it
// after the caller's array is gone.
std::shared_ptr<QIODevice> Bytes(const QByteArray& bytes) {
  auto buffer = std::make_shared<QBuffer>();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

// An initialized remote for the path tests. No server answers at files.example, so initialization
// has to succeed without connecting. The port is left unset, which lets the test see the default.
std::unique_ptr<SftpRemote> Bound(const QString& path) {
  auto remote = std::make_unique<SftpRemote>(Password("pw"));
  const SyncConfig config =
      SftpSyncConfig{.Id = kId, .Host = {"files.example"}, .Path = {path}, .Username = {"u"}};
  EXPECT_TRUE(WaitFor(remote->InitializeAsync(config)).IsOk());
  return remote;
}

TEST(SftpPathsTest, RelativeAndServerPathsMapBothWays) {
  auto remote = Bound(QStringLiteral("/srv/journal/"));
  // The slash at the end of the configured path is dropped; otherwise joining "main.journal" would
  // give two slashes in a row.
  EXPECT_EQ(remote->BasePath(), QStringLiteral("/srv/journal"));
  EXPECT_EQ(remote->Port(), 22);
  // Leading slashes make no difference, whether none, one or two: a relative path stays below the
  // base folder and is not taken as a path from the server's root.
  for (const char* relative : {"main.journal", "/main.journal", "//main.journal"}) {
    EXPECT_EQ(remote->GetFullPath(QString::fromLatin1(relative)),
              QStringLiteral("/srv/journal/main.journal"));
  }
  // An empty path and "/" both mean the base folder itself, without a slash at its end.
  EXPECT_EQ(remote->GetFullPath(QString()), QStringLiteral("/srv/journal"));
  EXPECT_EQ(remote->GetFullPath(QStringLiteral("/")), QStringLiteral("/srv/journal"));

  // Below the base folder, the base and the slash after it are cut off, so
  // "/srv/journal/.git/HEAD" gives ".git/HEAD". The base folder itself and a path elsewhere, such
  // as "/other/x", come back unchanged.
  const std::pair<const char*, const char*> relatives[] = {{"/srv/journal/.git/HEAD", ".git/HEAD"},
                                                           {"/srv/journal", "/srv/journal"},
                                                           {"/other/x", "/other/x"},
                                                           {"/srv/journal2/x", "2/x"}};
  for (const auto& [server, relative] : relatives) {
    EXPECT_EQ(remote->GetRelativePath(QString::fromLatin1(server)), QString::fromLatin1(relative))
        << server;
  }
  // A file directly below the root and a bare name both have "/" as their parent, so the answer is
  // never empty for these inputs.
  const std::pair<const char*, const char*> parents[] = {
      {"/srv/journal/main.journal", "/srv/journal"}, {"/main.journal", "/"}, {"main.journal", "/"}};
  for (const auto& [path, parent] : parents) {
    EXPECT_EQ(SftpRemote::GetParentPath(QString::fromLatin1(path)), QString::fromLatin1(parent));
  }

  // The server's root: "/" and nothing configured.
  for (const char* root : {"/", ""}) {
    // Here the base ends in a slash by nature, so joining must not add another: "a/b" becomes
    // "/a/b", and the way back removes just that one slash.
    auto at_root = Bound(QString::fromLatin1(root));
    EXPECT_EQ(at_root->GetFullPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(at_root->GetFullPath(QStringLiteral("a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(at_root->GetRelativePath(QStringLiteral("/a/b")), QStringLiteral("a/b"));
  }
}

TEST(SftpPasswordTest, ThePasswordComesFromTheRemotesKeyElseTheSharedOneAndMustNotBeEmpty) {
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  SftpRemote remote(secrets);
  const SyncConfig config = SftpSyncConfig{.Id = kId, .Host = {"h"}, .Path = {"/p"}};

  // With neither entry in the store, the lack of a password shows up at initialization and not
  // later, at the first connection.
  Result<> initialized = WaitFor(remote.InitializeAsync(config));
  ASSERT_FALSE(initialized.IsOk());
  EXPECT_EQ(initialized.Error().Code, ErrorCode::Sftp::NoPassword);
  EXPECT_EQ(initialized.Error().Message, QStringLiteral("SFTP password is required"));

  // The shared entry alone is enough; the same remote can be initialized again after its first
  // failure.
  secrets->secrets.insert(QStringLiteral("sync_sftp_password"), QStringLiteral("shared"));
  EXPECT_TRUE(WaitFor(remote.InitializeAsync(config)).IsOk());

  // An empty per-remote entry is an entry: no fallback, and empty is refused.
  secrets->secrets.insert(QStringLiteral("sync_%1_sftp_password").arg(kId), QString());
  EXPECT_EQ(WaitFor(remote.InitializeAsync(config)).Error().Code, ErrorCode::Sftp::NoPassword);
}

// Reads slowly and counts how many of its kind are being read at the same moment.
class WatchedContent final : public QIODevice {
 public:
  // Both counters belong to the test and are shared by its devices, so they must outlive every
  // device that points to them.
  WatchedContent(QByteArray bytes, std::atomic<int>* reading, std::atomic<int>* most)
      : bytes_(std::move(bytes)), reading_(reading), most_(most) {
    open(QIODevice::ReadOnly);
  }

 protected:
  qint64 readData(char* data, qint64 max) override {
    // The number of devices inside readData at this moment, this one included.
    const int now = ++*reading_;
    int seen = most_->load();
    // Raises the maximum to `now` unless it is already as high. A failed exchange loads the
    // current value into `seen`, so the loop needs no body: with now 2 and seen 1 it stores 2, but
    // if another thread has stored 3 meanwhile, seen becomes 3 and the loop ends.
    while (now > seen && !most_->compare_exchange_weak(seen, now)) {
    }
    // The pause holds the device in the counted section, so transfers that ran side by side would
    // almost surely overlap here and push the maximum above 1.
    QThread::msleep(20);
    // The last piece is shorter than what was asked for: of 70,000 bytes with 65,536 already read,
    // 4,464 remain. After that the count is 0.
    const qint64 count = std::min<qint64>(max, bytes_.size() - offset_);
    std::memcpy(data, bytes_.constData() + offset_, static_cast<size_t>(count));
    offset_ += count;
    --*reading_;
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 offset_ = 0;
  std::atomic<int>* reading_;
  std::atomic<int>* most_;
};

// One server serves the whole suite, because making keys and starting sshd is slow. Tests are kept
// apart by their own base folder, known-hosts file and starting point in the log. A suite derived
// from this class starts a server of its own, since the previous suite's teardown has released the
// shared one.
class SftpServerTest : public testing::TempDirTest {
 protected:
  // Only records what went wrong; SetUp() turns it into a result for each test. A missing program
  // skips the tests, while a server that is installed but does not start makes them fail.
  static void SetUpTestSuite() {
    const QString missing = testing::SshServer::MissingProgram();
    if (!missing.isEmpty()) {
      skip_reason_ = missing + QStringLiteral(" is not installed (scripts/bootstrap installs it)");
      return;
    }
    auto server = std::make_unique<testing::SshServer>();
    QString error;
    if (!server->Start(&error)) {
      start_error_ = error;
      return;
    }
    // Handed over only after a successful start, so a null server_ tells SetUp() that starting
    // failed.
    server_ = std::move(server);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    if (!skip_reason_.isEmpty()) GTEST_SKIP() << skip_reason_.toStdString();
    ASSERT_TRUE(server_) << start_error_.toStdString();
    // The counter lives as long as the process, so folders are named t1, t2 and so on without
    // repeats. The folder is only named here, not made; several tests rely on it being absent at
    // first.
    static std::atomic<int> count{0};
    base_ = server_->Folder(QStringLiteral("t%1").arg(++count));
    known_hosts_ = Path(QStringLiteral("known_hosts"));
    // Needs known_hosts_ to be set, as it writes to that path. By default a test trusts the
    // server's real key; tests of refused keys overwrite the file afterwards.
    TrustServer(server_->KnownHostsLine());
    // Taken last: Log() first waits briefly for late lines, so what an earlier test caused falls
    // before this mark and is not counted by NewLog().
    log_start_ = server_->Log().size();
  }

  // Replaces the whole file, so exactly one entry is known afterwards. An empty line leaves no
  // entry at all, which makes the server's key an unknown one.
  void TrustServer(const QByteArray& line) {
    QFile file(known_hosts_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line + '\n');
  }

  // Signs in with the test's key unless `with_password`, which sends the password.
  std::unique_ptr<SftpRemote> Remote(const QString& base, bool with_password = false) {
    // Stays empty for a password sign-in, so the remote gets no identity file from here.
    SftpRemote::ClientFactory factory;
    if (!with_password) {
      // The key's path is captured by value, so the factory can be called later without reaching
      // back into the fixture. It changes nothing but the identity file; the other settings are
      // the remote's own.
      factory = [key = server_->ClientKeyFile()](SftpClient::Settings settings) {
        settings.IdentityFile = key;
        return std::make_unique<SftpClient>(std::move(settings));
      };
    }
    // Not the account's password. Tests that send it expect the sign-in to fail and look at how
    // far the attempt got.
    auto remote = std::make_unique<SftpRemote>(Password(QStringLiteral("not-the-password-5x")),
                                               SftpRemote::HostKeyFiles{known_hosts_, QString()},
                                               std::move(factory));
    const SyncConfig config = SftpSyncConfig{.Id = kId,
                                             .Host = {"127.0.0.1"},
                                             .Port = {server_->Port()},
                                             .Path = {base},
                                             .Username = {server_->User()}};
    EXPECT_TRUE(WaitFor(remote->InitializeAsync(config)).IsOk());
    return remote;
  }
  std::unique_ptr<SftpRemote> Remote() { return Remote(base_); }

  // What the server logged since the test began.
  QString NewLog() { return server_->Log().mid(log_start_); }

  // The server's files lie on this machine, so they are read directly and not through the remote
  // under test. The marker text tells a missing file from an empty one.
  static QByteArray ReadServerFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  static inline std::unique_ptr<testing::SshServer> server_;
  static inline QString skip_reason_;
  static inline QString start_error_;
  QString base_;
  QString known_hosts_;
  // A position in the server's whole log, counted in characters; NewLog() answers what follows it.
  qsizetype log_start_ = 0;
};

TEST_F(SftpServerTest, AnUploadBelowAMissingBaseFolderCreatesEveryLevel) {
  // Five folders are missing at this point: the test's own, "journals", "home", "years" and
  // "2024".
  const QString base = base_ + QStringLiteral("/journals/home");
  // The added slash must not change where the file ends up; the check below reads it from the path
  // without one.
  auto remote = Remote(base + u'/');

  const Result<> uploaded =
      WaitFor(remote->UploadAsync(QStringLiteral("years/2024/main.journal"), Bytes("journal\n")));

  ASSERT_TRUE(uploaded.IsOk()) << uploaded.Error().Message.toStdString();
  EXPECT_EQ(ReadServerFile(base + QStringLiteral("/years/2024/main.journal")), "journal\n");
}

TEST_F(SftpServerTest, AnOverwriteWithShorterContentLeavesOnlyTheNewContent) {
  auto remote = Remote();
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("main.journal"),
                                          Bytes("a much longer first version\n")))
                  .IsOk());
  ASSERT_TRUE(
      WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Bytes("short\n"))).IsOk());

  // The first version has 28 bytes and the second 6. Writing over the old file without cutting it
  // would leave 22 old bytes behind the new text.
  EXPECT_EQ(ReadServerFile(base_ + QStringLiteral("/main.journal")), "short\n");
  Result<std::shared_ptr<QIODevice>> read =
      WaitFor(remote->DownloadAsync(QStringLiteral("main.journal")));
  ASSERT_TRUE(read.IsOk());
  EXPECT_EQ(read.Value()->readAll(), "short\n");
}

TEST_F(SftpServerTest, ListingGivesNestedFilesBelowTheBaseFolderAndNothingForAMissingOne) {
  auto remote = Remote();
  // The base folder does not exist yet. That counts as an empty listing and not as an error, so a
  // first sync can start from it.
  EXPECT_THAT(WaitFor(remote->ListFilesAsync(QStringLiteral("/"))).Value(), IsEmpty());
  for (const char* path : {"main.journal", "includes/2024.journal", ".git/objects/ab/cdef"}) {
    ASSERT_TRUE(WaitFor(remote->UploadAsync(QString::fromLatin1(path), Bytes("12345"))).IsOk());
  }

  const Result<std::vector<SyncFileInfo>> listed =
      WaitFor(remote->ListFilesAsync(QStringLiteral("/")));

  ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
  QStringList paths;
  for (const SyncFileInfo& file : listed.Value()) {
    paths.append(file.RelativePath);
    EXPECT_EQ(file.Size, 5);
    // A listing carries no checksum, so callers must be ready to compare files without one.
    EXPECT_FALSE(file.Checksum.has_value());
    // Five minutes allow for a slow run, yet a time shifted by a whole hour, as from a mixed-up
    // time zone, would fail.
    EXPECT_LT(std::abs(file.LastModified.ToQDateTime().secsTo(QDateTime::currentDateTime())), 300);
  }
  // The order of a listing is not part of what is tested. After sorting, ".git" comes first
  // because a dot sorts before letters.
  paths.sort();
  EXPECT_THAT(paths,
              ElementsAre(QStringLiteral(".git/objects/ab/cdef"),
                          QStringLiteral("includes/2024.journal"), QStringLiteral("main.journal")));
}

TEST_F(SftpServerTest, DeletingRemovesTheFileAndAMissingFileIsNoFailure) {
  auto remote = Remote();
  ASSERT_TRUE(WaitFor(remote->UploadAsync(QStringLiteral("old.journal"), Bytes("x"))).IsOk());

  EXPECT_TRUE(WaitFor(remote->DeleteAsync(QStringLiteral("old.journal"))).IsOk());
  EXPECT_FALSE(QFile::exists(base_ + QStringLiteral("/old.journal")));
  // The file is already gone, and the goal of deleting is met, so repeating a delete succeeds. A
  // download of the same path does fail, as there is nothing to give back.
  EXPECT_TRUE(WaitFor(remote->DeleteAsync(QStringLiteral("old.journal"))).IsOk());
  const Result<std::shared_ptr<QIODevice>> missing =
      WaitFor(remote->DownloadAsync(QStringLiteral("old.journal")));
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Error().Code, ErrorCode::Sftp::Download);
  EXPECT_THAT(missing.Error().Message.toStdString(), HasSubstr("No such file"));
}

TEST_F(SftpServerTest, EightConcurrentTransfersRunOneAtATimeOnOneConnection) {
  auto remote = Remote();
  // Opens the connection first, so the eight uploads meet one that is already there.
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  std::atomic<int> reading{0};
  std::atomic<int> most{0};
  std::vector<QCoro::Task<Result<>>> uploads;
  for (int i = 0; i < 8; ++i) {
    // Each file is filled with its own letter, from a to h, so content that got mixed between
    // transfers would show in the comparison below.
    auto content =
        std::make_shared<WatchedContent>(QByteArray(70'000, char('a' + i)), &reading, &most);
    // A QCoro task starts running when it is called, so all eight are under way before the first
    // is waited for.
    uploads.push_back(remote->UploadAsync(QStringLiteral("objects/%1").arg(i), content));
  }
  for (QCoro::Task<Result<>>& upload : uploads) {
    const Result<> done = WaitFor(std::move(upload));
    EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
  }

  // 1 means that no two contents were read at the same time; 0 would mean that the watched devices
  // were never read.
  EXPECT_EQ(most.load(), 1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadServerFile(base_ + QStringLiteral("/objects/%1").arg(i)),
              QByteArray(70'000, char('a' + i)));
  }
  // sshd logs this line once for each sign-in with a key, so one line covers the first call and
  // all eight uploads.
  EXPECT_EQ(NewLog().count(QStringLiteral("Accepted publickey")), 1);
}

TEST_F(SftpServerTest, ADroppedConnectionIsOpenedAgainByTheNextOperation) {
  auto remote = Remote();
  ASSERT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
  // Ends the server's sessions but not its listener, so a new connection can still be made.
  server_->DropConnections();

  const Result<> uploaded =
      WaitFor(remote->UploadAsync(QStringLiteral("main.journal"), Bytes("x")));

  ASSERT_TRUE(uploaded.IsOk()) << uploaded.Error().Message.toStdString();
  // One sign-in came from the first call and one from the upload, which opened the connection
  // again without showing the caller an error.
  EXPECT_EQ(NewLog().count(QStringLiteral("Accepted publickey")), 2);
}

TEST_F(SftpServerTest, AnUnknownHostKeyIsRefusedBeforeThePasswordAndCanThenBeTrusted) {
  // Empties the known-hosts file, so the server's key is unknown and not changed.
  TrustServer(QByteArray());
  auto remote = Remote(base_, /*with_password=*/true);

  const Result<> tested = WaitFor(remote->TestConnectionAsync());

  ASSERT_FALSE(tested.IsOk());
  EXPECT_EQ(tested.Error().Code, ErrorCode::Sftp::TestFailed);
  const QString fingerprint = server_->HostKeyFingerprint();
  ASSERT_TRUE(fingerprint.startsWith(QStringLiteral("SHA256:")));
  // The message itself has to carry the fingerprint, so a person can compare it before trusting
  // the key.
  EXPECT_THAT(tested.Error().Message.toStdString(), HasSubstr(fingerprint.toStdString()));
  const std::optional<SftpHostKey> key = remote->LastRefusedHostKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->Fingerprint, fingerprint);
  EXPECT_FALSE(key->Changed);
  const QString log = NewLog();
  // Shows that the server was reached and its log was read. Without this, the missing word
  // "password" in the next check would prove nothing.
  EXPECT_THAT(log.toStdString(), HasSubstr("Connection from 127.0.0.1"));
  EXPECT_THAT(log.toStdString(), Not(HasSubstr("password")));
  // A refused key stops the work before anything is written on the server.
  EXPECT_FALSE(QDir(base_).exists());

  // The user confirmed the fingerprint: from now on the key is trusted.
  ASSERT_TRUE(remote->TrustHostKey(*key).IsOk());
  // A new remote has to find the key, so trust must outlast the remote that recorded it. This one
  // signs in with the test's key, as the stored password would fail.
  const Result<> trusted = WaitFor(Remote()->TestConnectionAsync());
  EXPECT_TRUE(trusted.IsOk()) << trusted.Error().Message.toStdString();
  // A successful connection test has created the base folder, which was absent after the refusal.
  EXPECT_TRUE(QDir(base_).exists());
}

TEST_F(SftpServerTest, AChangedHostKeyIsAlwaysRefusedBeforeThePassword) {
  // The entry has the right address and port but the key of another pair, which is how a replaced
  // host key looks to a client.
  TrustServer(server_->OtherKeyKnownHostsLine());
  auto remote = Remote(base_, /*with_password=*/true);

  const Result<> tested = WaitFor(remote->TestConnectionAsync());

  ASSERT_FALSE(tested.IsOk());
  EXPECT_THAT(tested.Error().Message.toStdString(), HasSubstr("has changed"));
  ASSERT_TRUE(remote->LastRefusedHostKey().has_value());
  EXPECT_TRUE(remote->LastRefusedHostKey()->Changed);
  // Unlike an unknown key, a changed one cannot be accepted through the remote, even with the very
  // key it has just refused.
  EXPECT_FALSE(remote->TrustHostKey(*remote->LastRefusedHostKey()).IsOk());
  EXPECT_THAT(NewLog().toStdString(), Not(HasSubstr("password")));
  // The key-checking remote signing in with a key is refused the same way.
  EXPECT_FALSE(WaitFor(Remote()->TestConnectionAsync()).IsOk());
}

TEST_F(SftpServerTest, WithATrustedKeyThePasswordIsSentAndTheServerLogsIt) {
  // The other side of the two tests above: the log shows a password attempt when there is one.
  auto remote = Remote(base_, /*with_password=*/true);

  const Result<> tested = WaitFor(remote->TestConnectionAsync());

  ASSERT_FALSE(tested.IsOk());
  // The host key passed, so the failure now comes from the sign-in, where the stored password is
  // the wrong one.
  EXPECT_THAT(tested.Error().Message.toStdString(), HasSubstr("Authentication"));
  EXPECT_THAT(NewLog().toStdString(), HasSubstr("Failed password"));
}

// The sync engine's side of a refused key: what a screen offers, and what it may trust.
class SftpHostKeyThroughTheEngineTest : public SftpServerTest {
 protected:
  // Makes SFTP remotes that check keys against the test's known-hosts file and sign in with the
  // test's key once the server's key is trusted.
  class Factory final : public ISyncRemoteFactory {
   public:
    Factory(QString known_hosts, QString key) : known_hosts_(known_hosts), key_(key) {}
    // Each call gives a new remote, so nothing remembered by an earlier one carries over; the
    // known-hosts file is what they share.
    std::shared_ptr<ISyncRemote> Create(const SyncConfig&) override {
      SftpRemote::ClientFactory factory = [key = key_](SftpClient::Settings settings) {
        settings.IdentityFile = key;
        return std::make_unique<SftpClient>(std::move(settings));
      };
      return std::make_shared<SftpRemote>(Password(QStringLiteral("pw")),
                                          SftpRemote::HostKeyFiles{known_hosts_, QString()},
                                          std::move(factory));
    }

   private:
    QString known_hosts_;
    QString key_;
  };

  // The three null arguments are enough here, because these tests only check connections and trust
  // keys and do not run a sync.
  std::shared_ptr<SyncService> Engine() {
    return std::make_shared<SyncService>(
        Password(QStringLiteral("pw")), nullptr, nullptr, nullptr,
        std::make_shared<Factory>(known_hosts_, server_->ClientKeyFile()),
        std::make_shared<ConflictAnalysisService>());
  }
  // Built anew for each call, so the engine has to recognize the remote by the values in its
  // config and not by the object.
  SyncConfig Config() const {
    return SftpSyncConfig{.Id = kId,
                          .Host = {"127.0.0.1"},
                          .Port = {server_->Port()},
                          .Path = {base_},
                          .Username = {server_->User()}};
  }
};

TEST_F(SftpHostKeyThroughTheEngineTest, AnUnknownKeyIsOfferedAndOnlyThatKeyCanBeTrusted) {
  TrustServer(QByteArray());
  const std::shared_ptr<SyncService> engine = Engine();

  const Result<> refused = WaitFor(engine->TestConnectionAsync(Config()));

  ASSERT_FALSE(refused.IsOk());
  // An unknown key and a changed key have separate codes, so a caller can offer to trust the first
  // and not the second.
  EXPECT_EQ(refused.Error().Code, UntrustedHostKey::UnknownKeyCode());
  const std::optional<UntrustedHostKey> offered = engine->UntrustedHostKeyFor(Config());
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(offered->Fingerprint, server_->HostKeyFingerprint());
  // Trust is tied to the fingerprint that was shown. Another one is refused, and the failing
  // connection test after it shows that nothing was stored.
  EXPECT_FALSE(WaitFor(engine->TrustHostKeyAsync(Config(), QStringLiteral("SHA256:other"))).IsOk());
  EXPECT_FALSE(WaitFor(engine->TestConnectionAsync(Config())).IsOk());

  const Result<> trusted = WaitFor(engine->TrustHostKeyAsync(Config(), offered->Fingerprint));
  ASSERT_TRUE(trusted.IsOk()) << trusted.Error().Message.toStdString();

  const Result<> connected = WaitFor(engine->TestConnectionAsync(Config()));
  EXPECT_TRUE(connected.IsOk()) << connected.Error().Message.toStdString();
  // Once the key is trusted and the connection works, the offer is withdrawn.
  EXPECT_FALSE(engine->UntrustedHostKeyFor(Config()).has_value());
}

TEST_F(SftpHostKeyThroughTheEngineTest, AChangedKeyIsNeverOffered) {
  TrustServer(server_->OtherKeyKnownHostsLine());
  const std::shared_ptr<SyncService> engine = Engine();

  const Result<> refused = WaitFor(engine->TestConnectionAsync(Config()));

  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(refused.Error().Code, UntrustedHostKey::ChangedKeyCode());
  // Nothing is offered for a changed key, so there is no fingerprint to confirm.
  EXPECT_FALSE(engine->UntrustedHostKeyFor(Config()).has_value());
  // Even the fingerprint the server really has is refused, so a caller that got it elsewhere
  // cannot go around the missing offer.
  EXPECT_FALSE(WaitFor(engine->TrustHostKeyAsync(Config(), server_->HostKeyFingerprint())).IsOk());
  EXPECT_FALSE(WaitFor(engine->TestConnectionAsync(Config())).IsOk());
}

}  // namespace sftp_remote_test
}  // namespace quintavel
