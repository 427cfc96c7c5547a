// Sync runs and clones through file stores: a local folder, then a real S3 server (s3rver behind
// a signature-checking proxy), a fake Dropbox, real WebDAV servers (Apache with mod_dav, rclone)
// and a real SSH server (sshd) over SFTP. Each client has its own git service, configuration and
// sync engine, as two machines would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <memory>

#include "Application/ConfigService.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Sync/DesktopFileStoreSyncStrategy.h"
#include "Infrastructure/Sync/FileStoreTestDoubles.h"
#include "Infrastructure/Sync/Remotes/DropboxRemote.h"
#include "Infrastructure/Sync/Remotes/DropboxServer.h"
#include "Infrastructure/Sync/Remotes/S3Remote.h"
#include "Infrastructure/Sync/Remotes/S3Server.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/Remotes/SshServer.h"
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"
#include "Infrastructure/Sync/Remotes/WebDavServer.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace file_store_sync_test {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::WaitFor;

// Configurations and stored logins are tied together by this id: SetUp puts it into config_ and
// into the names of the secrets, so both have to use the same value for a remote to find its
// login.
constexpr char kRemoteId[] = "store_a1b2c3";

// The two records share neither date, payee nor amount, so a test can edit one with a plain text
// replacement and leave the other byte for byte as it was.
const QByteArray kBakery = "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n";
const QByteArray kBooks = "2024-01-02 Books\n    Expenses:Books    $20.00\n    Assets:Checking\n";

// Each record already ends in a newline, so the extra one leaves a blank line between them. The
// order counts: Journal(kBooks, kBakery) holds the same records as Journal(kBakery, kBooks) but
// differs in bytes, which the tests use as a change to commit.
QByteArray Journal(const QByteArray& first, const QByteArray& second) {
  return first + '\n' + second;
}

// The test parameter. SetUp picks the configuration by it and NewStoreRemote the remote; a value
// that neither of them handles ends up as the plain folder store, so a new kind needs a branch in
// both and a name in the instantiation below.
enum class StoreKind { Folder, S3, Dropbox, WebDavApache, WebDavRclone, Sftp };

// Passes every call on, except a listing that can be made to fail.
class ListingFailsFileSystem final : public IFileSystem {
 public:
  explicit ListingFailsFileSystem(std::shared_ptr<IFileSystem> inner) : inner_(std::move(inner)) {}
  // Looked at on each listing, so a test can let a first sync succeed and turn the failure on
  // afterwards.
  bool fail_listing = false;

  // The parameters are taken by value, as in the other methods here, so that they live in the
  // coroutine's frame and stay valid when the inner call suspends.
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(QString p,
                                                                CancellationToken c) override {
    co_return co_await inner_->OpenReadAsync(p, c);
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(QString p,
                                                                 CancellationToken c) override {
    co_return co_await inner_->OpenWriteAsync(p, c);
  }
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString p, CancellationToken c) override {
    co_return co_await inner_->ReadAllTextAsync(p, c);
  }
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString p, QString t, CancellationToken c) override {
    co_return co_await inner_->WriteAllTextAsync(p, t, c);
  }
  QCoro::Task<Result<Unit>> AppendTextAsync(QString p, QString t, CancellationToken c) override {
    co_return co_await inner_->AppendTextAsync(p, t, c);
  }
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString p, qint64 o, QString t,
                                           CancellationToken c) override {
    co_return co_await inner_->SeekWriteAsync(p, o, t, c);
  }
  QCoro::Task<Result<bool>> FileExistsAsync(QString p, CancellationToken c) override {
    co_return co_await inner_->FileExistsAsync(p, c);
  }
  QCoro::Task<Result<bool>> FolderExistsAsync(QString p, CancellationToken c) override {
    co_return co_await inner_->FolderExistsAsync(p, c);
  }
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString p, CancellationToken c) override {
    co_return co_await inner_->CreateFolderAsync(p, c);
  }
  QCoro::Task<Result<Unit>> DeleteAsync(QString p, CancellationToken c) override {
    co_return co_await inner_->DeleteAsync(p, c);
  }
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString f, QString pattern,
                                                  CancellationToken c) override {
    // Gives an error instead of an empty list, since the two mean different things to a sync.
    // ListDirectoryAsync is not affected by the flag.
    if (fail_listing)
      co_return Error{ErrorCode::FileSystem::ListFiles, QStringLiteral("I/O error")};
    co_return co_await inner_->ListFilesAsync(f, pattern, c);
  }
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString f, CancellationToken c) override {
    co_return co_await inner_->ListDirectoryAsync(f, c);
  }
  QCoro::Task<QString> SaveFileToDeviceAsync(QString n, QString t) override {
    co_return co_await inner_->SaveFileToDeviceAsync(n, t);
  }

 private:
  std::shared_ptr<IFileSystem> inner_;
};

// One machine: its journal folder and the services a run uses there.
struct Client {
  QString folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<testing::StubSettingsService> settings =
      std::make_shared<testing::StubSettingsService>();
  // Empty until MakeClient fills it, like the configuration repository, the factory and the sync
  // service below; a Client made by hand cannot run a sync.
  std::shared_ptr<GitService> git;
  // The configuration repository and the sync service get this same object, so fail_listing acts
  // on both.
  std::shared_ptr<ListingFailsFileSystem> files =
      std::make_shared<ListingFailsFileSystem>(std::make_shared<DesktopFileSystem>());
  std::shared_ptr<SyncConfigRepo> config_repo;
  // The tests' handle on the remotes of a run: `configure` alters each remote as it is made, and
  // `last` is the newest one, whose recorded uploads, deletions and listings can be checked after
  // the run.
  std::shared_ptr<testing::FunctionRemoteFactory> factory;
  std::shared_ptr<SyncService> sync;
};

// Gives each test an empty store of the kind under test and helpers to build clients, run them and
// look into the store past them. The S3, WebDAV and SSH servers are static and outlive a test, so
// tests are kept apart by a numbered bucket or folder. The Dropbox server and the folder store
// belong to one test. SetUp also changes the process's locale and TMPDIR, which TearDown must put
// back.
class FileStoreSyncTest : public testing::BareRepositoryFixture,
                          public ::testing::WithParamInterface<StoreKind> {
 protected:
  // The S3 server goes before its data folder, because deleting the QTemporaryDir removes the
  // files the server was started on. The pointers are null afterwards, so a later suite that uses
  // this fixture starts its servers afresh.
  static void TearDownTestSuite() {
    s3_.reset();
    s3_data_.reset();
    apache_.reset();
    rclone_.reset();
    sshd_.reset();
  }

  // Starts the suite's server of `kind` once; skips the test when its program is missing.
  template <class Server>
  static void StartOnce(std::unique_ptr<Server>& server, QString missing,
                        std::function<std::unique_ptr<Server>()> make) {
    // GTEST_SKIP returns from this function only. The caller has to ask IsSkipped() before it uses
    // the server, which is still null then.
    if (!missing.isEmpty()) {
      GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/bootstrap installs it)";
    }
    if (server) return;
    // Kept in a local until Start succeeds: after a failed start `server` stays null, and the next
    // test tries again instead of using a server that does not run.
    auto made = make();
    QString error;
    ASSERT_TRUE(made->Start(&error)) << error.toStdString();
    server = std::move(made);
  }

  void SetUp() override {
    // The default locale belongs to the whole process. Fixing it keeps the tests independent of
    // the language of the machine they run on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing. TearDown relies on that difference.
    saved_tmpdir_ = qgetenv("TMPDIR");
    QDir().mkpath(Path(QStringLiteral("tmp")));
    // Temporary repositories now land in a folder of this test alone, so TempRepositories can tell
    // what a run left behind without seeing those of other processes. The folder has to exist
    // first, hence the mkpath.
    qputenv("TMPDIR", Path(QStringLiteral("tmp")).toUtf8());
    // Stored for each kind of store, not just S3; the other kinds add their own logins further
    // down.
    secrets_->secrets.insert(QStringLiteral("sync_%1_s3_access_key").arg(kRemoteId),
                             testing::S3Server::kAccessKey);
    secrets_->secrets.insert(QStringLiteral("sync_%1_s3_secret_key").arg(kRemoteId),
                             testing::S3Server::kSecretKey);
    if (GetParam() == StoreKind::S3) {
      // Same pattern as StartOnce, written out because Start needs the data folder here. s3_ is
      // set only once the server runs.
      if (!s3_) {
        s3_data_ = std::make_unique<QTemporaryDir>();
        auto server = std::make_unique<testing::S3Server>();
        QString error;
        ASSERT_TRUE(server->Start(s3_data_->path(), &error)) << error.toStdString();
        s3_ = std::move(server);
      }
      // The server keeps its data from test to test, so each test takes a bucket of its own: the
      // first gets journals-1, the next journals-2.
      static std::atomic<int> buckets{0};
      // The endpoint ends in a slash and the prefix has one at both ends. The tests still expect
      // store paths such as main.journal relative to the prefix, so these slashes must not show up
      // in listed names.
      config_ = S3SyncConfig{.Id = kRemoteId,
                             .Endpoint = {s3_->Endpoint() + u'/'},
                             .Bucket = {QStringLiteral("journals-%1").arg(++buckets)},
                             .Region = {testing::S3Server::kRegion},
                             .Prefix = {QStringLiteral("/home/alex/")}};
    } else if (GetParam() == StoreKind::Dropbox) {
      // A new server for each test, so the path below can stay the same without one test seeing
      // the files of another.
      dropbox_ = std::make_unique<testing::DropboxServer>();
      // Pages of a few entries: the repository data only lists whole through the cursors.
      dropbox_->SetPageSize(7);
      // Has to be set before the first NewStoreRemote call, which hands these settings to the
      // remote. Both addresses lead to the one fake server.
      dropbox_settings_.ApiUrl = dropbox_->BaseUrl();
      dropbox_settings_.ContentUrl = dropbox_->BaseUrl();
      secrets_->secrets.insert(
          SyncCredentialKeys::DropboxRefreshToken(QString::fromLatin1(kRemoteId)),
          QString::fromLatin1(testing::DropboxServer::kRefreshToken));
      config_ =
          DropboxSyncConfig{.Id = kRemoteId, .Path = {QStringLiteral("/Apps/Quintavel/Home/")}};
    } else if (GetParam() == StoreKind::WebDavApache || GetParam() == StoreKind::WebDavRclone) {
      using testing::WebDavServer;
      const bool apache = GetParam() == StoreKind::WebDavApache;
      // A reference to the static pointer, so that StartOnce fills the suite's own member and the
      // next test of the same kind finds the server running.
      std::unique_ptr<WebDavServer>& server = apache ? apache_ : rclone_;
      const WebDavServer::Kind kind =
          apache ? WebDavServer::Kind::Apache : WebDavServer::Kind::Rclone;
      // The template argument is spelled out because it cannot be deduced from a lambda, which
      // converts to std::function only once the type is known.
      StartOnce<WebDavServer>(server, WebDavServer::MissingProgram(kind),
                              [kind] { return std::make_unique<WebDavServer>(kind); });
      // A skip or a fatal failure in StartOnce does not leave SetUp by itself. Without this line
      // the code below would read the address of a null server.
      if (IsSkipped() || HasFatalFailure()) return;
      secrets_->secrets.insert(SyncCredentialKeys::WebDavUsername(QString::fromLatin1(kRemoteId)),
                               QString::fromLatin1(WebDavServer::kUser));
      secrets_->secrets.insert(SyncCredentialKeys::WebDavPassword(QString::fromLatin1(kRemoteId)),
                               QString::fromLatin1(WebDavServer::kPassword));
      // One counter for Apache and rclone together: the paths run home-1, home-2 and so on across
      // both servers, and none is used twice.
      static std::atomic<int> folders{0};
      config_ = WebDavSyncConfig{.Id = kRemoteId,
                                 .Server = {server->ShareUrl() + u'/'},
                                 .Path = {QStringLiteral("/journals/home-%1/").arg(++folders)}};
    } else if (GetParam() == StoreKind::Sftp) {
      StartOnce<testing::SshServer>(sshd_, testing::SshServer::MissingProgram(),
                                    [] { return std::make_unique<testing::SshServer>(); });
      if (IsSkipped() || HasFatalFailure()) return;
      // Signing in does not rest on this value, as NewStoreRemote adds a key file. The test of
      // typed logins removes it and expects the typed password in its place.
      secrets_->secrets.insert(SyncCredentialKeys::SftpPassword(QString::fromLatin1(kRemoteId)),
                               QStringLiteral("unused-password"));
      // Written anew for each test, since Path() lies in the test's own folder. The file is closed
      // at the end of this branch, which flushes the line before a remote reads it.
      QFile known_hosts(Path(QStringLiteral("known_hosts")));
      ASSERT_TRUE(known_hosts.open(QIODevice::WriteOnly));
      known_hosts.write(sshd_->KnownHostsLine() + '\n');
      static std::atomic<int> folders{0};
      config_ = SftpSyncConfig{.Id = kRemoteId,
                               .Host = {QStringLiteral("127.0.0.1")},
                               .Port = {sshd_->Port()},
                               .Path = {sshd_->Folder(QStringLiteral("store-%1/").arg(++folders))},
                               .Username = {sshd_->User()}};
    } else {
      // The folder store reads no address, so this configuration only carries the id. Its empty
      // Server also tells the typed-login test that there is no address to put a login into.
      config_ = WebDavSyncConfig{.Id = kRemoteId};
    }
  }
  void TearDown() override {
    // s3_ is static, so once it is started this check also runs after tests of other stores. It is
    // null when no S3 test has run yet or the server failed to start.
    if (s3_) {
      EXPECT_EQ(s3_->TakeRefusals(), QString());
    }
    QLocale::setDefault(QLocale::c());
    // Null means that the variable was not set before. Writing it back as an empty value would
    // leave the process with a TMPDIR it never had.
    if (saved_tmpdir_.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", saved_tmpdir_);
    }
  }

  // Builds a remote for the kind under test, without its configuration: whoever uses it must call
  // InitializeAsync first. Clients get theirs through the factory and the tests' own store helpers
  // call it too, so a run and its checks go through the same remote class but never through the
  // same object.
  std::shared_ptr<ISyncRemote> NewStoreRemote() {
    if (GetParam() == StoreKind::S3) return std::make_shared<S3Remote>(http_, secrets_);
    if (GetParam() == StoreKind::Dropbox) {
      return std::make_shared<DropboxRemote>(http_, secrets_, dropbox_settings_);
    }
    if (GetParam() == StoreKind::WebDavApache || GetParam() == StoreKind::WebDavRclone) {
      return std::make_shared<WebDavRemote>(http_, secrets_);
    }
    if (GetParam() == StoreKind::Sftp) {
      // Signs in with the test's key: the server cannot check a password without privileges.
      SftpRemote::ClientFactory with_key =
          [key = sshd_->ClientKeyFile()](SftpClient::Settings settings) {
            // Only the key is changed; host, port and user come from the configuration as in a
            // normal run. The key's path is captured by value, since the factory is called after
            // this function has returned.
            settings.IdentityFile = key;
            return std::make_unique<SftpClient>(std::move(settings));
          };
      return std::make_shared<SftpRemote>(
          secrets_, SftpRemote::HostKeyFiles{Path(QStringLiteral("known_hosts")), QString()},
          std::move(with_key));
    }
    // The files lie unpacked in this folder, so some tests fill the store with Write() instead of
    // going through a remote.
    return std::make_shared<testing::FolderStoreRemote>(Path(QStringLiteral("store")));
  }

  // Creates the folder and wires up the services but opens no repository. A test then either
  // writes files and calls Open, or clones into an empty folder. Clients share secrets_ and the
  // store, nothing else; asking twice for one name gives two clients on the same folder.
  std::unique_ptr<Client> MakeClient(const QString& name) {
    auto client = std::make_unique<Client>();
    client->folder = Path(name);
    QDir().mkpath(client->folder);
    client->git = std::make_shared<GitService>(client->settings, client->bus);
    // Captured by value below, because the repository calls the function long after this one has
    // returned.
    const QString main_journal = client->folder + QStringLiteral("/main.journal");
    client->config_repo =
        std::make_shared<SyncConfigRepo>([main_journal] { return main_journal; }, client->files);
    // Holds a bare `this`, so a client must not outlive the test that made it.
    client->factory =
        std::make_shared<testing::FunctionRemoteFactory>([this] { return NewStoreRemote(); });
    client->sync =
        std::make_shared<SyncService>(secrets_, client->config_repo, client->git, client->files,
                                      client->factory, std::make_shared<ConflictAnalysisService>());
    return client;
  }
  // Tests write their journal files before this call. An ASSERT in a void helper like this one
  // marks the test as failed but returns only from the helper, so the caller's next lines still
  // run; the same goes for SyncOk and Write.
  void Open(Client& client) {
    const Result<> opened = WaitFor(client.git->InitializeAsync(client.folder));
    ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
  }
  // Returns the result unchecked, for tests that expect an error or look at the counts. SyncOk is
  // for the runs that merely have to succeed.
  Result<RemoteSyncResult> Sync(Client& client, SyncConfig config) {
    return WaitFor(client.sync->SyncAsync(config, nullptr, nullptr));
  }
  Result<RemoteSyncResult> Sync(Client& client) { return Sync(client, config_); }
  void SyncOk(Client& client) {
    const Result<RemoteSyncResult> result = Sync(client);
    ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  }
  // Without a configuration it uses the fixture's own. An explicit one is needed to clone with an
  // empty id.
  Result<> Clone(Client& client, const QString& target, std::optional<SyncConfig> config = {}) {
    return WaitFor(client.sync->CloneFromRemoteAsync(config.value_or(config_), target, nullptr));
  }

  // Creates the parent folders and replaces the whole file. The file is closed when the function
  // returns, so the bytes are on disk before a sync reads them.
  void Write(const QString& folder, const QString& relative, const QByteArray& bytes) {
    const QString path = folder + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A file that cannot be opened reads as empty, so a comparison with expected records fails in
  // the ordinary way. It cannot tell an absent file from an empty one; use QFile::exists for that.
  QByteArray Read(const QString& folder, const QString& relative) {
    QFile file(folder + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The store as a fresh remote sees it.
  std::shared_ptr<ISyncRemote> StoreRemote() {
    // InitializeAsync comes first because the remote learns only there which bucket or folder it
    // works on.
    std::shared_ptr<ISyncRemote> remote = NewStoreRemote();
    EXPECT_TRUE(WaitFor(remote->InitializeAsync(config_)).IsOk());
    EXPECT_TRUE(WaitFor(remote->EnsureRemoteExistsAsync()).IsOk());
    return remote;
  }
  // Lists the store from its root, including the repository data under .git/, in sorted order so
  // that the order in which a server answers does not matter.
  QStringList StoreFiles() {
    Result<std::vector<SyncFileInfo>> listed =
        WaitFor(StoreRemote()->ListFilesAsync(QStringLiteral("/")));
    // Needed although an empty list is returned on failure: checks such as Not(Contains(...))
    // would pass on an empty list and hide that nothing was listed.
    EXPECT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
    QStringList paths;
    if (listed.IsOk()) {
      for (const SyncFileInfo& file : listed.Value()) paths.append(file.RelativePath);
    }
    paths.sort();
    return paths;
  }
  // Returns a marker text when the download fails, so that an absent file is not taken for an
  // empty one in a comparison.
  QByteArray StoreRead(const QString& path) {
    Result<std::shared_ptr<QIODevice>> stream = WaitFor(StoreRemote()->DownloadAsync(path));
    return stream.IsOk() ? stream.Value()->readAll() : QByteArray("<missing>");
  }
  // Puts a file into the store without a client knowing of it, as another program or machine
  // might. The buffer gets its data before it is opened, because QBuffer ignores setData while
  // open.
  void StoreWrite(const QString& path, const QByteArray& bytes) {
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    ASSERT_TRUE(WaitFor(StoreRemote()->UploadAsync(path, buffer)).IsOk());
  }
  // Looks only at the top of the test's TMPDIR, for folders with the prefix of the temporary
  // repositories. Runs are expected to leave none behind, whether they succeed or fail.
  QStringList TempRepositories() {
    return QDir(Path(QStringLiteral("tmp")))
        .entryList({QStringLiteral("quintavel-git-*")}, QDir::Dirs | QDir::Hidden);
  }

  // The first machine: a journal of two records in a year file, published by its first sync.
  std::unique_ptr<Client> Publisher() {
    auto client = MakeClient(QStringLiteral("a"));
    // Holds nothing but the include, so the records travel in a file in a subfolder and the tests
    // cover nested paths too.
    Write(client->folder, QStringLiteral("main.journal"), "include years/2024.journal\n");
    Write(client->folder, QStringLiteral("years/2024.journal"), Journal(kBakery, kBooks));
    Open(*client);
    SyncOk(*client);
    return client;
  }

  // For this and the servers below, null means not started. They are reset in TearDownTestSuite,
  // so the server objects are not left to the destruction of statics at process exit.
  static inline std::unique_ptr<QTemporaryDir> s3_data_;
  static inline std::unique_ptr<testing::S3Server> s3_;
  static inline std::unique_ptr<testing::WebDavServer> apache_;
  static inline std::unique_ptr<testing::WebDavServer> rclone_;
  static inline std::unique_ptr<testing::SshServer> sshd_;
  std::unique_ptr<testing::DropboxServer> dropbox_;
  DropboxSettings dropbox_settings_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  // Shared by all clients and remotes of a test. Tests also change it directly, to take a login
  // away or to see where one went.
  std::shared_ptr<testing::MemoryCredentialStore> secrets_ =
      std::make_shared<testing::MemoryCredentialStore>();
  QByteArray saved_tmpdir_;
  // Only a placeholder: SetUp assigns the configuration that fits the store, and Sync and Clone
  // fall back on that one.
  SyncConfig config_ = WebDavSyncConfig{};
};

// The count of three is main.journal, years/2024.journal and the configuration file. Thumbs.db is
// left out, and the files under .git/ are uploaded but not counted, as the checks of the store's
// contents show.
TEST_P(FileStoreSyncTest, FirstSyncUploadsRepositoryDataAndEveryJournalFileButNoClientFiles) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), "include years/2024.journal\n");
  Write(a->folder, QStringLiteral("years/2024.journal"), Journal(kBakery, kBooks));
  Write(a->folder, QStringLiteral("Thumbs.db"), "desktop thumbnail cache");
  Open(*a);

  const Result<RemoteSyncResult> result = Sync(*a);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  // The configuration file that the first sync writes is a journal-folder file like the others.
  EXPECT_EQ(result.Value(), RemoteSyncResult{.FilesUploaded = 3});
  const QStringList store = StoreFiles();
  EXPECT_THAT(store, Contains(QStringLiteral("main.journal")));
  EXPECT_THAT(store, Contains(QStringLiteral("quintavel.json")));
  EXPECT_THAT(store, Not(Contains(QStringLiteral("Thumbs.db"))));
  EXPECT_EQ(StoreRead(QStringLiteral("years/2024.journal")), Journal(kBakery, kBooks));
  // A branch file holds the commit's hash and a line break, hence trimmed(). Equality means that
  // the store's branch stands at the very commit the client has.
  EXPECT_EQ(StoreRead(QStringLiteral(".git/refs/heads/main")).trimmed(),
            RevParse(a->folder, QStringLiteral("HEAD")).toUtf8());
  EXPECT_THAT(store, Contains(QStringLiteral(".git/HEAD")));
  EXPECT_TRUE(std::any_of(store.begin(), store.end(),
                          [](const QString& p) { return p.startsWith(".git/objects/"); }));
  for (const QString& path : store) {
    // IsClientLocalGitFile takes paths inside the repository, so the five characters of ".git/"
    // are cut off: .git/refs/heads/main becomes refs/heads/main. Journal files give an empty
    // string, which the check below passes over.
    const QString inner = path.startsWith(".git/") ? path.mid(5) : QString();
    EXPECT_FALSE(DesktopFileStoreSyncStrategy::IsClientLocalGitFile(inner) && !inner.isEmpty())
        << path.toStdString();
    EXPECT_FALSE(path.startsWith(".git/quintavel-")) << path.toStdString();
  }
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

// Both clients start from the same two records. B raises the books to $25.00 and syncs first; A,
// which has not seen that, sets the bakery to $4.50. A's sync must join both edits in the one file
// and publish the result, and B's second sync must fetch it.
TEST_P(FileStoreSyncTest, EditsOfTwoMachinesToOneYearFileAreMergedAndStoredObjectsNotSentAgain) {
  auto a = Publisher();
  auto b = MakeClient(QStringLiteral("b"));
  // b's folder exists but is empty, so the clone accepts it. The clone also sets up the repository
  // there, which is why b needs no Open().
  const Result<> cloned = Clone(*b, b->folder);
  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  ASSERT_EQ(Read(b->folder, QStringLiteral("years/2024.journal")), Journal(kBakery, kBooks));

  QByteArray books = kBooks;
  books.replace("$20.00", "$25.00");
  Write(b->folder, QStringLiteral("years/2024.journal"), Journal(kBakery, books));
  SyncOk(*b);
  QByteArray bakery = kBakery;
  bakery.replace("$3.00", "$4.50");
  Write(a->folder, QStringLiteral("years/2024.journal"), Journal(bakery, kBooks));
  // Taken after B's sync and before A's, so it includes the objects B has added. Git names an
  // object by its content; one already listed here need not be sent again.
  const QStringList stored_before = StoreFiles();
  SyncOk(*a);

  EXPECT_EQ(Read(a->folder, QStringLiteral("years/2024.journal")), Journal(bakery, books));
  EXPECT_EQ(StoreRead(QStringLiteral("years/2024.journal")), Journal(bakery, books));
  // `last` is the remote of A's latest run alone, so the uploads of its first sync do not count.
  for (const QString& path : a->factory->last->Uploaded()) {
    if (path.startsWith(".git/objects/")) {
      EXPECT_THAT(stored_before, Not(Contains(path)));
    }
  }
  EXPECT_THAT(a->factory->last->Uploaded(), Contains(QStringLiteral(".git/refs/heads/main")));
  SyncOk(*b);
  EXPECT_EQ(Read(b->folder, QStringLiteral("years/2024.journal")), Journal(bakery, books));
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

TEST_P(FileStoreSyncTest, StaleFilesLeaveTheStoreButDesktopFilesStay) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), kBakery);
  Write(a->folder, QStringLiteral("old.journal"), kBooks);
  Open(*a);
  SyncOk(*a);
  StoreWrite(QStringLiteral("Thumbs.db"), "thumbnails");
  StoreWrite(QStringLiteral("photos/.DS_Store"), "finder");
  // These two are files of a single working copy, which clients do not upload. Written in from
  // outside, they are stale and the next sync has to remove them, unlike the desktop files above,
  // which belong to the user's system.
  StoreWrite(QStringLiteral(".git/config"), "[core]\n");
  StoreWrite(QStringLiteral(".git/logs/HEAD"), "log\n");

  // Deleted only on disk; the sync itself has to notice it and carry the deletion to the store.
  QFile::remove(a->folder + QStringLiteral("/old.journal"));
  SyncOk(*a);

  const QStringList store = StoreFiles();
  EXPECT_THAT(store, Not(Contains(QStringLiteral("old.journal"))));
  EXPECT_THAT(store, Not(Contains(QStringLiteral(".git/config"))));
  EXPECT_THAT(store, Not(Contains(QStringLiteral(".git/logs/HEAD"))));
  EXPECT_THAT(store, Contains(QStringLiteral("Thumbs.db")));
  EXPECT_THAT(store, Contains(QStringLiteral("photos/.DS_Store")));
  EXPECT_THAT(store, Contains(QStringLiteral("main.journal")));
}

TEST_P(FileStoreSyncTest, CloneOfAStoreWithRepositoryDataHasItsHistory) {
  auto a = Publisher();
  // Swapping the records gives the history one more commit after the first sync, so the clone has
  // to bring more than the latest state.
  Write(a->folder, QStringLiteral("years/2024.journal"), Journal(kBooks, kBakery));
  ASSERT_TRUE(WaitFor(a->git->CommitAsync(QStringLiteral("Reorder"))).IsOk());
  SyncOk(*a);
  auto c = MakeClient(QStringLiteral("c"));
  const QString target = Path(QStringLiteral("clone"));
  auto progress = std::make_shared<testing::CollectingProgress>();

  // Calls the service directly because the Clone helper passes no progress object.
  const Result<> cloned = WaitFor(c->sync->CloneFromRemoteAsync(config_, target, progress));

  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  // The store's configuration file already names this remote: nothing new to commit.
  EXPECT_EQ(LogSubjects(target), LogSubjects(a->folder));
  EXPECT_EQ(RevParse(target, QStringLiteral("HEAD")), RevParse(a->folder, QStringLiteral("HEAD")));
  EXPECT_EQ(Read(target, QStringLiteral("years/2024.journal")), Journal(kBooks, kBakery));
  EXPECT_THAT(Read(target, QStringLiteral("quintavel.json")).toStdString(), HasSubstr(kRemoteId));
  // With --porcelain git prints a line for each changed or untracked file, so no output means that
  // the clone's files match its commit exactly.
  EXPECT_EQ(Git(target, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
  EXPECT_THAT(progress->Phases(), Contains(QStringLiteral("Downloading git history")));
  EXPECT_EQ(progress->Phases().last(), QStringLiteral("Complete"));
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

// A store's login typed into its address: the run signs in with it from the secret store, and
// it is written into no file of the journal folder, its history or the store.
TEST_P(FileStoreSyncTest, ALoginTypedIntoTheStoresAddressSignsInAndIsWrittenNowhere) {
  SyncConfig typed = config_;
  QByteArray login;
  const QString id = QString::fromLatin1(kRemoteId);
  const auto with_login = [](QString address, const QString& user, const QString& password) {
    const qsizetype at = address.indexOf(QStringLiteral("://")) + 3;
    return address.insert(at, user + u':' + QUrl::toPercentEncoding(password) + u'@');
  };
  // The folder store also has a WebDAV configuration, but without a server, so it is left as it is
  // and tested without a login.
  if (const auto* dav = config_.As<WebDavSyncConfig>(); dav && !dav->Server.Value.isEmpty()) {
    WebDavSyncConfig copy = *dav;
    copy.Server.Value =
        with_login(dav->Server.Value, QString::fromLatin1(testing::WebDavServer::kUser),
                   QString::fromLatin1(testing::WebDavServer::kPassword));
    typed = copy;
    login = testing::WebDavServer::kPassword;
    // With the stored login gone, the one in the address is the only one left to sign in with. The
    // S3 and SFTP branches do the same.
    secrets_->secrets.remove(SyncCredentialKeys::WebDavUsername(id));
    secrets_->secrets.remove(SyncCredentialKeys::WebDavPassword(id));
  } else if (const auto* s3 = config_.As<S3SyncConfig>()) {
    S3SyncConfig copy = *s3;
    copy.Endpoint.Value =
        with_login(s3->Endpoint.Value, QString::fromLatin1(testing::S3Server::kAccessKey),
                   QString::fromLatin1(testing::S3Server::kSecretKey));
    typed = copy;
    login = testing::S3Server::kSecretKey;
    secrets_->secrets.remove(SyncCredentialKeys::S3AccessKey(id));
    secrets_->secrets.remove(SyncCredentialKeys::S3SecretKey(id));
  } else if (const auto* sftp = config_.As<SftpSyncConfig>()) {
    SftpSyncConfig copy = *sftp;
    // The password is typed in its encoded form: %21 stands for an exclamation mark, so the secret
    // store must end up with typed-pass!word. The server accepts the key file, so it is the check
    // of the secret store further down that shows the password was read.
    copy.Host.Value = QStringLiteral("sftp://") + sftp->Username.Value +
                      QStringLiteral(":typed-pass%21word@127.0.0.1:") +
                      QString::number(sftp->Port.Value);
    // Port and user name are cleared so that they can come from the address alone.
    copy.Port.Value = 0;
    copy.Username.Value.clear();
    typed = copy;
    login = "typed-pass!word";
    secrets_->secrets.remove(SyncCredentialKeys::SftpPassword(id));
  }
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), Journal(kBakery, kBooks));
  Open(*a);

  // Both calls get the address as typed, so the run too is tested with a configuration that still
  // holds the login.
  const Result<> configured = WaitFor(a->sync->ConfigureRemotesAsync({typed}));
  const Result<RemoteSyncResult> result = Sync(*a, typed);

  ASSERT_TRUE(configured.IsOk()) << configured.Error().Message.toStdString();
  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(StoreRead(QStringLiteral("main.journal")), Journal(kBakery, kBooks));
  if (login.isEmpty()) return;  // a store whose address takes no login
  // The stored logins were removed above, so finding this value shows that it was taken out of the
  // address.
  EXPECT_THAT(secrets_->secrets.values(), Contains(QString::fromLatin1(login)));
  // The address carried the password in this form, so a copied address would not contain the plain
  // one: typed-pass!word appears there as typed-pass%21word.
  const QByteArray encoded = QUrl::toPercentEncoding(QString::fromLatin1(login));
  for (const QString& root : {a->folder, Path(QStringLiteral("tmp"))}) {
    // Hidden entries have to be included, or the search would pass over .git and its configuration
    // and logs.
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      const QByteArray bytes = file.readAll();
      EXPECT_FALSE(bytes.contains(login) || bytes.contains(encoded)) << path.toStdString();
    }
  }
  // Git compresses its objects, so the byte search above cannot see text inside a commit. Printing
  // the patches of all references shows it unpacked.
  const QString history =
      Git(a->folder, {QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("-p")});
  EXPECT_FALSE(history.contains(QString::fromLatin1(login)) ||
               history.contains(QString::fromLatin1(encoded)));
  for (const QString& path : StoreFiles()) {
    // Compressed as well, so a text search would tell nothing; the history check above covers what
    // they hold.
    if (path.startsWith(QStringLiteral(".git/objects/"))) continue;
    EXPECT_FALSE(StoreRead(path).contains(login)) << path.toStdString();
  }
}

// Runs each test of the fixture once per kind of store. The function gives the last part of the
// test's name, as in Stores/FileStoreSyncTest.CloneOfAStoreWithRepositoryDataHasItsHistory/S3;
// names must be unique and may hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Stores, FileStoreSyncTest,
                         ::testing::Values(StoreKind::Folder, StoreKind::S3, StoreKind::Dropbox,
                                           StoreKind::WebDavApache, StoreKind::WebDavRclone,
                                           StoreKind::Sftp),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           switch (info.param) {
                             case StoreKind::Folder:
                               return "Folder";
                             case StoreKind::S3:
                               return "S3";
                             case StoreKind::Dropbox:
                               return "Dropbox";
                             case StoreKind::WebDavApache:
                               return "WebDavApache";
                             case StoreKind::WebDavRclone:
                               return "WebDavRclone";
                             case StoreKind::Sftp:
                               return "Sftp";
                           }
                           // Reached only by a value without a case above; it gives the function a
                           // result on every path.
                           return "Unknown";
                         });

// Failures and clones that need no real store: a local folder.
class FolderStoreSyncTest : public FileStoreSyncTest {};

// The run has an upload and a deletion to make: main.journal is sent although it has not changed,
// and old.journal is gone from the folder. With the upload refused the deletion must not happen,
// so a half-finished run takes nothing out of the store.
TEST_P(FolderStoreSyncTest, OneFailedUploadEndsTheRunWithoutDeletions) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), kBakery);
  Write(a->folder, QStringLiteral("old.journal"), kBooks);
  Open(*a);
  SyncOk(*a);
  QFile::remove(a->folder + QStringLiteral("/old.journal"));
  // Set after the first sync, so it acts only on the remote made for the next run.
  a->factory->configure = [](testing::RecordingRemote& remote) {
    remote.fail_upload = [](const QString& path) { return path == "main.journal"; };
  };

  const Result<RemoteSyncResult> result = Sync(*a);

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Message, QStringLiteral("Upload refused: main.journal"));
  EXPECT_THAT(a->factory->last->Deleted(), IsEmpty());
  EXPECT_THAT(StoreFiles(), Contains(QStringLiteral("old.journal")));
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

// Uploads have an order to keep: objects first, then the references that name them. The test
// refuses each object on the very first sync, when the store holds no repository data yet, so a
// path under .git/ found afterwards can only come from the failed run.
TEST_P(FolderStoreSyncTest, AFailedObjectUploadSendsNoReferenceAndTheNextSyncMendsTheStore) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), kBakery);
  Open(*a);
  a->factory->configure = [](testing::RecordingRemote& remote) {
    remote.fail_upload = [](const QString& path) { return path.startsWith(".git/objects/"); };
  };

  const Result<RemoteSyncResult> failed = Sync(*a);

  ASSERT_FALSE(failed.IsOk());
  // A reference in the store with its objects missing would break every clone and later sync.
  for (const QString& path : StoreFiles()) {
    EXPECT_FALSE(path.startsWith(".git/")) << path.toStdString();
  }
  // Remotes made from here on work normally. The client has kept its commit, so the next sync can
  // send what the failed one could not.
  a->factory->configure = nullptr;
  SyncOk(*a);
  // A second machine's clone is the real proof that the store is whole, since it needs the objects
  // behind the reference to reach the same commit.
  auto c = MakeClient(QStringLiteral("c"));
  const QString target = Path(QStringLiteral("clone"));
  const Result<> cloned = Clone(*c, target);
  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  EXPECT_EQ(RevParse(target, QStringLiteral("HEAD")), RevParse(a->folder, QStringLiteral("HEAD")));
}

// If a failed listing were taken for an empty folder, it would look as if the user had deleted all
// files, and the sync would delete them from the store as well. The run must stop with the
// listing's own error.
TEST_P(FolderStoreSyncTest, AJournalFolderThatCannotBeListedFailsTheRunWithoutDeletions) {
  auto a = Publisher();
  // Turned on after Publisher, whose first sync needs a working listing to fill the store.
  a->files->fail_listing = true;

  const Result<RemoteSyncResult> result = Sync(*a);

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::FileSystem::ListFiles);
  EXPECT_THAT(a->factory->last->Deleted(), IsEmpty());
  EXPECT_THAT(StoreFiles(), Contains(QStringLiteral("years/2024.journal")));
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

// The store is filled by hand and has no .git data, so there is no history to fetch; the clone has
// to start one from the files.
TEST_P(FolderStoreSyncTest, CloneOfPlainFilesCommitsThemAndNamesTheRemote) {
  Write(Path(QStringLiteral("store")), QStringLiteral("main.journal"), kBakery);
  Write(Path(QStringLiteral("store")), QStringLiteral("sub/books.journal"), kBooks);
  auto c = MakeClient(QStringLiteral("c"));
  const QString target = Path(QStringLiteral("clone"));

  // Without an id, the clone names the remote itself.
  const Result<> cloned = Clone(*c, target, WebDavSyncConfig{});

  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  // Git lists the newest commit first: the files were committed before the settings.
  EXPECT_EQ(LogSubjects(target), (QStringList{QStringLiteral("Save sync settings"),
                                              QStringLiteral("Clone from remote")}));
  EXPECT_EQ(Read(target, QStringLiteral("sub/books.journal")), kBooks);
  // The generated id is the store type and six hexadecimal digits, for instance webdav_a1b2c3. It
  // differs from run to run, so only its form can be checked.
  EXPECT_THAT(QString::fromUtf8(Read(target, QStringLiteral("quintavel.json"))).toStdString(),
              ::testing::ContainsRegex("\"webdav_[0-9a-f]{6}\""));
}

// The store is not empty here, but both names are among those a sync leaves out, so nothing
// remains to clone. One lies in a subfolder, as the rule looks at the file name and not the whole
// path.
TEST_P(FolderStoreSyncTest, CloneOfOnlyDesktopFilesFails) {
  Write(Path(QStringLiteral("store")), QStringLiteral(".DS_Store"), "finder");
  Write(Path(QStringLiteral("store")), QStringLiteral("photos/Thumbs.db"), "thumbnails");
  auto c = MakeClient(QStringLiteral("c"));

  const Result<> cloned = Clone(*c, Path(QStringLiteral("clone")));

  ASSERT_FALSE(cloned.IsOk());
  EXPECT_EQ(cloned.Error().Code, ErrorCode::Clone::Empty);
  EXPECT_EQ(cloned.Error().Message, QStringLiteral("Remote has no files to clone"));
}

TEST_P(FolderStoreSyncTest, CloneRefusesAFolderThatIsNotEmpty) {
  Write(Path(QStringLiteral("store")), QStringLiteral("main.journal"), kBakery);
  const QString target = Path(QStringLiteral("clone"));
  // Differs from the file in the store, so the comparison at the end would show if the clone had
  // overwritten it.
  Write(target, QStringLiteral("main.journal"), Journal(kBakery, kBooks));
  auto c = MakeClient(QStringLiteral("c"));

  const Result<> cloned = Clone(*c, target);

  ASSERT_FALSE(cloned.IsOk());
  EXPECT_THAT(cloned.Error().Message.toStdString(), HasSubstr("must be empty"));
  EXPECT_EQ(Read(target, QStringLiteral("main.journal")), Journal(kBakery, kBooks));
  EXPECT_EQ(c->factory->last, nullptr);  // the remote was not even asked
}

// The first two names and the last climb out of the target through "..", the third is absolute.
// With the target clone/inner, .git/../../outside.journal would end up as clone/outside.journal,
// although it begins like repository data.
TEST_P(FolderStoreSyncTest, CloneRefusesFileNamesThatLeaveTheFolder) {
  const QStringList names = {
      QStringLiteral("../outside.journal"), QStringLiteral("a/../../outside.journal"),
      QStringLiteral("/tmp/outside.journal"), QStringLiteral(".git/../../outside.journal")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    Write(Path(QStringLiteral("store")), QStringLiteral("main.journal"), kBakery);
    auto c = MakeClient(QStringLiteral("c"));
    // A real folder cannot list such names, so the remote is given a made-up listing. The harmless
    // main.journal stands beside the bad name, so the clone has something to fetch and fails
    // because of the name.
    c->factory->configure = [name](testing::RecordingRemote& remote) {
      remote.listing =
          std::vector<SyncFileInfo>{{QStringLiteral("main.journal"), 1, {}, {}}, {name, 1, {}, {}}};
    };
    // One level deeper than in the other tests, so that a file that climbs out lands in the test's
    // own folder, where it can be looked for.
    const QString target = Path(QStringLiteral("clone/inner"));
    // Clears what an earlier pass may have left, as a clone refuses a folder that is not empty.
    QDir(Path(QStringLiteral("clone"))).removeRecursively();

    const Result<> cloned = Clone(*c, target);

    ASSERT_FALSE(cloned.IsOk());
    EXPECT_THAT(cloned.Error().Message.toStdString(), HasSubstr("not a safe path"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("clone/outside.journal"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/outside.journal")));
    EXPECT_THAT(TempRepositories(), IsEmpty());
  }
}

// Holds a clone at its listing, starts a sync on the same client and checks that the sync does not
// touch the store until the clone has finished.
TEST_P(FolderStoreSyncTest, ASyncWaitsUntilACloneIsDoneWithItsTemporaryRepository) {
  auto a = Publisher();
  TaskCompletionSource<bool> gate;
  a->factory->configure = [gate](testing::RecordingRemote& remote) { remote.list_gate = gate; };
  // Not awaited: the call runs by itself up to its first wait, by which time it has made its
  // remote, so `last` on the next statement is the clone's.
  QCoro::Task<Result<>> clone =
      a->sync->CloneFromRemoteAsync(config_, Path(QStringLiteral("clone")), nullptr);
  const std::shared_ptr<testing::RecordingRemote> clone_remote = a->factory->last;
  // The sync's remote gets no gate. If it lists nothing, the reason is that the sync waits for the
  // clone and not that the gate holds it too.
  a->factory->configure = nullptr;
  QCoro::Task<Result<RemoteSyncResult>> sync = a->sync->SyncAsync(config_, nullptr, nullptr);
  const std::shared_ptr<testing::RecordingRemote> sync_remote = a->factory->last;

  // The condition is never true, so this lets the event loop run for the full 200 ms, time enough
  // for a sync that does not wait to give itself away.
  testing::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(clone_remote->ListCount(), 0);  // held at the gate, with the temporary repository
  EXPECT_EQ(sync_remote->ListCount(), 0);
  // The remote was given a copy of the gate; copies share one state, so setting the result here
  // releases the clone.
  gate.TrySetResult(true);
  const Result<> cloned = WaitFor(std::move(clone));
  EXPECT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  WaitFor(std::move(sync));

  EXPECT_EQ(sync_remote->ListCount(), 1);
  EXPECT_THAT(TempRepositories(), IsEmpty());
}

// On a store that ignores letter case, MAIN.journal and main.journal are one file, and deleting
// the first as stale would destroy the second. The sync therefore leaves such a file alone and
// still writes its own.
TEST_P(FolderStoreSyncTest, AStoreFileDifferingOnlyInLetterCaseCountsAsMirrored) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(a->folder, QStringLiteral("main.journal"), kBakery);
  Open(*a);
  SyncOk(*a);
  StoreWrite(QStringLiteral("MAIN.journal"), kBooks);

  SyncOk(*a);

  EXPECT_THAT(StoreFiles(), Contains(QStringLiteral("MAIN.journal")));
  EXPECT_EQ(StoreRead(QStringLiteral("main.journal")), kBakery);
}

// Files written into the store that would point git at another repository on this disk (its
// objects and references, a worktree link, grafts, hooks) are never copied: nothing of that
// repository reaches the journal, and it is left as it was.
TEST_P(FolderStoreSyncTest, StoreFilesThatRedirectGitToAnotherRepositoryAreNeverCopied) {
  auto a = Publisher();
  const QString other = Path(QStringLiteral("other"));
  const QString bare = Path(QStringLiteral("other-bare.git"));
  Write(other, QStringLiteral("stolen.journal"),
        "2024-01-03 Cinema\n    Expenses:Fun    $12.00\n    Assets:Checking\n");
  Git(Path(), {QStringLiteral("init"), QStringLiteral("--quiet"),
               QStringLiteral("--initial-branch=main"), other});
  Git(other, {QStringLiteral("add"), QStringLiteral(".")});
  // The identity is given on the command line so that the commit does not depend on the git
  // settings of the machine.
  Git(other, {QStringLiteral("-c"), QStringLiteral("user.name=o"), QStringLiteral("-c"),
              QStringLiteral("user.email=o@example"), QStringLiteral("commit"),
              QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("other")});
  Git(Path(),
      {QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--bare"), other, bare});
  const QString other_head = RevParse(other, QStringLiteral("HEAD"));
  const QString bare_head = RevParse(bare, QStringLiteral("refs/heads/main"));
  // Runs once against the .git folder of a normal repository and once against a bare one, whose
  // folder is itself the repository. The files written are replaced in the second pass.
  for (const QString& target : {other + QStringLiteral("/.git"), bare}) {
    SCOPED_TRACE(target.toStdString());
    StoreWrite(QStringLiteral(".git/commondir"), target.toUtf8() + '\n');
    StoreWrite(QStringLiteral(".git/gitdir"), target.toUtf8() + '\n');
    // This file lists further object folders, not repositories, hence the added /objects.
    StoreWrite(QStringLiteral(".git/objects/info/alternates"), target.toUtf8() + "/objects\n");
    StoreWrite(QStringLiteral(".git/info/grafts"), other_head.toUtf8() + '\n');
    // With this worktree setting git would check files out into the other repository's folder
    // instead of the journal's.
    StoreWrite(QStringLiteral(".git/config"),
               "[core]\n\tbare = false\n\tworktree = " + other.toUtf8() + "\n");
    // Leaves a visible trace if it is ever run: the check for /tmp/hooked below looks for it.
    StoreWrite(QStringLiteral(".git/hooks/post-merge"), "#!/bin/sh\ntouch /tmp/hooked\n");
    StoreWrite(QStringLiteral(".git/worktrees/w/commondir"), target.toUtf8() + '\n');
    // In the second pass the file already has this content, so the commit below has to succeed
    // with nothing new to record.
    Write(a->folder, QStringLiteral("years/2024.journal"), Journal(kBooks, kBakery));
    ASSERT_TRUE(WaitFor(a->git->CommitAsync(QStringLiteral("Reorder"))).IsOk());

    SyncOk(*a);

    EXPECT_FALSE(QFile::exists(a->folder + QStringLiteral("/stolen.journal")));
    EXPECT_EQ(Read(a->folder, QStringLiteral("years/2024.journal")), Journal(kBooks, kBakery));
    // The other repository's only commit has the subject "other", so a single hit would mean that
    // its history had reached the journal's.
    EXPECT_EQ(Git(a->folder,
                  {QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("--format=%s")})
                  .count(QStringLiteral("other")),
              0);
    EXPECT_EQ(RevParse(other, QStringLiteral("HEAD")), other_head);
    EXPECT_EQ(RevParse(bare, QStringLiteral("refs/heads/main")), bare_head);
    EXPECT_EQ(Git(other, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/hooked")));
    EXPECT_THAT(TempRepositories(), IsEmpty());
  }
}

TEST(FileStorePathsTest, ExcludedAndClientLocalPaths) {
  // .git counts in any letter case and with either slash, as .GIT/config and .git\objects\ab show.
  // The desktop names count in any folder.
  for (const char* path : {".git", ".GIT/config", ".git\\objects\\ab", "Thumbs.db",
                           "photos/.DS_Store", "a\\desktop.ini"}) {
    EXPECT_TRUE(SyncService::IsExcludedPath(QString::fromUtf8(path))) << path;
  }
  // Only a whole path part named .git is excluded, not names that merely begin with it. Desktop
  // names must match in case, so thumbs.db is synced as an ordinary file.
  for (const char* path :
       {".github/notes.journal", ".gitignore", "thumbs.db", "main.journal", "notes/.git-notes"}) {
    EXPECT_FALSE(SyncService::IsExcludedPath(QString::fromUtf8(path))) << path;
  }
  // Besides git's known local files, these are names that merely resemble shared data: a hash that
  // is too short, a lock file, a hidden reference, and refs/heads/../../commondir, which resolves
  // to commondir. Names that are not recognised count as local too, so they are not exchanged.
  for (const char* inner : {"config",
                            "index",
                            "FETCH_HEAD",
                            "logs/HEAD",
                            "hooks/pre-commit",
                            "info/exclude",
                            "refs/remotes/sync/main",
                            "logs\\refs\\heads\\main",
                            "objects/info/alternates",
                            "objects/info/http-alternates",
                            "objects\\info\\alternates",
                            "commondir",
                            "gitdir",
                            "info/grafts",
                            "worktrees/x/commondir",
                            "Config",
                            "objects/info/packs",
                            "objects/ab/cdef",
                            "refs/heads/../../commondir",
                            "refs/heads/.hidden",
                            "refs/heads/main.lock",
                            "shallow",
                            "modules/x/HEAD"}) {
    EXPECT_TRUE(DesktopFileStoreSyncStrategy::IsClientLocalGitFile(QString::fromUtf8(inner)))
        << inner;
  }
  // The paths that are exchanged: HEAD, packed references, branches, tags and objects with full
  // names. A loose object's 40 digits are split into a folder of 2 and a file of 38; a pack
  // carries all 40 in its name.
  for (const char* inner : {"HEAD", "packed-refs", "refs/heads/main", "refs/heads/feature/x",
                            "refs/tags/v1", "objects/ab/0123456789abcdef0123456789abcdef012345",
                            "objects/pack/pack-0123456789abcdef0123456789abcdef01234567.pack",
                            "objects/pack/pack-0123456789abcdef0123456789abcdef01234567.idx"}) {
    EXPECT_FALSE(DesktopFileStoreSyncStrategy::IsClientLocalGitFile(QString::fromUtf8(inner)))
        << inner;
  }
}

// A derived fixture needs its own instantiation, or its tests would not run. The tests of the base
// fixture are not repeated by it.
INSTANTIATE_TEST_SUITE_P(Folder, FolderStoreSyncTest, ::testing::Values(StoreKind::Folder),
                         [](const ::testing::TestParamInfo<StoreKind>&) { return "Folder"; });

}  // namespace file_store_sync_test
}  // namespace quintavel
