// Two devices change one journal through the program's repositories and sync with each other,
// round after round, choosing the local side, the remote side or a mix for every hunk. After
// every round both copies are the same, every record is there exactly once unless a deletion of
// it was kept, hledger checks the journal (accounts included), and nothing is left uncommitted.
//
// The plain git remote and a folder store run always; the S3, WebDAV and SFTP stores run when
// QUINTAVEL_LONG_SYNC_TESTS is set (they start local servers and take minutes), which also makes
// every run longer; QUINTAVEL_SYNC_SEED picks another seed.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>

#include "Application/ConfigService.h"
#include "Application/Services/BankFileRecords.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Sync/FileStoreTestDoubles.h"
#include "Infrastructure/Sync/Remotes/S3Remote.h"
#include "Infrastructure/Sync/Remotes/S3Server.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/Remotes/SshServer.h"
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"
#include "Infrastructure/Sync/Remotes/WebDavServer.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace two_device_random_sync_test {

using testing::WaitFor;

// Both devices sync through one config with this id. SetUp() builds the credential names from it,
// and ExpectSettings() requires it exactly once among the merged remotes.
constexpr char kRemoteId[] = "remote_d2e3f4";
constexpr char kToken[] = "two-device-token";
// The account bank statements are imported into; never renamed.
constexpr char kBankAccount[] = "Assets:Checking";

// The value is the test parameter, and its number is added to the default seed. Reordering the
// enumerators therefore changes which random run each transport gets by default.
enum class Transport { Git, Folder, S3, WebDav, Sftp };

// The result becomes the last part of the generated test name, where gtest accepts only letters,
// digits and underscores and wants every name of an instantiation to be different.
const char* Name(Transport transport) {
  switch (transport) {
    case Transport::Git:
      return "PlainGit";
    case Transport::Folder:
      return "FolderStore";
    case Transport::S3:
      return "S3";
    case Transport::WebDav:
      return "WebDav";
    case Transport::Sftp:
      return "Sftp";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

// These three have a Budget envelope in kAccounts. Allocations and statement imports name them by
// these constants, so a random rename must leave them alone. ImportStatement() also indexes the
// list with a remainder of 3, so it needs at least three entries.
const QStringList kCategories{"Expenses:Food", "Expenses:Fun", "Expenses:Rent"};
// The order matters: StartBoth() gives record k the payee at k modulo 7, so "s2" is Cinema, which
// the case tests count on, and "s7" starts over with Bakery.
const QStringList kPayees{"Bakery", "Books", "Cinema", "Dentist", "Grocer", "Taxi", "Cafe"};

// Only these two year files are included, and the random dates and budget months stay within 2024
// and 2025 to match.
constexpr char kMain[] =
    "; household journal\n"
    "\n"
    "include accounts.journal\n"
    "\n"
    "include includes/2024.journal\n"
    "\n"
    "include includes/2025.journal\n";

// The accounts check of hledger fails for a posting to an undeclared account, so each account the
// tests post to has to start out here. Travel, Gifts and Health have no envelope, which leaves
// them free for renaming.
constexpr char kAccounts[] =
    "; Account definitions\n"
    "\n"
    "commodity $1,000.00\n"
    "\n"
    "; Asset accounts\n"
    "account Assets:Checking\n"
    "account Assets:Savings\n"
    "account Assets:Cash\n"
    "\n"
    "; Income accounts\n"
    "account Income:Salary\n"
    "account Income:Ready to Assign\n"
    "\n"
    "; Expense categories\n"
    "account Expenses:Food\n"
    "account Expenses:Fun\n"
    "account Expenses:Rent\n"
    "account Expenses:Travel\n"
    "account Expenses:Gifts\n"
    "account Expenses:Health\n"
    "\n"
    "; Budget envelope accounts (virtual)\n"
    "account Budget:Food\n"
    "account Budget:Fun\n"
    "account Budget:Rent\n";

// The uid tag is how the tests recognise a record on both devices. An empty result means the
// record carries none, and UserRecords() drops such records. Record ids are not used for this:
// each device looks up its own id before it deletes or updates.
QString UidOf(const Record& record) {
  for (const Tag& tag : *record.OtherTags()) {
    if (tag.Name == QLatin1String("uid")) return tag.Value;
  }
  return QString();
}

// What a record says, for telling whether a device changed it.
QString Content(const Record& record) {
  // Unrecognisable() reads this text by position: 0 is the date, 1 the status, 2 the payee, 3 the
  // memo, and from 4 on there is one field per posting in the form account=amount=tag. A change of
  // order or separators here must be made there too.
  QString text = record.Date.toString(Qt::ISODate) + u'|' +
                 QString::number(static_cast<int>(record.Status)) + u'|' + record.Payee + u'|' +
                 (record.Memo() ? *record.Memo() : QString());
  // An inferred amount is left empty just like a missing one, so filling it in does not count as a
  // change. Code that gives such a posting an explicit amount has to clear the inferred flag, or
  // the new amount does not show up here.
  for (const Posting& posting : *record.Postings) {
    text += u'|' + posting.Account.ToString() + u'=' +
            (posting.Amount && !posting.IsInferred() ? posting.Amount->ToHledger() : QString()) +
            u'=' + (posting.ImportTag() ? *posting.ImportTag() : QString());
  }
  return text;
}

// A record without an import tag of which at most one of its date, its payee and memo, its first
// amount and its accounts is left as it was: the merge pairs records by two of them.
bool Unrecognisable(const QString& before, const QString& after) {
  // The texts come from Content(). Example: a record that changed date, payee and amount but kept
  // its accounts scores 1 and is unrecognisable. One that changed only date and amount keeps payee
  // and accounts, scores 2, and must still be paired by the merge.
  const QStringList was = before.split(u'|');
  const QStringList is = after.split(u'|');
  // Four leading fields and at least one posting are needed before index 4 may be read.
  if (was.size() < 5 || is.size() < 5) return false;
  // A posting field ends with "=" exactly when its import tag is empty, so any other ending means
  // the record is tagged.
  const auto tagged = [](const QStringList& fields) {
    for (qsizetype i = 4; i < fields.size(); ++i) {
      if (!fields[i].endsWith(u'=')) return true;
    }
    return false;
  };
  // The part before the first "=" is the account name. The names are compared as a list, so their
  // order counts.
  const auto accounts = [](const QStringList& fields) {
    QStringList names;
    for (qsizetype i = 4; i < fields.size(); ++i) names.append(fields[i].section(u'=', 0, 0));
    return names;
  };
  // A tag that was there before the change is enough to recognise the record, whatever else was
  // changed.
  if (tagged(was)) return false;
  // Payee and memo count as one sign, so changing either loses it. The amount is that of the first
  // posting alone, and a changed status is not counted at all.
  const int kept = (was[0] == is[0] ? 1 : 0) + (was[2] == is[2] && was[3] == is[3] ? 1 : 0) +
                   (was[4].section(u'=', 1, 1) == is[4].section(u'=', 1, 1) ? 1 : 0) +
                   (accounts(was) == accounts(is) ? 1 : 0);
  return kept <= 1;
}

// One device: its journal folder, the repositories its screens write through, and its sync.
struct Device {
  QString name;
  QString folder;
  // Each device has its own bus, so a change announced on one is not heard by the repositories of
  // the other, just as with two separate machines.
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal;
  std::shared_ptr<CurrencyFormatter> formatter = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<const JournalSerializer> serializer;
  std::shared_ptr<RecordRepo> records;
  std::shared_ptr<AccountRepo> accounts;
  std::shared_ptr<PriceRepo> prices;
  std::shared_ptr<BudgetRepo> budget;
  // The git service hears no journal changes: the sync's own commit takes every edit, so no
  // timer commits in the middle of a round.
  std::shared_ptr<GitService> git;
  std::shared_ptr<SyncConfigRepo> config_repo;
  std::shared_ptr<SyncService> sync;
  // The counters run for the life of the device and are never reset between rounds. Joined with
  // the device name they give uids, account suffixes and settings stamps such as a1 or b3, which
  // cannot collide between the devices or with an earlier round.
  int renames = 0;
  int additions = 0;
  int settings = 0;

  QString Main() const { return folder + QStringLiteral("/main.journal"); }
};

// A resolver that picks for each hunk as it is told: all local, all remote, or a mix.
class RandomResolver final : public IConflictResolver {
 public:
  // The generator is held by reference and is the one that also draws the edits, so a single seed
  // fixes both the edits and the answers. It has to outlive the resolver.
  explicit RandomResolver(QRandomGenerator& random) : random_(random) {}
  QCoro::Task<std::vector<FileConflictResolution>> ResolveDetailedAsync(
      std::vector<FileConflictAnalysis> analyses, CancellationToken) override {
    // The mode is drawn once per call and holds for all files of that call: 0 keeps everything
    // local, 1 keeps everything remote, 2 draws for each hunk.
    const int mode = static_cast<int>(random_.bounded(3));
    std::vector<FileConflictResolution> resolutions;
    for (const FileConflictAnalysis& analysis : analyses) {
      auto choices = std::make_shared<std::vector<HunkChoice>>();
      // The answer holds one choice per hunk, in the order of the hunks.
      for (std::size_t i = 0; i < analysis.Hunks->size(); ++i) {
        // Only mode 2 reaches the second draw. Drawing in the other modes as well would shift
        // every later random number and so change what a known seed does.
        const bool remote = mode == 1 || (mode == 2 && random_.bounded(2) == 1);
        choices->push_back(remote ? HunkChoice::KeepRemote : HunkChoice::KeepLocal);
      }
      // The size has to be read here, because the next statement moves the choices away.
      hunks += static_cast<int>(choices->size());
      resolutions.push_back(FileConflictResolution{analysis.RelativePath, std::move(choices)});
    }
    co_return resolutions;
  }
  // Sums up over all rounds; RunRounds() prints it at the end.
  int hunks = 0;

 private:
  QRandomGenerator& random_;
};

// The parameter selects the transport. SetUp() turns it into config_ and the matching credentials,
// Factory() into the remotes each device syncs through, and everything after that is the same for
// all transports.
class TwoDeviceRandomSyncTest : public testing::BareRepositoryFixture,
                                public ::testing::WithParamInterface<Transport> {
 protected:
  // The servers are started by the first test that needs them and stay up for the rest of the
  // suite, so they are stopped here and not in TearDown(). The S3 server goes before the temporary
  // folder it serves.
  static void TearDownTestSuite() {
    s3_.reset();
    s3_data_.reset();
    webdav_.reset();
    sshd_.reset();
  }

  void SetUp() override {
    // Code that formats or parses with the default locale then behaves the same on every machine,
    // whatever its regional settings are.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The old value is saved before any of the skips below, because gtest runs TearDown() for a
    // skipped test too and it would otherwise restore the wrong thing.
    saved_tmpdir_ = qgetenv("TMPDIR");
    // The folder must exist before TMPDIR points to it: creating a temporary file does not create
    // its folder.
    QDir().mkpath(Path(QStringLiteral("tmp")));
    qputenv("TMPDIR", Path(QStringLiteral("tmp")).toUtf8());
    const Transport transport = GetParam();
    // Any value that is not empty switches the long runs on, even "0".
    const bool long_run = !qEnvironmentVariableIsEmpty("QUINTAVEL_LONG_SYNC_TESTS");
    if ((transport == Transport::S3 || transport == Transport::WebDav ||
         transport == Transport::Sftp) &&
        !long_run) {
      GTEST_SKIP() << "set QUINTAVEL_LONG_SYNC_TESTS=1 to run the long store runs";
    }
    const QString id = QString::fromLatin1(kRemoteId);
    secrets_->secrets.insert(QStringLiteral("sync_%1_pat").arg(id), kToken);
    if (transport == Transport::Git) {
      // The config keeps the URL of this path. A test that wants an empty remote can recreate the
      // repository under the same name without touching config_.
      bare_ = CreateBareRepository(QStringLiteral("remote.git"));
      config_ = GenericGitSyncConfig{.Id = id, .RemoteUrl = {FileUrl(bare_)}};
    } else if (transport == Transport::S3) {
      secrets_->secrets.insert(QStringLiteral("sync_%1_s3_access_key").arg(id),
                               testing::S3Server::kAccessKey);
      secrets_->secrets.insert(QStringLiteral("sync_%1_s3_secret_key").arg(id),
                               testing::S3Server::kSecretKey);
      if (!s3_) {
        s3_data_ = std::make_unique<QTemporaryDir>();
        // The server goes into the static member only once it has started. A failed start leaves
        // the member null, so the next test tries again instead of using a dead server.
        auto server = std::make_unique<testing::S3Server>();
        QString error;
        ASSERT_TRUE(server->Start(s3_data_->path(), &error)) << error.toStdString();
        s3_ = std::move(server);
      }
      config_ = S3SyncConfig{.Id = id,
                             .Endpoint = {s3_->Endpoint() + u'/'},
                             .Bucket = {QStringLiteral("two-devices")},
                             .Region = {testing::S3Server::kRegion},
                             .Prefix = {QStringLiteral("home/")}};
    } else if (transport == Transport::WebDav) {
      using testing::WebDavServer;
      // An empty answer means that nothing is missing. On a machine without the program the test
      // is skipped and does not fail.
      const QString missing = WebDavServer::MissingProgram(WebDavServer::Kind::Apache);
      if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " is not installed";
      if (!webdav_) {
        // Kept in a local until it has started, as with the S3 server.
        auto server = std::make_unique<WebDavServer>(WebDavServer::Kind::Apache);
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
        webdav_ = std::move(server);
      }
      secrets_->secrets.insert(SyncCredentialKeys::WebDavUsername(id),
                               QString::fromLatin1(WebDavServer::kUser));
      secrets_->secrets.insert(SyncCredentialKeys::WebDavPassword(id),
                               QString::fromLatin1(WebDavServer::kPassword));
      config_ = WebDavSyncConfig{.Id = id,
                                 .Server = {webdav_->ShareUrl() + u'/'},
                                 .Path = {QStringLiteral("/journals/two-devices/")}};
    } else if (transport == Transport::Sftp) {
      const QString missing = testing::SshServer::MissingProgram();
      if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " is not installed";
      if (!sshd_) {
        auto server = std::make_unique<testing::SshServer>();
        QString error;
        ASSERT_TRUE(server->Start(&error)) << error.toStdString();
        sshd_ = std::move(server);
      }
      secrets_->secrets.insert(SyncCredentialKeys::SftpPassword(id),
                               QStringLiteral("unused-password"));
      // The file holds the host key line of the local server, and Factory() hands the same path to
      // the remote. The QFile closes at the end of this branch, so the line is on disk before a
      // client reads it.
      QFile known_hosts(Path(QStringLiteral("known_hosts")));
      ASSERT_TRUE(known_hosts.open(QIODevice::WriteOnly));
      known_hosts.write(sshd_->KnownHostsLine() + '\n');
      // The SSH server outlives a single test, so the counter gives each one a folder of its own:
      // two-1/, then two-2/. Without it a later test would find the store of an earlier one.
      static std::atomic<int> folders{0};
      config_ = SftpSyncConfig{.Id = id,
                               .Host = {QStringLiteral("127.0.0.1")},
                               .Port = {sshd_->Port()},
                               .Path = {sshd_->Folder(QStringLiteral("two-%1/").arg(++folders))},
                               .Username = {sshd_->User()}};
    } else {
      // For the folder store the place comes from Factory(), so only the id of this config is
      // filled in.
      config_ = WebDavSyncConfig{.Id = id};
    }
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    // A null array means the variable was not set at all. It is removed again in that case,
    // because setting it to an empty text would not be the same state.
    if (saved_tmpdir_.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", saved_tmpdir_);
    }
  }

  // Called once for each device while MakeDevice() builds its sync service. The lambdas capture
  // the fixture, so the devices must not sync after the fixture is gone.
  std::shared_ptr<ISyncRemoteFactory> Factory(Device& device) {
    switch (GetParam()) {
      case Transport::Git:
        // Plain git goes through the program's own factory and its choice of remote. The other
        // transports hand out their remote directly from a function that never sees the config.
        return std::make_shared<SyncRemoteFactory>(nullptr, secrets_,
                                                   std::make_shared<ConfigService>(device.bus));
      case Transport::Folder:
        return std::make_shared<testing::FunctionRemoteFactory>([this] {
          // Each device gets its own remote object, but both open the same folder, which is the
          // only thing they share through this transport.
          return std::make_shared<testing::FolderStoreRemote>(Path(QStringLiteral("store")));
        });
      case Transport::S3:
        return std::make_shared<testing::FunctionRemoteFactory>(
            [this] { return std::make_shared<S3Remote>(http_, secrets_); });
      case Transport::WebDav:
        return std::make_shared<testing::FunctionRemoteFactory>(
            [this] { return std::make_shared<WebDavRemote>(http_, secrets_); });
      case Transport::Sftp:
        return std::make_shared<testing::FunctionRemoteFactory>([this] {
          // Wraps the making of the client to add the test server's key file to the settings the
          // remote has already filled in. The path is copied into the lambda, and the lambda is
          // moved into the remote.
          SftpRemote::ClientFactory with_key =
              [key = sshd_->ClientKeyFile()](SftpClient::Settings settings) {
                settings.IdentityFile = key;
                return std::make_unique<SftpClient>(std::move(settings));
              };
          return std::make_shared<SftpRemote>(
              secrets_, SftpRemote::HostKeyFiles{Path(QStringLiteral("known_hosts")), QString()},
              std::move(with_key));
        });
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
  }

  // The order follows the dependencies: records need the journal and serializer, accounts need the
  // records, and the budget needs accounts, records and prices. Only the folder is created here;
  // StartBoth() fills it and sets up git.
  std::unique_ptr<Device> MakeDevice(const QString& name) {
    auto device = std::make_unique<Device>();
    device->name = name;
    device->folder = Path(name);
    QDir().mkpath(device->folder);
    device->journal = std::make_shared<JournalRepo>(device->files, device->bus);
    device->serializer = std::make_shared<JournalSerializer>(device->formatter);
    device->records = std::make_shared<RecordRepo>(device->journal, device->files,
                                                   device->serializer, device->bus);
    device->accounts = std::make_shared<AccountRepo>(
        device->journal, device->files, device->serializer, device->records, device->bus);
    device->prices = std::make_shared<PriceRepo>(
        device->journal, device->bus, std::make_shared<PricesJournalWriter>(device->files));
    device->budget = std::make_shared<BudgetRepo>(
        device->journal, device->accounts, device->records, device->files, device->serializer,
        device->bus, device->formatter, device->prices, std::make_shared<testing::FakeClock>());
    // This second bus is held by nobody else, which is what keeps the git service from hearing the
    // repositories.
    device->git = std::make_shared<GitService>(std::make_shared<testing::StubSettingsService>(),
                                               std::make_shared<LocalBus>());
    // The path is copied into the lambda, so the settings repository does not hold on to the
    // Device object.
    const QString main = device->Main();
    device->config_repo = std::make_shared<SyncConfigRepo>([main] { return main; }, device->files);
    // Both devices get the same credential store, so a secret that SetUp() put in once serves
    // both.
    device->sync = std::make_shared<SyncService>(secrets_, device->config_repo, device->git,
                                                 device->files, Factory(*device),
                                                 std::make_shared<ConflictAnalysisService>());
    return device;
  }

  void Write(const QString& path, const QByteArray& bytes) {
    // The includes folder does not exist yet when the first year file is written, and opening a
    // file does not create its parent.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  void Load(Device& device) {
    // A sync writes the merged files underneath the repositories, so the journal has to be loaded
    // again before its snapshot is used for checks or further edits.
    const Result<Unit> loaded = WaitFor(device.journal->LoadAsync(device.Main()));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }

  void SyncOk(Device& device, std::shared_ptr<IConflictResolver> resolver) {
    // Syncs that are expected to ask nothing are given a null resolver. The assertion below only
    // leaves this helper, which is why callers that must stop wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    const Result<RemoteSyncResult> result =
        WaitFor(device.sync->SyncAsync(config_, std::move(resolver), nullptr));
    ASSERT_TRUE(result.IsOk()) << device.name.toStdString() << ": "
                               << result.Error().Message.toStdString();
  }

  // The first device writes a small journal of two year files and publishes it; the second one
  // gets it through its first sync.
  void StartBoth() {
    // Both folders are empty at this point. Only the first gets files, so whatever the second one
    // has later came through the remote.
    a_ = MakeDevice(QStringLiteral("a"));
    b_ = MakeDevice(QStringLiteral("b"));
    Write(a_->Main(), kMain);
    Write(a_->folder + QStringLiteral("/accounts.journal"), kAccounts);
    QByteArray year_2024 = "; Transactions for 2024\n";
    QByteArray year_2025 = "; Transactions for 2025\n";
    for (int k = 0; k < 8; ++k) {
      // Even k goes to 2024 and odd k to 2025, four records each, so both year files have
      // something to edit and to move.
      QByteArray& file = k % 2 == 0 ? year_2024 : year_2025;
      // For k = 2 this gives "2024-03-05 Cinema  ; uid:s2" with $12.00 on Expenses:Food, and for k
      // = 0, 3 and 6 the account is Expenses:Travel. The last posting has no amount, so hledger
      // infers it. At least two spaces must separate account and amount, since an account name may
      // itself contain single spaces.
      file += QStringLiteral("\n%1-%2-%3 %4  ; uid:s%5\n    %6    $%7.00\n    Assets:Checking\n")
                  .arg(k % 2 == 0 ? 2024 : 2025)
                  .arg(1 + k, 2, 10, QChar(u'0'))
                  .arg(3 + k, 2, 10, QChar(u'0'))
                  .arg(kPayees[k % kPayees.size()])
                  .arg(k)
                  .arg(k % 3 == 0 ? "Expenses:Travel" : "Expenses:Food")
                  .arg(10 + k)
                  .toUtf8();
    }
    Write(a_->folder + QStringLiteral("/includes/2024.journal"), year_2024);
    Write(a_->folder + QStringLiteral("/includes/2025.journal"), year_2025);
    ASSERT_TRUE(WaitFor(a_->git->InitializeAsync(a_->folder)).IsOk());
    // This sync has to come before the second device's first one: it puts the journal on the
    // remote for the other to fetch.
    SyncOk(*a_, nullptr);
    ASSERT_TRUE(WaitFor(b_->git->InitializeAsync(b_->folder)).IsOk());
    SyncOk(*b_, nullptr);
    // Loading waits until both syncs are done, because the second device has no main.journal
    // before its own.
    Load(*a_);
    Load(*b_);
  }

  // ---- edits through the repositories ----

  std::vector<Record> UserRecords(Device& device) {
    // The result holds copies, so callers can go on looping over it while their edits replace the
    // journal's snapshot. Records without a uid, such as budget allocations, are left out.
    std::vector<Record> found;
    for (const Record& record : device.journal->Snapshot()->Records) {
      if (!UidOf(record).isEmpty()) found.push_back(record);
    }
    return found;
  }
  // The root is a plain text prefix and is passed with its colon, as in "Assets:". The list comes
  // from the current snapshot, so it shows accounts under the names they were last given.
  QStringList Declared(Device& device, const QString& root) {
    QStringList paths;
    for (const Account& account : device.journal->Snapshot()->DeclaredAccounts) {
      const QString path = account.Path.ToString();
      if (path.startsWith(root)) paths.append(path);
    }
    return paths;
  }
  // The list must not be empty, as there would be no valid index to draw.
  template <class T>
  T Pick(const QList<T>& items) {
    return items[static_cast<qsizetype>(random_.bounded(static_cast<int>(items.size())))];
  }
  QDate RandomDate(int year) {
    // Days stop at 28, so the date is valid in every month, February included.
    return QDate(year, 1 + static_cast<int>(random_.bounded(12)),
                 1 + static_cast<int>(random_.bounded(28)));
  }
  // Divides as decimals, so no cent is lost: 4725 becomes $47.25.
  Money Usd(int cents) { return Money(Decimal(cents) / Decimal(100), "$"); }

  // The expense posting comes first and the asset posting second, with opposite amounts that
  // balance. Other code relies on this order when it sets amounts or accounts by index. An import
  // tag goes on the asset posting, the bank's side of the record.
  Record NewRecord(Device& device, const QString& uid, const QDate& date, const QString& payee,
                   int cents, const std::optional<QString>& import_tag = std::nullopt) {
    Record record;
    record.Id = RecordId::NewV7();
    record.Date = date;
    record.Payee = payee;
    record = record.WithOtherTags(std::vector<Tag>{Tag{QStringLiteral("uid"), uid}});
    Posting expense{.Account = AccountPath(Pick(Declared(device, QStringLiteral("Expenses:")))),
                    .Amount = Usd(cents)};
    Posting asset{.Account = AccountPath(Pick(Declared(device, QStringLiteral("Assets:")))),
                  .Amount = Usd(-cents)};
    if (import_tag) asset.SetImportTag(*import_tag);
    return record.WithPostings(std::vector<Posting>{expense, asset});
  }

  // One random change; false when it did not apply (nothing to change), so another is drawn.
  bool RandomEdit(Device& device) {
    // A copy of the records as they are now; the picks below all draw from it.
    const std::vector<Record> records = UserRecords(device);
    // There are 13 kinds, and 7 and 8 have no case of their own. They fall to the default, which
    // makes a bank row import twice as likely as any other change.
    const int kind = static_cast<int>(random_.bounded(13));
    // Half the picks go to a few records, so that both devices often change the same one.
    const auto pick_record = [&]() -> std::optional<Record> {
      if (records.empty()) return std::nullopt;
      std::vector<Record> hot = records;
      // Sorting by uid makes the two devices arrive at the same six records as long as they hold
      // the same ones. At the start these are s0 to s5; a later a1 sorts in front of them and
      // pushes s5 out.
      std::sort(hot.begin(), hot.end(),
                [](const Record& x, const Record& y) { return UidOf(x) < UidOf(y); });
      // With fewer than six records the group is simply all of them.
      hot.resize(std::min<std::size_t>(hot.size(), 6));
      const std::vector<Record>& from = random_.bounded(2) == 0 ? hot : records;
      return from[random_.bounded(static_cast<int>(from.size()))];
    };
    const auto update = [&](const Record& old, const Record& updated) {
      // Logged before the call, so the log also shows the edit that failed.
      log_.append(device.name + QStringLiteral(": update ") + Content(old) +
                  QStringLiteral(" -> ") + Content(updated));
      // The repository takes the new version first and the old one second, the reverse of this
      // lambda's parameters.
      const Result<Record> done = WaitFor(device.records->UpdateAsync(updated, old));
      EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
      // True even after a failed expectation: the edit was tried, and RunRounds() stops on any
      // failure right after it.
      return true;
    };
    switch (kind) {
      case 0: {  // add
        // The prefix is the device name, so records added on the two devices in one round never
        // share a uid.
        const QString uid = device.name + QString::number(++device.additions);
        const Record record =
            NewRecord(device, uid, RandomDate(2024 + static_cast<int>(random_.bounded(2))),
                      Pick(kPayees), 100 + static_cast<int>(random_.bounded(9000)));
        log_.append(device.name + QStringLiteral(": add ") + uid + u' ' + Content(record));
        const Result<Record> done = WaitFor(device.records->AddAsync(record));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
        return true;
      }
      case 1: {  // edit an amount, a payee or the status
        const std::optional<Record> old = pick_record();
        if (!old) return false;
        Record updated = *old;
        switch (random_.bounded(3)) {
          case 0: {
            std::vector<Posting> postings = old->Postings.ToVector();
            const int cents = 100 + static_cast<int>(random_.bounded(9000));
            // Both amounts change together to keep the record balanced. The second may have been
            // inferred until now and is made explicit.
            postings[0].Amount = Usd(cents);
            postings[1].Amount = Usd(-cents);
            postings[1].SetInferred(false);
            updated = old->WithPostings(std::move(postings));
            break;
          }
          case 1:
            // The device name in the payee makes edits of the same record on both devices differ
            // even when they draw the same payee.
            updated = old->WithPayee(Pick(kPayees) + u' ' + device.name);
            break;
          default:
            updated =
                old->WithStatus(old->Status == ClearedStatus::Cleared ? ClearedStatus::Uncleared
                                                                      : ClearedStatus::Cleared);
        }
        return update(*old, updated);
      }
      case 2: {  // delete
        const std::optional<Record> old = pick_record();
        if (!old) return false;
        log_.append(device.name + QStringLiteral(": delete ") + UidOf(*old));
        // Deletes by the id this device has for the record, which comes from its own snapshot.
        const Result<Unit> done = WaitFor(device.records->DeleteAsync(old->Id));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
        return true;
      }
      case 3: {  // move within its year (re-dated, sorted into its new place)
        const std::optional<Record> old = pick_record();
        if (!old) return false;
        return update(*old, old->WithDate(RandomDate(old->Date.year())));
      }
      case 4: {  // move into the other year's file
        const std::optional<Record> old = pick_record();
        if (!old) return false;
        // The record leaves one included file and appears in the other, so the merge sees a
        // removal in the first and an addition in the second.
        return update(*old, old->WithDate(RandomDate(old->Date.year() == 2024 ? 2025 : 2024)));
      }
      case 5: {  // rename an account that is no budget category
        QStringList candidates = Declared(device, QStringLiteral("Assets:")) +
                                 Declared(device, QStringLiteral("Expenses:"));
        // Budget categories and the bank account are taken out because other edits refer to them
        // by fixed names; a rename would make those edits post to an undeclared account.
        for (const QString& category : kCategories) candidates.removeAll(category);
        candidates.removeAll(QString::fromLatin1(kBankAccount));
        if (candidates.isEmpty()) return false;
        const QString old_name = Pick(candidates);
        // Cutting at the first hyphen drops an earlier suffix, so names do not grow:
        // Expenses:Travel-a1 renamed on the second device becomes, say, Expenses:Travel-b3. The
        // counter keeps the new name from meeting an existing account.
        const QString new_name =
            old_name.section(u'-', 0, 0) + u'-' + device.name + QString::number(++device.renames);
        log_.append(device.name + QStringLiteral(": rename ") + old_name + u' ' + new_name);
        const Result<Account> done = WaitFor(device.accounts->RenameAccountAsync(
            AccountPath(old_name), AccountPath(new_name), std::nullopt));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
        return true;
      }
      case 6: {  // assign an envelope for a month
        // Three months in each of two years and three categories give only 18 envelopes, so both
        // devices often set the same one in one round.
        const YearMonth month{2024 + static_cast<int>(random_.bounded(2)),
                              1 + static_cast<int>(random_.bounded(3))};
        log_.append(device.name + QStringLiteral(": allocate ") + month.ToString());
        const Result<Unit> done = WaitFor(device.budget->SetAllocationAsync(
            month, AccountPath(Pick(kCategories)),
            Usd(100 * (1 + static_cast<int>(random_.bounded(500))))));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
        return true;
      }
      case 9: {  // a pending charge posts later with another amount, maybe in the next year
        const std::optional<Record> old = pick_record();
        // The amounts are set by index below, so the record must have exactly two ordinary
        // postings.
        if (!old || old->IsVirtual() || old->Postings->size() != 2) return false;
        const int year =
            random_.bounded(2) == 0 ? old->Date.year() : (old->Date.year() == 2024 ? 2025 : 2024);
        Record updated = old->WithDate(RandomDate(year));
        std::vector<Posting> postings = updated.Postings.ToVector();
        const int cents = 100 + static_cast<int>(random_.bounded(9000));
        postings[0].Amount = Usd(cents);
        postings[1].Amount = Usd(-cents);
        postings[1].SetInferred(false);
        // Payee, memo and accounts stay as they were. That leaves two signs, so by
        // Unrecognisable() the merge still has to pair the old and new versions.
        return update(*old, updated.WithPostings(std::move(postings)));
      }
      case 10:  // both devices delete a record; this one adds another on its day and accounts
        return DeleteOnBothBesideAnAddition(device);
      case 11:  // a bank statement downloaded again under another name
        return ImportStatement(device);
      case 12:  // settings: rules, remotes, single settings
        return ChangeSettings(device);
      default: {  // import a bank row, unless this device has it already
        // The row number fixes everything but the accounts and the memo. Row 17, for example, is
        // always dated 2025-06-18 with $5.17 and has row-17 as both uid and import tag, so the
        // same row on both devices counts as one record.
        const int row = static_cast<int>(random_.bounded(40));
        const QString tag = QStringLiteral("row-%1").arg(row);
        // Only tags present now are looked at, so a row whose record was deleted here can be
        // imported again.
        for (const Record& record : device.journal->Snapshot()->Records) {
          for (const Posting& posting : *record.Postings) {
            if (posting.ImportTag() && *posting.ImportTag() == tag) return false;
          }
        }
        // Each device reads the row a little differently (its memo), so that the same row
        // imported on both is two versions of one record.
        Record record = NewRecord(device, tag, QDate(2024 + row % 2, 1 + row % 12, 1 + row % 28),
                                  QStringLiteral("Bank row %1").arg(row), 500 + row, tag);
        record.SetMemo(QStringLiteral("imported on ") + device.name);
        log_.append(device.name + QStringLiteral(": import ") + Content(record));
        const Result<Record> done = WaitFor(device.records->AddAsync(record));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
        return true;
      }
    }
  }

  // Compares addresses, so it has to be given one of the fixture's two devices and not a copy.
  Device& Other(const Device& device) { return &device == a_.get() ? *b_ : *a_; }

  bool DeleteOnBothBesideAnAddition(Device& device) {
    Device& other = Other(device);
    // Only records that read the same on both devices qualify. If one side had already edited the
    // record, this would be a deletion against a change, which is a different case.
    std::vector<Record> shared;
    for (const Record& record : UserRecords(device)) {
      if (record.IsVirtual() || record.Postings->size() != 2) continue;
      for (const Record& theirs : UserRecords(other)) {
        if (UidOf(theirs) == UidOf(record) && Content(theirs) == Content(record)) {
          shared.push_back(record);
        }
      }
    }
    // Nothing has been changed yet, so another kind of edit can be drawn.
    if (shared.empty()) return false;
    const Record gone = shared[random_.bounded(static_cast<int>(shared.size()))];
    const QString uid = UidOf(gone);
    log_.append(device.name + QStringLiteral(": delete on both ") + uid);
    for (Device* each : {&device, &other}) {
      // The loop runs over a copy, so deleting within it is fine. Each device is searched by uid
      // and deletes with its own id for the record.
      for (const Record& record : UserRecords(*each)) {
        if (UidOf(record) != uid) continue;
        const Result<Unit> done = WaitFor(each->records->DeleteAsync(record.Id));
        EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
      }
    }
    // Shares the counter with the plain additions, so the uid is new.
    const QString added_uid = device.name + QString::number(++device.additions);
    // Another payee and sum: an edit of the deleted record would keep one of them.
    Record added = NewRecord(device, added_uid, gone.Date, QStringLiteral("Shop ") + added_uid,
                             100 + static_cast<int>(random_.bounded(9000)));
    std::vector<Posting> postings = added.Postings.ToVector();
    // Replaces the random accounts NewRecord() chose. With the same day and accounts the new
    // record looks like its deleted neighbour in two of the four signs, which is what makes the
    // case hard.
    postings[0].Account = (*gone.Postings)[0].Account;
    postings[1].Account = (*gone.Postings)[1].Account;
    added = added.WithPostings(std::move(postings));
    log_.append(device.name + QStringLiteral(": add beside ") + added_uid + u' ' + Content(added));
    const Result<Record> done = WaitFor(device.records->AddAsync(added));
    EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
    return true;
  }

  // A window of one bank statement, as a CSV file of its own name: the rows both devices import
  // overlap, and alike rows (two coffees on one day) are told apart by their count.
  bool ImportStatement(Device& device) {
    // The second number is month times 100 plus day: 102 is 2 January and 214 is 14 February.
    // Repeated lines are separate purchases and must both survive an import.
    static const std::vector<std::tuple<int, int, const char*, const char*>> kStatement = {
        {2024, 102, "Coffee", "-3.50"},  {2024, 102, "Coffee", "-3.50"},
        {2024, 103, "Grocer", "-41.20"}, {2024, 210, "Salary", "2500"},
        {2024, 211, "Coffee", "-3.50"},  {2024, 305, "Rent", "-900"},
        {2025, 101, "Coffee", "-3.80"},  {2025, 101, "Taxi", "-17.00"},
        {2025, 214, "Coffee", "-3.80"},  {2025, 214, "Coffee", "-3.80"},
    };
    // The window starts anywhere and covers two to five rows, but is cut off at the end of the
    // list: starting at index 8 with a count of 3 gives rows 8 and 9.
    const int from = static_cast<int>(random_.bounded(static_cast<int>(kStatement.size())));
    const int count = 2 + static_cast<int>(random_.bounded(4));
    std::vector<CsvParsedRow> rows;
    for (int i = from; i < from + count && i < static_cast<int>(kStatement.size()); ++i) {
      const auto& [year, month_day, payee, amount] = kStatement[static_cast<std::size_t>(i)];
      // Row numbers start from 1 in each window, so the same purchase can have different numbers
      // in two files.
      rows.push_back(CsvParsedRow{.RowNumber = static_cast<int>(rows.size()) + 1,
                                  .Date = QDate(year, month_day / 100, month_day % 100),
                                  .Payee = QString::fromLatin1(payee),
                                  .Amount = *Decimal::TryParse(QString::fromLatin1(amount))});
    }
    const QString file =
        QStringLiteral("/downloads/%1/export-%2.csv").arg(device.name).arg(random_.bounded(1000));
    // Holds the tags of the loaded journal and, as the loop goes on, of the rows just added, so no
    // tag is imported twice on one device.
    QSet<QString> present;
    for (const Record& record : device.journal->Snapshot()->Records) {
      for (const Posting& posting : *record.Postings) {
        if (posting.ImportTag()) present.insert(*posting.ImportTag());
      }
    }
    bool imported = false;
    for (const BankRecord& row : BankFileRecords::FromCsvRows(rows, file)) {
      const QString tag = ImportTagGenerator::Generate(row);
      if (present.contains(tag)) continue;
      Record record;
      record.Id = RecordId::NewV7();
      record.Date = row.Date;
      record.Payee = row.Payee;
      // The same row has one uid on both devices: the check counts it.
      const QString uid =
          QStringLiteral("bank") +
          QString::fromLatin1(
              QCryptographicHash::hash(tag.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
      record = record.WithOtherTags(std::vector<Tag>{Tag{QStringLiteral("uid"), uid}});
      // An outflow is turned into a negative amount; a row without one must have an inflow. The
      // bank posting gets this amount and the category its opposite: a coffee of 3.50 puts 3.50 on
      // the category and -3.50 on the bank account, and a salary of 2500 does the reverse.
      const Decimal amount = row.Outflow ? -*row.Outflow : *row.Inflow;
      // Half the time both devices file it under the same category (one text, kept once), else
      // each its own (two versions of one row, one question).
      const int fixed_category = uid.back().unicode() % 3;
      const QString category =
          random_.bounded(2) == 0 ? kCategories[fixed_category] : Pick(kCategories);
      Posting expense{.Account = AccountPath(category), .Amount = Money(-amount, "$")};
      Posting bank{.Account = AccountPath(QString::fromLatin1(kBankAccount)),
                   .Amount = Money(amount, "$")};
      bank.SetImportTag(tag);
      record = record.WithPostings(std::vector<Posting>{expense, bank});
      log_.append(device.name + QStringLiteral(": import from ") + file + u' ' + Content(record));
      const Result<Record> done = WaitFor(device.records->AddAsync(record));
      EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
      present.insert(tag);
      imported = true;
    }
    // False when the whole window was there already; the caller then draws another change.
    return imported;
  }

  // What each device did to the settings this round, for the settings check.
  struct SettingsChanges {
    QStringList added_rules;
    QStringList deleted_rules;
    QStringList edited_rules;
    QStringList added_remotes;
    // Empty means the device did not touch the setting this round. After several changes only the
    // last value is kept.
    std::optional<QString> currency;
    std::optional<QString> cost_basis;
  };

  bool ChangeSettings(Device& device) {
    // Creates the entry on first use. ExpectSettings() must cope with a device that has none.
    SettingsChanges& mine = settings_changes_[device.name];
    const int what = static_cast<int>(random_.bounded(6));
    // Used as rule name, action value, remote id and setting value, so any value found after the
    // merge can be traced to the device and the change it came from.
    const QString stamp = device.name + QString::number(++device.settings);
    log_.append(device.name + QStringLiteral(": settings ") + QString::number(what) + u' ' + stamp);
    bool applied = true;
    // The change is made and noted in the same function. It refers to locals of this method, which
    // works because WaitFor() does not return before the update is done.
    const Result<Unit> done =
        WaitFor(device.config_repo->UpdateConfigAsync([&](QuintavelConfig config) {
          std::vector<RuleDto> rules = config.Rules.value_or(std::vector<RuleDto>{});
          switch (what) {
            case 0:
              rules.push_back(RuleDto{.Name = QStringLiteral("rule ") + stamp,
                                      .Actions = std::vector<ActionDto>{ActionDto{
                                          .Type = QStringLiteral("setPayee"), .Value = stamp}}});
              mine.added_rules.append(QStringLiteral("rule ") + stamp);
              break;
            case 1:
            case 2: {
              // With no rule to edit or delete the config goes back unchanged and the method
              // returns false, so this draw does not count as an edit.
              if (rules.empty()) {
                applied = false;
                break;
              }
              const auto at =
                  static_cast<std::size_t>(random_.bounded(static_cast<int>(rules.size())));
              const QString name = rules[at].Name.value_or(QString());
              // An edit replaces the actions and keeps the name, because the name is how the
              // checks recognise a rule.
              if (what == 1) {
                rules[at].Actions = std::vector<ActionDto>{
                    ActionDto{.Type = QStringLiteral("setPayee"), .Value = stamp}};
                mine.edited_rules.append(name);
              } else {
                rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(at));
                mine.deleted_rules.append(name);
              }
              break;
            }
            case 3: {
              std::vector<SyncConfig> remotes = config.Remotes.value_or(std::vector<SyncConfig>{});
              const QString id = QStringLiteral("webdav_") + stamp;
              remotes.push_back(WebDavSyncConfig{
                  .Id = id, .Server = {QStringLiteral("https://dav.example/") + stamp}});
              config.Remotes = std::move(remotes);
              mine.added_remotes.append(id);
              break;
            }
            case 4:
              // The stamp is no real currency symbol. It only has to differ between the devices.
              config.CurrencySymbol = stamp;
              mine.currency = stamp;
              break;
            default:
              config.CostBasisMethod = stamp;
              mine.cost_basis = stamp;
          }
          // If there was no rule list and none was added, the list stays absent instead of turning
          // into an empty one. Deleting the last rule of an existing list does write an empty
          // list.
          if (!rules.empty() || config.Rules) config.Rules = std::move(rules);
          return config;
        }));
    EXPECT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
    return applied;
  }

  // Both devices' settings changes are in the merged settings: what one added is there once,
  // what one deleted (and the other left alone) is gone, a setting one changed has its value.
  void ExpectSettings(Device& device) {
    // Reads the file itself and not the settings repository, so it checks what the merge left on
    // disk.
    QFile file(device.folder + QStringLiteral("/quintavel.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<QuintavelConfig> merged =
        QuintavelConfigJsonContext::Deserialize(file.readAll());
    ASSERT_TRUE(merged.has_value());
    // Rule names are unique by their stamp, so a count of two can only come from the merge taking
    // both sides' copy.
    std::map<QString, int> rules;
    for (const RuleDto& rule : merged->Rules.value_or(std::vector<RuleDto>{})) {
      ++rules[rule.Name.value_or(QString())];
    }
    std::map<QString, int> remotes;
    for (const SyncConfig& remote : merged->Remotes.value_or(std::vector<SyncConfig>{})) {
      ++remotes[remote.Id()];
    }
    for (const auto& [count_name, count] : rules) {
      EXPECT_EQ(count, 1) << "rule twice: " << count_name.toStdString();
    }
    for (const auto& [id, count] : remotes)
      EXPECT_EQ(count, 1) << "remote twice: " << id.toStdString();
    EXPECT_EQ(remotes.count(QString::fromLatin1(kRemoteId)), 1U) << "the synced remote is gone";
    // Stands in for a device that changed no settings. It is declared outside the lambda because
    // the lambda returns a reference to it.
    const SettingsChanges none;
    const auto changes = [&](const QString& name) -> const SettingsChanges& {
      const auto found = settings_changes_.find(name);
      return found == settings_changes_.end() ? none : found->second;
    };
    const SettingsChanges& a = changes(a_->name);
    const SettingsChanges& b = changes(b_->name);
    for (const SettingsChanges* side : {&a, &b}) {
      const SettingsChanges& other = side == &a ? b : a;
      for (const QString& name : side->added_rules) {
        // A rule can be added and deleted within one round, so an addition is only expected to
        // survive when neither side deleted it.
        if (!side->deleted_rules.contains(name) && !other.deleted_rules.contains(name)) {
          EXPECT_EQ(rules.count(name), 1U) << "rule lost: " << name.toStdString();
        }
      }
      for (const QString& name : side->deleted_rules) {
        // When one side deleted a rule and the other edited it, the resolver's answer decides, and
        // both outcomes are accepted.
        if (!other.edited_rules.contains(name)) {
          EXPECT_EQ(rules.count(name), 0U) << "rule brought back: " << name.toStdString();
        }
      }
      for (const QString& id : side->added_remotes) {
        // No change here ever removes a remote, so each added one has to be there, without
        // exceptions.
        EXPECT_EQ(remotes.count(id), 1U) << "remote lost: " << id.toStdString();
      }
    }
    const auto expect_value = [](const std::optional<QString>& value,
                                 const std::optional<QString>& mine,
                                 const std::optional<QString>& theirs, const char* what) {
      // If both devices set the value, either may win: with a3 and b2 the merged value must be one
      // of these two. If only one did, its value must have come through, and if neither did,
      // nothing is checked.
      if (mine && theirs) {
        EXPECT_TRUE(value == mine || value == theirs) << what;
      } else if (mine || theirs) {
        EXPECT_EQ(value, mine ? mine : theirs) << what;
      }
    };
    expect_value(merged->CurrencySymbol, a.currency, b.currency, "currency");
    expect_value(merged->CostBasisMethod, a.cost_basis, b.cost_basis, "cost basis");
  }

  // uid -> what the record says, for every record of the device's loaded journal.
  std::map<QString, QString> Contents(Device& device) {
    // If a uid is there twice, the text of the later record is the one that is kept;
    // ExpectRecords() does the counting on the snapshot itself.
    std::map<QString, QString> contents;
    for (const Record& record : UserRecords(device)) contents[UidOf(record)] = Content(record);
    return contents;
  }

  // ---- checks ----

  QStringList TrackedFiles(Device& device) {
    // Lists what git tracks, not what lies in the folder. Stray files are found by the status
    // check in RunRounds().
    QStringList files =
        Git(device.folder, {QStringLiteral("ls-files")}).split(u'\n', Qt::SkipEmptyParts);
    files.sort();
    return files;
  }
  QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so two missing files would compare equal. The
    // status check catches that, as it reports a tracked file that is gone from the folder.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void ExpectHledgerChecks(Device& device) {
    QProcess hledger;
    hledger.start(QStringLiteral("hledger"), {QStringLiteral("-f"), device.Main(),
                                              QStringLiteral("check"), QStringLiteral("accounts")});
    // Waits without a time limit. It returns false if hledger could not be started, so a machine
    // without it fails here and not with a misleading exit code.
    ASSERT_TRUE(hledger.waitForFinished(-1));
    EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  }

  // Per uid, how often the merged journal holds it; per envelope and month, how many allocations.
  void ExpectRecords(Device& device, const std::map<QString, QString>& before,
                     const std::map<QString, QString>& local_after,
                     const std::map<QString, QString>& remote_after) {
    // Two passes follow. The first looks at what the merged journal holds and finds duplicates;
    // the second looks at what the devices held and finds records lost or brought back.
    std::map<QString, int> counts;
    std::map<QString, int> allocations;
    for (const Record& record : device.journal->Snapshot()->Records) {
      const QString uid = UidOf(record);
      if (!uid.isEmpty()) ++counts[uid];
      if (!record.IsVirtual()) continue;
      for (const Posting& posting : *record.Postings) {
        const QString account = posting.Account.ToString();
        // Only the envelope's posting is counted, under a key such as "2024-05 Budget:Food". Two
        // entries under one key mean that the merge kept both devices' allocations and so added
        // them up.
        if (account.contains(QLatin1String("Budget:"))) {
          ++allocations[record.Date.toString(QStringLiteral("yyyy-MM")) + u' ' + account];
        }
      }
    }
    for (const auto& [uid, count] : counts) {
      const auto was = before.find(uid);
      const auto mine = local_after.find(uid);
      const auto theirs = remote_after.find(uid);
      // Both sides must have changed the record, and at least one of them beyond recognition. Only
      // then may the answer leave two versions of it.
      const bool unrecognisable = was != before.end() && mine != local_after.end() &&
                                  theirs != remote_after.end() && mine->second != was->second &&
                                  theirs->second != was->second &&
                                  (Unrecognisable(was->second, mine->second) ||
                                   Unrecognisable(was->second, theirs->second));
      // The uid stays in the set for the rest of the run, because the second copy lives on in the
      // following rounds and would fail the count there. It has to be inserted before the check on
      // the next line.
      if (unrecognisable) twice_allowed_.insert(uid);
      if (!twice_allowed_.count(uid)) EXPECT_EQ(count, 1) << "twice: " << uid.toStdString();
    }
    for (const auto& [key, count] : allocations) {
      EXPECT_EQ(count, 1) << "allocations: " << key.toStdString();
    }
    // Collected from all three states, so a record that is missing from the merged journal is
    // checked as well.
    std::set<QString> uids;
    for (const auto* contents : {&before, &local_after, &remote_after}) {
      for (const auto& [uid, text] : *contents) uids.insert(uid);
    }
    for (const QString& uid : uids) {
      // Compares texts from Content(), so a record edited and then changed back within the round
      // counts as unchanged.
      const auto state = [&](const std::map<QString, QString>& after) {
        const auto was = before.find(uid);
        const auto is = after.find(uid);
        if (is == after.end()) return was == before.end() ? 0 : 1;  // 0 never had, 1 deleted
        if (was == before.end()) return 2;                          // added
        return was->second == is->second ? 3 : 4;                   // unchanged, changed
      };
      const int local = state(local_after);
      const int remote = state(remote_after);
      // For example, deleted on one side and unchanged on the other expects 0; added on one side
      // and unknown to the other expects 1; the same bank row added on both also expects 1.
      const int count = counts.count(uid) ? counts[uid] : 0;
      const bool deleted = local == 1 || remote == 1;
      // A deletion against a change is settled by the resolver. Such a record fails none of the
      // conditions below, whatever its count.
      const bool changed_elsewhere = (local == 1 && remote == 4) || (remote == 1 && local == 4);
      // A record whose date, payee and amount one side all changed is, without an import tag,
      // nothing the merge can tell from a deletion beside an addition: when the other side
      // changed it too, the question is whether to keep that side's version as well.
      const bool unrecognisable = local == 4 && remote == 4 &&
                                  (Unrecognisable(before.at(uid), local_after.at(uid)) ||
                                   Unrecognisable(before.at(uid), remote_after.at(uid)));
      if (unrecognisable || twice_allowed_.count(uid)) {
        if (!deleted) EXPECT_GE(count, 1) << "lost: " << uid.toStdString();
      } else if (!deleted) {
        EXPECT_EQ(count, 1) << "lost: " << uid.toStdString();
      } else if (!changed_elsewhere) {
        EXPECT_EQ(count, 0) << "brought back: " << uid.toStdString();
      }
    }
  }

  void RunRounds(quint32 seed, int rounds) {
    // Every edit and answer draws from this generator, so the seed in a failure message replays
    // the same choices. Adding or removing a draw anywhere changes what all seeds produce.
    random_.seed(seed);
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    RandomResolver resolver_a(random_);
    RandomResolver resolver_b(random_);
    // The sync wants shared pointers, but the resolvers live on this stack. The empty deleters
    // keep them from being deleted, and they must not be used after this method returns.
    auto shared_a = std::shared_ptr<IConflictResolver>(&resolver_a, [](IConflictResolver*) {});
    auto shared_b = std::shared_ptr<IConflictResolver>(&resolver_b, [](IConflictResolver*) {});
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round);
      // Both devices hold the same journal at the start of a round, so reading one of them is
      // enough.
      const std::map<QString, QString> before = Contents(*a_);
      // Log and settings changes describe one round only. The set of records allowed twice is
      // deliberately not cleared with them.
      log_.clear();
      settings_changes_.clear();
      for (Device* device : {a_.get(), b_.get()}) {
        const int edits = 2 + static_cast<int>(random_.bounded(5));
        // Counts only the changes that applied. The loop still ends, because some kinds, such as
        // an addition, always apply.
        for (int made = 0; made < edits;) {
          if (RandomEdit(*device)) ++made;
          ASSERT_FALSE(HasFailure()) << "edit on " << device->name.toStdString();
        }
      }
      // Read only after both devices are done: an edit made by the second one can also delete a
      // record on the first.
      const std::map<QString, QString> first_after = Contents(*a_);
      const std::map<QString, QString> second_after = Contents(*b_);

      // The first device pushes; the second merges it (its own side local); the first takes
      // the result.
      ASSERT_NO_FATAL_FAILURE(SyncOk(*a_, shared_a));
      ASSERT_NO_FATAL_FAILURE(SyncOk(*b_, shared_b));
      ASSERT_NO_FATAL_FAILURE(SyncOk(*a_, shared_a));
      ASSERT_NO_FATAL_FAILURE(Load(*a_));
      ASSERT_NO_FATAL_FAILURE(Load(*b_));

      // The same commit on both sides shows that the first device took the merge as it was and did
      // not add a commit of its own.
      EXPECT_EQ(RevParse(a_->folder, QStringLiteral("HEAD")),
                RevParse(b_->folder, QStringLiteral("HEAD")));
      const QStringList files = TrackedFiles(*a_);
      EXPECT_EQ(files, TrackedFiles(*b_));
      for (const QString& file : files) {
        // Compares the files in the folders byte by byte, which equal commits alone do not cover.
        EXPECT_EQ(ReadFile(a_->folder + u'/' + file), ReadFile(b_->folder + u'/' + file))
            << file.toStdString();
      }
      for (Device* device : {a_.get(), b_.get()}) {
        // Empty output means no modified and no untracked file.
        EXPECT_EQ(Git(device->folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}),
                  QString())
            << device->name.toStdString();
      }
      // One copy is enough for hledger, since the files were just found to be equal.
      ExpectHledgerChecks(*a_);
      // The merge happened on the second device, so its own edits are the local side here and
      // those of the first are the remote side.
      ExpectRecords(*b_, before, second_after, first_after);
      ExpectSettings(*b_);
      // Stops at the first bad round, because later rounds would start from a broken journal and
      // hide the cause.
      ASSERT_FALSE(HasFailure()) << log_.join(u'\n').toStdString();
    }
    // The second device does the merging, so its count tells whether the run had real conflicts to
    // decide.
    std::cout << "[          ] " << rounds << " rounds, " << resolver_b.hunks << " hunks chosen\n";
  }

  // The one source of chance for edits and answers. Record ids from NewV7() do not come from it
  // and differ between runs of the same seed.
  QRandomGenerator random_;
  std::map<QString, SettingsChanges> settings_changes_;
  // Records a round left twice by the user's choice (see Unrecognisable).
  std::set<QString> twice_allowed_;
  // What the devices did this round, shown when a check fails.
  QStringList log_;
  std::unique_ptr<Device> a_;
  std::unique_ptr<Device> b_;
  QString bare_;
  // A placeholder value until SetUp() sets the config for the transport.
  SyncConfig config_ = WebDavSyncConfig{};
  QByteArray saved_tmpdir_;
  std::shared_ptr<HttpClientFactory> http_ = std::make_shared<HttpClientFactory>();
  std::shared_ptr<testing::MemoryCredentialStore> secrets_ =
      std::make_shared<testing::MemoryCredentialStore>();
  // Static, so that the servers and the S3 data last for a whole suite. SetUp() starts them when
  // needed and TearDownTestSuite() ends them.
  static inline std::unique_ptr<QTemporaryDir> s3_data_;
  static inline std::unique_ptr<testing::S3Server> s3_;
  static inline std::unique_ptr<testing::WebDavServer> webdav_;
  static inline std::unique_ptr<testing::SshServer> sshd_;
};

TEST_P(TwoDeviceRandomSyncTest, EveryRoundEndsWithEqualCopiesAndEveryRecordOnce) {
  const bool long_run = !qEnvironmentVariableIsEmpty("QUINTAVEL_LONG_SYNC_TESTS");
  bool given = false;
  // The flag is true only when the variable holds a valid number; with anything else the default
  // seed is used. A given seed is the same for all transports, while the default adds the
  // transport's number so that each draws a run of its own.
  const int seed = qEnvironmentVariableIntValue("QUINTAVEL_SYNC_SEED", &given);
  RunRounds(given ? static_cast<quint32>(seed) : 20261218U + static_cast<quint32>(GetParam()),
            long_run ? 40 : 8);
}

// The cases the random runs first found, each through the repositories of two real copies.
class TwoDeviceSyncCaseTest : public TwoDeviceRandomSyncTest {
 protected:
  // The first device syncs, the second merges with `choice` for every hunk, the first follows.
  std::shared_ptr<testing::RecordingResolver> SyncAll(HunkChoice choice) {
    auto resolver = std::make_shared<testing::RecordingResolver>();
    // The choice is copied into the lambda, since the resolver is returned and outlives this call.
    // Tests read from its list of shown analyses whether, and about what, the merge asked.
    resolver->answer = [choice](const std::vector<FileConflictAnalysis>& analyses) {
      return testing::ChooseEverywhere(analyses, choice);
    };
    // The first device has nothing to decide in either of its syncs: it publishes before the other
    // one and later only takes the finished merge. Local in `choice` therefore means the second
    // device, remote the first.
    SyncOk(*a_, nullptr);
    SyncOk(*b_, resolver);
    SyncOk(*a_, nullptr);
    Load(*a_);
    Load(*b_);
    EXPECT_EQ(RevParse(a_->folder, QStringLiteral("HEAD")),
              RevParse(b_->folder, QStringLiteral("HEAD")));
    return resolver;
  }
  QString Accounts(Device& device) {
    return QString::fromUtf8(ReadFile(device.folder + QStringLiteral("/accounts.journal")));
  }
  // Two new copies of the starting journal, for one case of a table.
  void Restart() {
    // The devices go before their folders are removed, so no service is left working in a deleted
    // folder.
    a_.reset();
    b_.reset();
    QDir(Path(QStringLiteral("a"))).removeRecursively();
    QDir(Path(QStringLiteral("b"))).removeRecursively();
    if (GetParam() == Transport::Git) {
      QDir(Path(QStringLiteral("remote.git"))).removeRecursively();
      // Emptying the remote matters as much as the folders: the new first device would otherwise
      // meet the history of the previous case. The path is the same, so the URL in config_ stays
      // right.
      bare_ = CreateBareRepository(QStringLiteral("remote.git"));
    }
    StartBoth();
  }
  std::optional<Record> ByUid(Device& device, const QString& uid) {
    // Gives the first match as a copy with this device's own record id, which is needed to update
    // or delete it here.
    for (const Record& record : UserRecords(device)) {
      if (UidOf(record) == uid) return record;
    }
    return std::nullopt;
  }
  // Counts duplicates too, which ByUid() and Contents() would not show.
  int CountOf(Device& device, const QString& uid) {
    int count = 0;
    for (const Record& record : UserRecords(device)) count += UidOf(record) == uid ? 1 : 0;
    return count;
  }
  // Takes the old version first and swaps the two for the repository, which wants the new one
  // first.
  void Update(Device& device, const Record& old, const Record& updated) {
    const Result<Record> done = WaitFor(device.records->UpdateAsync(updated, old));
    ASSERT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
  }
  // A value of 1450 sets 14.50 and -14.50. The second posting of the starting records has no
  // amount of its own, so the inferred flag is cleared to make the new one count.
  static Record WithAmount(const Record& record, int cents) {
    std::vector<Posting> postings = record.Postings.ToVector();
    postings[0].Amount = Money(Decimal(cents) / Decimal(100), "$");
    postings[1].Amount = Money(-Decimal(cents) / Decimal(100), "$");
    postings[1].SetInferred(false);
    return record.WithPostings(std::move(postings));
  }
};

// A pending charge posts days later with the tip added: the re-dated record with its new amount
// is still the record the other device edited, deleted or re-dated, within its year or into the
// next one.
TEST_P(TwoDeviceSyncCaseTest, ARecordReDatedWithANewAmountStaysOneRecord) {
  enum class Other { EditPayee, Delete, ReDate };
  // Two ranges, three edits by the other device and two answers make twelve cases, each on fresh
  // copies.
  for (const bool across_years : {false, true}) {
    for (const Other other : {Other::EditPayee, Other::Delete, Other::ReDate}) {
      for (const HunkChoice choice : {HunkChoice::KeepLocal, HunkChoice::KeepRemote}) {
        SCOPED_TRACE(::testing::Message()
                     << "across years " << across_years << ", other " << static_cast<int>(other)
                     << ", choice " << static_cast<int>(choice));
        ASSERT_NO_FATAL_FAILURE(Restart());
        const QString uid = QStringLiteral("s2");  // 2024-03-05 Cinema, $12.00
        const std::optional<Record> original = ByUid(*a_, uid);
        ASSERT_TRUE(original.has_value());
        const QDate posted = across_years ? QDate(2025, 1, 2) : QDate(2024, 3, 9);
        // The first device changes date and amount together, so only payee and accounts are left
        // for the merge to pair the versions by.
        ASSERT_NO_FATAL_FAILURE(
            Update(*a_, *original, WithAmount(*original, 1450).WithDate(posted)));
        // Looked up again on the second device, because the update needs the record as that device
        // has it.
        const std::optional<Record> theirs = ByUid(*b_, uid);
        ASSERT_TRUE(theirs.has_value());
        if (other == Other::EditPayee) {
          ASSERT_NO_FATAL_FAILURE(
              Update(*b_, *theirs, theirs->WithPayee(QStringLiteral("Cinema Royal"))));
        } else if (other == Other::Delete) {
          ASSERT_TRUE(WaitFor(b_->records->DeleteAsync(theirs->Id)).IsOk());
        } else {
          ASSERT_NO_FATAL_FAILURE(Update(*b_, *theirs, theirs->WithDate(QDate(2024, 3, 20))));
        }

        const auto resolver = SyncAll(choice);

        // One question, whose answer leaves the record once (or, for the deletion kept, not at
        // all).
        ASSERT_EQ(resolver->shown.size(), 1U);
        // Summed over all files: a move across the years touches both year files and must still be
        // one hunk, not one per file.
        int hunks = 0;
        for (const FileConflictAnalysis& analysis : resolver->shown[0]) {
          hunks += static_cast<int>(analysis.Hunks->size());
        }
        EXPECT_EQ(hunks, 1);
        // Local is the second device, so only its deletion kept locally removes the record and
        // leaves 7 of the 8. Choosing remote brings back the re-dated version.
        const bool deleted = other == Other::Delete && choice == HunkChoice::KeepLocal;
        EXPECT_EQ(CountOf(*b_, uid), deleted ? 0 : 1);
        EXPECT_EQ(UserRecords(*b_).size(), deleted ? 7U : 8U);
        // The remote side is the one that posted the charge, so its date must be there whatever
        // the other device did.
        if (choice == HunkChoice::KeepRemote) {
          ASSERT_TRUE(ByUid(*b_, uid).has_value());
          EXPECT_EQ(ByUid(*b_, uid)->Date, posted);
        }
        ExpectHledgerChecks(*b_);
      }
    }
  }
}

// Both devices delete a record and one adds another on its day with its accounts (another payee
// and sum): that is an addition, kept whichever side the merge favours, and no question.
TEST_P(TwoDeviceSyncCaseTest, AnAdditionBesideARecordBothDevicesDeletedIsKept) {
  // With the addition on the second device it is the local side while the resolver is set to
  // remote, so it would vanish if the merge treated it as one half of a conflict.
  for (const bool added_on_first : {true, false}) {
    SCOPED_TRACE(added_on_first ? "added on the first device" : "added on the second");
    ASSERT_NO_FATAL_FAILURE(Restart());
    const QString uid = QStringLiteral("s2");  // 2024-03-05 Cinema, Expenses:Food
    for (Device* device : {a_.get(), b_.get()}) {
      const std::optional<Record> gone = ByUid(*device, uid);
      ASSERT_TRUE(gone.has_value());
      // Each device deletes with its own id for the record.
      ASSERT_TRUE(WaitFor(device->records->DeleteAsync(gone->Id)).IsOk());
    }
    Device& adding = added_on_first ? *a_ : *b_;
    Record added;
    added.Id = RecordId::NewV7();
    // The same day and, below, the same accounts as the deleted record, but another payee and
    // amount.
    added.Date = QDate(2024, 3, 5);
    added.Payee = QStringLiteral("Grocer");
    added = added.WithOtherTags(std::vector<Tag>{Tag{QStringLiteral("uid"), QStringLiteral("y")}});
    added = added.WithPostings(std::vector<Posting>{
        Posting{.Account = AccountPath(QStringLiteral("Expenses:Food")), .Amount = Usd(4725)},
        Posting{.Account = AccountPath(QStringLiteral("Assets:Checking")), .Amount = Usd(-4725)}});
    ASSERT_TRUE(WaitFor(adding.records->AddAsync(added)).IsOk());

    const auto resolver = SyncAll(HunkChoice::KeepRemote);

    // An empty list means that the resolver was never called.
    EXPECT_TRUE(resolver->shown.empty());
    for (Device* device : {a_.get(), b_.get()}) {
      EXPECT_EQ(CountOf(*device, QStringLiteral("y")), 1);
      EXPECT_EQ(CountOf(*device, uid), 0);
      // Eight records less the deleted one plus the added one.
      EXPECT_EQ(UserRecords(*device).size(), 8U);
    }
    ExpectHledgerChecks(*b_);
  }
}

TEST_P(TwoDeviceSyncCaseTest, RenamesOfDifferentAccountsOnBothDevicesAreBothKept) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  // Some records post to both accounts: each device rewrites a different line of them.
  ASSERT_TRUE(WaitFor(a_->accounts->RenameAccountAsync(
                          AccountPath(QStringLiteral("Assets:Checking")),
                          AccountPath(QStringLiteral("Assets:Current")), std::nullopt))
                  .IsOk());
  ASSERT_TRUE(WaitFor(b_->accounts->RenameAccountAsync(
                          AccountPath(QStringLiteral("Expenses:Travel")),
                          AccountPath(QStringLiteral("Expenses:Trips")), std::nullopt))
                  .IsOk());

  const auto resolver = SyncAll(HunkChoice::KeepLocal);

  // The first device rewrote all eight records and the second the three on Expenses:Travel. Both
  // changes must be combined within those three without a question.
  EXPECT_TRUE(resolver->shown.empty());
  const QString accounts = Accounts(*b_);
  // The line break is part of the text, so a longer account name with the same beginning would not
  // match.
  EXPECT_TRUE(accounts.contains(QStringLiteral("account Assets:Current\n")));
  EXPECT_TRUE(accounts.contains(QStringLiteral("account Expenses:Trips\n")));
  EXPECT_FALSE(accounts.contains(QStringLiteral("account Assets:Checking\n")));
  EXPECT_FALSE(accounts.contains(QStringLiteral("account Expenses:Travel\n")));
  // The declarations alone do not prove the renames: the postings must have followed them too.
  for (const Record& record : b_->journal->Snapshot()->Records) {
    for (const Posting& posting : *record.Postings) {
      EXPECT_NE(posting.Account.ToString(), QStringLiteral("Assets:Checking"));
      EXPECT_NE(posting.Account.ToString(), QStringLiteral("Expenses:Travel"));
    }
  }
  EXPECT_EQ(UserRecords(*b_).size(), 8U);
  ExpectHledgerChecks(*b_);
}

TEST_P(TwoDeviceSyncCaseTest, TwoRenamesOfOneAccountAreOneChoiceAndNoRecordIsLeftUndeclared) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_TRUE(WaitFor(a_->accounts->RenameAccountAsync(
                          AccountPath(QStringLiteral("Expenses:Travel")),
                          AccountPath(QStringLiteral("Expenses:Trips")), std::nullopt))
                  .IsOk());
  ASSERT_TRUE(WaitFor(b_->accounts->RenameAccountAsync(
                          AccountPath(QStringLiteral("Expenses:Travel")),
                          AccountPath(QStringLiteral("Expenses:Journeys")), std::nullopt))
                  .IsOk());
  // A record the first device adds meanwhile still names the old account.
  Record added =
      NewRecord(*a_, QStringLiteral("late"), QDate(2024, 6, 1), QStringLiteral("Ferry"), 900);
  std::vector<Posting> postings = added.Postings.ToVector();
  // The record is put on the name the first device has just given the account. The second device
  // never had that name, so the merge must keep it declared although its own rename wins.
  postings[0].Account = AccountPath(QStringLiteral("Expenses:Trips"));
  ASSERT_TRUE(WaitFor(a_->records->AddAsync(added.WithPostings(std::move(postings)))).IsOk());

  const auto resolver = SyncAll(HunkChoice::KeepLocal);

  // The declaration and every record on it: one hunk each, the local rename kept; the remote
  // device's new record keeps its account, which stays declared.
  ASSERT_EQ(resolver->shown.size(), 1U);
  const QString accounts = Accounts(*b_);
  // The declaration from the local rename and the one the added record needs are both expected.
  // Without the second, hledger would reject that record.
  EXPECT_TRUE(accounts.contains(QStringLiteral("account Expenses:Journeys\n")));
  EXPECT_TRUE(accounts.contains(QStringLiteral("account Expenses:Trips\n")));
  EXPECT_EQ(UserRecords(*b_).size(), 9U);
  ExpectHledgerChecks(*b_);
}

TEST_P(TwoDeviceSyncCaseTest, TwoAllocationsOfOneEnvelopeAndMonthAreOneChoice) {
  for (const HunkChoice choice : {HunkChoice::KeepLocal, HunkChoice::KeepRemote}) {
    SCOPED_TRACE(choice == HunkChoice::KeepLocal ? "local" : "remote");
    // Each answer needs a journal without the allocations of the one before and a remote without
    // its history.
    QDir(Path(QStringLiteral("a"))).removeRecursively();
    QDir(Path(QStringLiteral("b"))).removeRecursively();
    if (GetParam() == Transport::Git) {
      QDir(Path(QStringLiteral("remote.git"))).removeRecursively();
      bare_ = CreateBareRepository(QStringLiteral("remote.git"));
    }
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    const YearMonth may{2024, 5};
    const AccountPath food(QStringLiteral("Expenses:Food"));
    // The first device, the remote side, assigns $300 and the second, the local side, $200.
    ASSERT_TRUE(WaitFor(a_->budget->SetAllocationAsync(may, food, Usd(30000))).IsOk());
    ASSERT_TRUE(WaitFor(b_->budget->SetAllocationAsync(may, food, Usd(20000))).IsOk());

    const auto resolver = SyncAll(choice);

    ASSERT_EQ(resolver->shown.size(), 1U);
    ASSERT_EQ(resolver->shown[0].size(), 1U);
    ASSERT_EQ(resolver->shown[0][0].Hunks->size(), 1U);
    // Neither allocation was in the common starting journal, so the hunk is two additions in one
    // place and not a change of a shared line.
    EXPECT_EQ(resolver->shown[0][0].Hunks->front().Type, ConflictHunkType::AddAdd);
    const Result<BudgetState> state = WaitFor(b_->budget->GetStateAsync(may, AsOfMode::EndOfMonth));
    ASSERT_TRUE(state.IsOk());
    // Keeping local must give 200 and keeping remote 300. If both entries had survived, the budget
    // would show their sum, 500.
    EXPECT_EQ(state.Value().Categories.value(food).Budgeted.Amount,
              Decimal(choice == HunkChoice::KeepLocal ? 200 : 300));
    ExpectHledgerChecks(*b_);
  }
}

// The case tests run over plain git alone. The base class supports the other transports, but
// Restart() empties only the git remote, so adding one here means clearing its store there as
// well.
INSTANTIATE_TEST_SUITE_P(PlainGit, TwoDeviceSyncCaseTest, ::testing::Values(Transport::Git),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           return std::string(Name(info.param));
                         });

// All five are listed, so S3, WebDav and Sftp show up as skipped in a normal run. The full name to
// filter by ends in the transport, for example "/FolderStore".
INSTANTIATE_TEST_SUITE_P(Transports, TwoDeviceRandomSyncTest,
                         ::testing::Values(Transport::Git, Transport::Folder, Transport::S3,
                                           Transport::WebDav, Transport::Sftp),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           return std::string(Name(info.param));
                         });

}  // namespace two_device_random_sync_test
}  // namespace quintavel
