// Sync runs over real git: two working copies (each with its own git service, configuration
// repository and sync engine) syncing through one bare repository over file://, and one run over
// git's smart HTTP behind a local server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <atomic>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>

#include "Application/ConfigService.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Tasks.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/BareRepositoryFixture.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Git/HttpsGitServer.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Sync/Remotes/GenericGitRemote.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Support/ContextThread.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace sync_service_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::WaitFor;

constexpr char kRemoteId[] = "remote_a1b2c3";
constexpr char kToken[] = "s3cret-token";

const QByteArray kBakery = "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n";
const QByteArray kBooks = "2024-01-02 Books\n    Expenses:Books    $20.00\n    Assets:Checking\n";
const QByteArray kCinema = "2024-01-03 Cinema\n    Expenses:Fun    $12.00\n    Assets:Checking\n";

QByteArray Journal(std::initializer_list<QByteArray> records) {
  QByteArray text;
  for (const QByteArray& record : records) {
    if (!text.isEmpty()) text += '\n';
    text += record;
  }
  return text;
}

QByteArray WithAmount(QByteArray record, const char* from, const char* to) {
  return record.replace(from, to);
}

// Amount texts of parsed blocks follow the user's locale; read them in the US form.
class UsLocale {
 public:
  UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~UsLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

// One device: its journal folder and the services a sync run uses there.
struct Client {
  QString folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<testing::StubSettingsService> settings =
      std::make_shared<testing::StubSettingsService>();
  std::shared_ptr<GitService> git;
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<SyncConfigRepo> config_repo;
  std::shared_ptr<testing::MemoryCredentialStore> secrets =
      std::make_shared<testing::MemoryCredentialStore>();
  std::shared_ptr<ISyncRemoteFactory> factory;
  std::shared_ptr<SyncService> sync;
};

class SyncServiceTest : public testing::BareRepositoryFixture {
 protected:
  void SetUp() override {
    // The plain git remote's working clones go below this test's folder.
    saved_tmpdir_ = qgetenv("TMPDIR");
    QDir().mkpath(Path(QStringLiteral("tmp")));
    qputenv("TMPDIR", Path(QStringLiteral("tmp")).toUtf8());
    bare_ = CreateBareRepository(QStringLiteral("remote.git"));
    config_ = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {FileUrl(bare_)}};
  }
  void TearDown() override {
    if (saved_tmpdir_.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", saved_tmpdir_);
    }
  }

  // A device whose journal lives in the folder `name`, with the real remote factory unless one
  // is given.
  std::unique_ptr<Client> MakeClient(const QString& name,
                                     std::shared_ptr<ISyncRemoteFactory> factory = nullptr) {
    auto client = std::make_unique<Client>();
    client->folder = Path(name);
    QDir().mkpath(client->folder);
    client->git = std::make_shared<GitService>(client->settings, client->bus);
    const QString main_journal = client->folder + QStringLiteral("/main.journal");
    client->config_repo =
        std::make_shared<SyncConfigRepo>([main_journal] { return main_journal; }, client->files);
    client->secrets->secrets.insert(QStringLiteral("sync_%1_pat").arg(kRemoteId), kToken);
    client->factory =
        factory ? std::move(factory)
                : std::make_shared<SyncRemoteFactory>(nullptr, client->secrets,
                                                      std::make_shared<ConfigService>(client->bus));
    client->sync = std::make_shared<SyncService>(client->secrets, client->config_repo, client->git,
                                                 client->files, client->factory,
                                                 std::make_shared<ConflictAnalysisService>());
    return client;
  }

  void Open(Client& client) {
    const Result<> opened = WaitFor(client.git->InitializeAsync(client.folder));
    ASSERT_TRUE(opened.IsOk()) << opened.Error().Message.toStdString();
  }

  Result<RemoteSyncResult> Sync(Client& client,
                                std::shared_ptr<IConflictResolver> resolver = nullptr,
                                std::shared_ptr<IProgress<SyncProgress>> progress = nullptr,
                                std::optional<SyncConfig> config = std::nullopt) {
    return WaitFor(
        client.sync->SyncAsync(config.value_or(config_), std::move(resolver), std::move(progress)));
  }
  void SyncOk(Client& client, std::shared_ptr<IConflictResolver> resolver = nullptr) {
    const Result<RemoteSyncResult> result = Sync(client, std::move(resolver));
    ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  }

  void Write(Client& client, const QString& relative, const QByteArray& bytes) {
    const QString path = client.folder + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(Client& client, const QString& relative) {
    QFile file(client.folder + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void Commit(Client& client, const QString& message) {
    const Result<> committed = WaitFor(client.git->CommitAsync(message));
    ASSERT_TRUE(committed.IsOk()) << committed.Error().Message.toStdString();
  }

  // The first device: a journal of two records, published by its first sync.
  std::unique_ptr<Client> Publisher() {
    auto client = MakeClient(QStringLiteral("a"));
    Write(*client, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
    Open(*client);
    SyncOk(*client);
    return client;
  }
  // A second device that got the journal from the remote and has synced once.
  std::unique_ptr<Client> Joiner() {
    auto client = MakeClient(QStringLiteral("b"));
    QDir(client->folder).removeRecursively();
    Git(Path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), bare_, client->folder});
    Open(*client);
    SyncOk(*client);
    return client;
  }

  QString Head(Client& client) { return RevParse(client.folder, QStringLiteral("HEAD")); }
  QString RemoteTip() { return RevParse(bare_, QStringLiteral("refs/heads/main")); }
  QStringList Parents(const QString& folder, const QString& revision) {
    return Git(folder, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P"),
                        revision})
        .split(u' ', Qt::SkipEmptyParts);
  }
  QByteArray Marker(Client& client) {
    return Read(client, QStringLiteral(".git/quintavel-last-sync-") + kRemoteId);
  }
  bool Merging(Client& client) {
    return QFile::exists(client.folder + QStringLiteral("/.git/MERGE_HEAD"));
  }

  QByteArray saved_tmpdir_;
  QString bare_;
  SyncConfig config_ = GenericGitSyncConfig{};
};

TEST_F(SyncServiceTest, FirstSyncPublishesTheJournalRecordsTheRemoteAndWritesTheMarker) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
  Open(*a);
  auto progress = std::make_shared<testing::CollectingProgress>();

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, progress);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(result.Value(), RemoteSyncResult{});
  EXPECT_EQ(RemoteTip(), Head(*a));
  EXPECT_EQ(Marker(*a), Head(*a).toLatin1());
  EXPECT_EQ(ShowFile(bare_, QStringLiteral("main"), QStringLiteral("main.journal")),
            Journal({kBakery, kBooks}));
  EXPECT_THAT(LogSubjects(bare_, QStringLiteral("main")), ElementsAre("Pre-sync commit"));
  // The folder had no configuration file: it now names the synced remote, and went along.
  const Result<std::vector<SyncConfig>> remotes = WaitFor(a->config_repo->LoadRemotesAsync());
  ASSERT_TRUE(remotes.IsOk());
  EXPECT_THAT(remotes.Value(), ElementsAre(config_));
  EXPECT_FALSE(ShowFile(bare_, QStringLiteral("main"), QStringLiteral("quintavel.json")).isEmpty());
  EXPECT_EQ(progress->Phases(), (QStringList{"Preparing", "Committing local changes",
                                             "Fetching from remote", "Pushing to remote"}));
}

TEST_F(SyncServiceTest, EditsOfDifferentRecordsOnTwoDevicesMergeCleanly) {
  auto a = Publisher();
  auto b = Joiner();
  auto resolver = std::make_shared<testing::RecordingResolver>();
  Write(*a, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$4.00"), kBooks}));
  SyncOk(*a);
  Write(*b, QStringLiteral("main.journal"),
        Journal({kBakery, WithAmount(kBooks, "$20.00", "$25.00")}));

  SyncOk(*b, resolver);

  const QByteArray merged =
      Journal({WithAmount(kBakery, "$3.00", "$4.00"), WithAmount(kBooks, "$20.00", "$25.00")});
  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), merged);
  EXPECT_TRUE(resolver->shown.empty());
  EXPECT_EQ(Parents(b->folder, QStringLiteral("HEAD")).size(), 2);
  EXPECT_EQ(RemoteTip(), Head(*b));
  EXPECT_EQ(Marker(*b), Head(*b).toLatin1());

  SyncOk(*a);
  EXPECT_EQ(Read(*a, QStringLiteral("main.journal")), merged);
  EXPECT_EQ(Head(*a), Head(*b));
}

TEST_F(SyncServiceTest, TheSameRecordEditedOnBothSidesIsOneEditEditHunkAndRemoteChoiceIsCommitted) {
  const UsLocale locale;
  auto a = Publisher();
  auto b = Joiner();
  const QByteArray remote_version = Journal({WithAmount(kBakery, "$3.00", "$4.00"), kBooks});
  Write(*a, QStringLiteral("main.journal"), remote_version);
  SyncOk(*a);
  Write(*b, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$5.00"), kBooks}));
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->answer = [](const std::vector<FileConflictAnalysis>& analyses) {
    return testing::ChooseEverywhere(analyses, HunkChoice::KeepRemote);
  };

  SyncOk(*b, resolver);

  ASSERT_EQ(resolver->shown.size(), 1U);
  ASSERT_EQ(resolver->shown[0].size(), 1U);
  const FileConflictAnalysis& analysis = resolver->shown[0][0];
  EXPECT_EQ(analysis.RelativePath, QStringLiteral("main.journal"));
  EXPECT_TRUE(analysis.IsJournal);
  ASSERT_EQ(analysis.Hunks->size(), 1U);
  const ConflictHunk& hunk = analysis.Hunks->front();
  EXPECT_EQ(hunk.Type, ConflictHunkType::EditEdit);
  ASSERT_TRUE(hunk.OursParsed && hunk.OursParsed->Transaction);
  ASSERT_TRUE(hunk.TheirsParsed && hunk.TheirsParsed->Transaction);
  EXPECT_EQ(hunk.OursParsed->Transaction->Payee, QStringLiteral("Bakery"));
  EXPECT_EQ(hunk.OursParsed->Transaction->Date, QStringLiteral("2024-01-01"));
  EXPECT_EQ(hunk.OursParsed->Transaction->Postings->front().Amount, QStringLiteral("$5.00"));
  EXPECT_EQ(hunk.TheirsParsed->Transaction->Postings->front().Amount, QStringLiteral("$4.00"));

  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), remote_version);
  EXPECT_THAT(LogSubjects(b->folder).mid(0, 1), ElementsAre("Merge remote changes"));
  EXPECT_EQ(Parents(b->folder, QStringLiteral("HEAD")).size(), 2);
  EXPECT_FALSE(Merging(*b));
  EXPECT_TRUE(Git(b->folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
  EXPECT_EQ(RemoteTip(), Head(*b));
  EXPECT_EQ(Marker(*b), Head(*b).toLatin1());
}

TEST_F(SyncServiceTest, ACancelledResolverAbortsTheMergeAndKeepsTheMarker) {
  auto a = Publisher();
  auto b = Joiner();
  Write(*a, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$4.00"), kBooks}));
  SyncOk(*a);
  const QString remote_tip = RemoteTip();
  const QByteArray local_version = Journal({WithAmount(kBakery, "$3.00", "$5.00"), kBooks});
  Write(*b, QStringLiteral("main.journal"), local_version);
  const QByteArray marker = Marker(*b);
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->cancel = true;

  EXPECT_THROW(Sync(*b, resolver), OperationCancelled);

  EXPECT_EQ(resolver->shown.size(), 1U);
  EXPECT_FALSE(Merging(*b));
  EXPECT_THAT(LogSubjects(b->folder).mid(0, 1), ElementsAre("Pre-sync commit"));
  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), local_version);
  EXPECT_TRUE(Git(b->folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
  EXPECT_EQ(Marker(*b), marker);
  EXPECT_EQ(RemoteTip(), remote_tip);
}

// Without a resolver, and with one that answers for no file (which would leave the merge half
// done), every hunk keeps the local side and the merge is completed.
class LocalSideTest : public SyncServiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LocalSideTest, EveryHunkKeepsTheLocalSide) {
  auto a = Publisher();
  auto b = Joiner();
  Write(*a, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$4.00"), kBooks}));
  SyncOk(*a);
  const QByteArray local_version = Journal({WithAmount(kBakery, "$3.00", "$5.00"), kBooks});
  Write(*b, QStringLiteral("main.journal"), local_version);
  auto resolver = GetParam() ? std::make_shared<testing::RecordingResolver>() : nullptr;

  SyncOk(*b, resolver);

  if (resolver) {
    EXPECT_EQ(resolver->shown.size(), 1U);
  }
  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), local_version);
  EXPECT_THAT(LogSubjects(b->folder).mid(0, 1), ElementsAre("Merge remote changes"));
  EXPECT_FALSE(Merging(*b));
  EXPECT_EQ(RemoteTip(), Head(*b));
}

INSTANTIATE_TEST_SUITE_P(Resolvers, LocalSideTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ResolverWithoutAnswer" : "NoResolver";
                         });

// Both devices change the settings: what only one changed is kept from each (rules, remotes,
// account maps, import profiles, single settings), and one setting both changed differently is
// one question, answered like a record's.
class SettingsMergeTest : public SyncServiceTest, public ::testing::WithParamInterface<HunkChoice> {
 protected:
  void Change(Client& client, const std::function<void(QuintavelConfig&)>& change) {
    const Result<Unit> done = WaitFor(client.config_repo->UpdateConfigAsync([change](auto config) {
      change(config);
      return config;
    }));
    ASSERT_TRUE(done.IsOk()) << done.Error().Message.toStdString();
  }
  static RuleDto Rule(const QString& name, const QString& payee) {
    return RuleDto{.Name = name,
                   .Actions = std::vector<ActionDto>{
                       ActionDto{.Type = QStringLiteral("setPayee"), .Value = payee}}};
  }
};

TEST_P(SettingsMergeTest, BothDevicesSettingsAreMergedByTheirParts) {
  auto a = Publisher();
  ASSERT_NO_FATAL_FAILURE(Change(*a, [](QuintavelConfig& c) {
    c.Rules = std::vector<RuleDto>{Rule("coffee", "Cafe"), Rule("rent", "Landlord")};
    c.CurrencySymbol = QStringLiteral("$");
  }));
  Commit(*a, QStringLiteral("settings"));
  SyncOk(*a);
  auto b = Joiner();

  ASSERT_NO_FATAL_FAILURE(Change(*a, [](QuintavelConfig& c) {
    c.Rules->push_back(Rule("fuel", "Station"));
    c.Remotes->push_back(WebDavSyncConfig{.Id = QStringLiteral("webdav_a1b2c3"),
                                          .Server = {QStringLiteral("https://dav.example")}});
    c.AccountMaps = std::vector<AccountMap>{
        AccountMap(AccountMap::SimpleFin{.SourceAccountKey = QStringLiteral("acct-1"),
                                         .QuintavelAccount = QStringLiteral("Assets:Checking")})};
    c.AutoFetchInterval = QStringLiteral("Daily");
    c.CurrencySymbol = QStringLiteral("EUR");
  }));
  SyncOk(*a);
  ASSERT_NO_FATAL_FAILURE(Change(*b, [](QuintavelConfig& c) {
    (*c.Rules)[1] = Rule("rent", "Housing Co");
    c.BankFileImportProfiles = std::vector<BankFileImportProfileDto>{
        BankFileImportProfileDto{.AccountPath = QStringLiteral("Assets:Checking"),
                                 .DateFormat = QStringLiteral("dd.MM.yyyy")}};
    c.CostBasisMethod = QStringLiteral("Lifo");
    c.CurrencySymbol = QStringLiteral("GBP");
  }));
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->answer = [](const std::vector<FileConflictAnalysis>& analyses) {
    return testing::ChooseEverywhere(analyses, GetParam());
  };

  SyncOk(*b, resolver);
  SyncOk(*a);

  ASSERT_EQ(resolver->shown.size(), 1U);
  ASSERT_EQ(resolver->shown[0].size(), 1U);
  const FileConflictAnalysis& shown = resolver->shown[0][0];
  EXPECT_EQ(shown.RelativePath, "quintavel.json");
  ASSERT_EQ(shown.Hunks->size(), 1U);
  const ConflictHunk& hunk = shown.Hunks->front();
  EXPECT_EQ(hunk.Type, ConflictHunkType::EditEdit);
  EXPECT_TRUE(hunk.OursText->contains("GBP"));
  EXPECT_TRUE(hunk.TheirsText->contains("EUR"));
  EXPECT_FALSE(hunk.OursText->contains("rules"));

  for (Client* client : {a.get(), b.get()}) {
    const std::optional<QuintavelConfig> merged =
        QuintavelConfigJsonContext::Deserialize(Read(*client, QStringLiteral("quintavel.json")));
    ASSERT_TRUE(merged.has_value());
    ASSERT_TRUE(merged->Rules.has_value());
    ASSERT_EQ(merged->Rules->size(), 3U);
    EXPECT_EQ((*merged->Rules)[1], Rule("rent", "Housing Co"));
    EXPECT_EQ((*merged->Rules)[2], Rule("fuel", "Station"));
    ASSERT_TRUE(merged->Remotes.has_value());
    EXPECT_EQ(merged->Remotes->size(), 2U);
    ASSERT_TRUE(merged->AccountMaps.has_value());
    EXPECT_EQ(merged->AccountMaps->size(), 1U);
    ASSERT_TRUE(merged->BankFileImportProfiles.has_value());
    EXPECT_EQ(merged->BankFileImportProfiles->size(), 1U);
    EXPECT_EQ(merged->AutoFetchInterval, "Daily");
    EXPECT_EQ(merged->CostBasisMethod, "Lifo");
    EXPECT_EQ(merged->CurrencySymbol, GetParam() == HunkChoice::KeepLocal ? "GBP" : "EUR");
  }
  EXPECT_EQ(Head(*a), Head(*b));
  EXPECT_TRUE(Git(b->folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Choices, SettingsMergeTest,
                         ::testing::Values(HunkChoice::KeepLocal, HunkChoice::KeepRemote),
                         [](const ::testing::TestParamInfo<HunkChoice>& info) {
                           return info.param == HunkChoice::KeepLocal ? "Local" : "Remote";
                         });

TEST_F(SyncServiceTest, SettingsChangedTheSameOnBothSidesOrOnOneAreMergedWithoutAsking) {
  auto a = Publisher();
  auto b = Joiner();
  ASSERT_TRUE(WaitFor(a->config_repo->SaveCurrencyAsync(QStringLiteral("EUR"), "after")).IsOk());
  SyncOk(*a);
  ASSERT_TRUE(WaitFor(b->config_repo->SaveCurrencyAsync(QStringLiteral("EUR"), "after")).IsOk());
  ASSERT_TRUE(WaitFor(b->config_repo->SaveApplyRulesOnImportAsync(false)).IsOk());
  auto resolver = std::make_shared<testing::RecordingResolver>();

  SyncOk(*b, resolver);

  EXPECT_TRUE(resolver->shown.empty());
  const std::optional<QuintavelConfig> merged =
      QuintavelConfigJsonContext::Deserialize(Read(*b, QStringLiteral("quintavel.json")));
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->CurrencySymbol, "EUR");
  EXPECT_EQ(merged->CurrencyPosition, "after");
  EXPECT_EQ(merged->ApplyRulesOnImport, false);
  EXPECT_THAT(LogSubjects(b->folder).mid(0, 1), ElementsAre("Merge remote changes"));
  EXPECT_EQ(RemoteTip(), Head(*b));
}

TEST_F(SyncServiceTest, ConflictsThatMergeBlockByBlockAreWrittenWithoutAsking) {
  auto a = Publisher();
  auto b = Joiner();
  // Remote deletes the second record; local edits the last line of the first, next to it.
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  SyncOk(*a);
  const QByteArray edited = QByteArray(kBakery).replace("Assets:Checking", "Assets:Savings");
  Write(*b, QStringLiteral("main.journal"), Journal({edited, kBooks}));
  auto resolver = std::make_shared<testing::RecordingResolver>();

  SyncOk(*b, resolver);

  EXPECT_TRUE(resolver->shown.empty());
  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), Journal({edited}));
  // Git could not merge the lines: the engine did, by records.
  EXPECT_THAT(LogSubjects(b->folder).mid(0, 1), ElementsAre("Merge remote changes"));
  EXPECT_EQ(RemoteTip(), Head(*b));
}

TEST_F(SyncServiceTest, AWholeFileConflictTakesTheChosenSideByteForByte) {
  auto a = Publisher();
  auto b = Joiner();
  const QByteArray remote_bytes("\x89PNG\r\n\x1a\n\xff\xfe remote", 17);
  const QByteArray local_bytes("\x89PNG\r\n\x1a\n\xff\xfe local", 16);
  Write(*a, QStringLiteral("attachments/scan.png"), remote_bytes);
  SyncOk(*a);
  Write(*b, QStringLiteral("attachments/scan.png"), local_bytes);
  Write(*b, QStringLiteral("notes.txt"), "local\n");
  Write(*a, QStringLiteral("notes.txt"), "remote\n");
  SyncOk(*a);
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->answer = [](const std::vector<FileConflictAnalysis>& analyses) {
    std::vector<FileConflictResolution> resolutions;
    for (const FileConflictAnalysis& analysis : analyses) {
      const HunkChoice choice = analysis.RelativePath.endsWith(QStringLiteral(".png"))
                                    ? HunkChoice::KeepLocal
                                    : HunkChoice::KeepRemote;
      resolutions.push_back(FileConflictResolution{
          analysis.RelativePath, std::make_shared<const std::vector<HunkChoice>>(1, choice)});
    }
    return resolutions;
  };

  SyncOk(*b, resolver);

  ASSERT_EQ(resolver->shown.size(), 1U);
  EXPECT_EQ(resolver->shown[0].size(), 2U);
  EXPECT_EQ(Read(*b, QStringLiteral("attachments/scan.png")), local_bytes);
  EXPECT_EQ(Read(*b, QStringLiteral("notes.txt")), QByteArray("remote\n"));
  EXPECT_EQ(RemoteTip(), Head(*b));
}

// An undo of a step that was synced is a commit of its own that takes the step back: the run
// pushes it like any other commit, and the other device gets it with its next sync.
TEST_F(SyncServiceTest, AfterUndoOfASyncedStepTheUndoIsPushedAsACommitOfItsOwn) {
  auto a = Publisher();
  const QString first = Head(*a);
  const QByteArray before = Read(*a, QStringLiteral("main.journal"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks, kCinema}));
  Commit(*a, QStringLiteral("Add record: Cinema"));
  SyncOk(*a);
  ASSERT_NE(RemoteTip(), first);
  ASSERT_TRUE(WaitFor(a->git->UndoAsync(1)).IsOk());
  ASSERT_NE(Head(*a), first);
  ASSERT_EQ(Read(*a, QStringLiteral("main.journal")), before);
  auto resolver = std::make_shared<testing::RecordingResolver>();
  auto progress = std::make_shared<testing::CollectingProgress>();

  const Result<RemoteSyncResult> result = Sync(*a, resolver, progress);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(RemoteTip(), Head(*a));
  EXPECT_EQ(Marker(*a), Head(*a).toLatin1());
  EXPECT_EQ(LogSubjects(bare_, QStringLiteral("main")).value(0),
            QStringLiteral("Undo: Add record: Cinema"));
  EXPECT_TRUE(resolver->shown.empty());
  EXPECT_FALSE(progress->Phases().contains(QStringLiteral("Merging remote changes")));
}

TEST_F(SyncServiceTest, AfterUndoWithTheRemoteChangedByAnotherDeviceTheRunMergesAndTheUndoStays) {
  auto a = Publisher();
  auto b = Joiner();
  const QByteArray before = Read(*a, QStringLiteral("main.journal"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks, kCinema}));
  Commit(*a, QStringLiteral("Add record: Cinema"));
  SyncOk(*a);
  SyncOk(*b);
  Write(*b, QStringLiteral("prices.journal"), "P 2024-01-05 EUR 1.10 USD\n");
  SyncOk(*b);
  const QString other_device_tip = RemoteTip();
  ASSERT_TRUE(WaitFor(a->git->UndoAsync(1)).IsOk());
  auto progress = std::make_shared<testing::CollectingProgress>();

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, progress);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_TRUE(progress->Phases().contains(QStringLiteral("Merging remote changes")));
  // Nothing the other device pushed was overwritten, and the undo holds.
  EXPECT_EQ(RemoteTip(), Head(*a));
  EXPECT_EQ(Read(*a, QStringLiteral("prices.journal")), QByteArray("P 2024-01-05 EUR 1.10 USD\n"));
  EXPECT_EQ(Read(*a, QStringLiteral("main.journal")), before);
  EXPECT_EQ(Marker(*a), Head(*a).toLatin1());
  SyncOk(*b);
  EXPECT_EQ(Read(*b, QStringLiteral("main.journal")), before);
  (void)other_device_tip;
}

// Two devices change their copies of one journal, then sync one after the other through the bare
// repository; the second one merges, and the first one syncs again. Whatever the user chooses
// for a hunk, both copies end up equal, holding every record either side added or kept, none
// twice, and hledger reads each file.
const QByteArray kDentist =
    "2024-01-04 Dentist\n    Expenses:Health    $80.00\n    Assets:Checking\n";
const QByteArray kElectric =
    "2024-01-05 Electric\n    Expenses:Utilities    $60.00\n    Assets:Checking\n";
const QByteArray kOpening =
    "2025-01-01 Opening balance\n    Assets:Checking    $100.00\n    Equity:Opening\n";
const QByteArray kGym = "2025-01-02 Gym\n    Expenses:Fun    $30.00\n    Assets:Checking\n";
const QByteArray kTaxi = "2025-01-03 Taxi\n    Expenses:Travel    $15.00\n    Assets:Checking\n";

using Files = std::map<QString, QByteArray>;
using RecordsByFile = std::map<QString, std::vector<QByteArray>>;

struct TwoDeviceCase {
  const char* name;
  Files first;   // the device that syncs first: the remote side when the second one merges
  Files second;  // the device that merges: the local side
  RecordsByFile expected;
  RecordsByFile kept_with_local;        // added to `expected` when the user keeps the local side
  RecordsByFile kept_with_remote = {};  // added when the user keeps the remote side
};

void PrintTo(const TwoDeviceCase& c, std::ostream* out) { *out << c.name; }

const QString kMain = QStringLiteral("main.journal");
const QString kYear = QStringLiteral("2025.journal");
const QByteArray kBooksEdited = WithAmount(kBooks, "$20.00", "$22.00");
const QByteArray kBakeryEdited = WithAmount(kBakery, "$3.00", "$3.50");
const QByteArray kBooksLocal = WithAmount(kBooks, "$20.00", "$25.00");
const QByteArray kNewsagent =
    "2024-01-02 Newsagent\n    Expenses:Books    $7.00\n    Assets:Checking\n";
QByteArray FoodBudget(const char* amount) {
  return QByteArray("2024-01-01 * Budget allocation\n    [Budget:Food]    $") + amount +
         "\n    [Income:Ready to Assign]    $-" + amount + "\n";
}
const QByteArray kFoodBudget300 = FoodBudget("300.00");
const QByteArray kFoodBudget200 = FoodBudget("200.00");

const TwoDeviceCase kTwoDeviceCases[] = {
    {"AddAddAtTheEnd",
     {{kMain, Journal({kBakery, kBooks, kCinema, kDentist})}},
     {{kMain, Journal({kBakery, kBooks, kCinema, kElectric})}},
     {{kMain, {kBakery, kBooks, kCinema, kDentist, kElectric}}},
     {}},
    {"AddAddInTheMiddle",
     {{kMain, Journal({kBakery, kDentist, kBooks, kCinema})}},
     {{kMain, Journal({kBakery, kElectric, kBooks, kCinema})}},
     {{kMain, {kBakery, kBooks, kCinema, kDentist, kElectric}}},
     {}},
    {"BothCreateTheNewYearFile",
     {{kYear, Journal({kOpening, kGym})}},
     {{kYear, Journal({kOpening, kTaxi})}},
     {{kMain, {kBakery, kBooks, kCinema}}, {kYear, {kOpening, kGym, kTaxi}}},
     {}},
    {"EditAgainstMove",
     {{kMain, Journal({kBooks, kCinema, kBakery})}},
     {{kMain, Journal({kBakeryEdited, kBooks, kCinema})}},
     {{kMain, {kBakeryEdited, kBooks, kCinema}}},
     {}},
    {"EditAgainstDelete",
     {{kMain, Journal({kBakery, kCinema})}},
     {{kMain, Journal({kBakery, kBooksEdited, kCinema})}},
     {{kMain, {kBakery, kCinema}}},
     {{kMain, {kBooksEdited}}}},
    {"DeleteAgainstDelete",
     {{kMain, Journal({kBakery, kCinema, kDentist})}},
     {{kMain, Journal({kBakery, kCinema, kElectric})}},
     {{kMain, {kBakery, kCinema, kDentist, kElectric}}},
     {}},
    // One device adds a record just before the one both edit: the addition is no version of it.
    {"AnAdditionBeforeAnEditedRecord",
     {{kMain, Journal({kBakery, kBooksEdited, kCinema})}},
     {{kMain, Journal({kBakery, kNewsagent, kBooksLocal, kCinema})}},
     {{kMain, {kBakery, kNewsagent, kCinema}}},
     {{kMain, {kBooksLocal}}},
     {{kMain, {kBooksEdited}}}},
    // One device deletes a record and edits the next, the other edits the deleted one.
    {"ADeletionBesideAnEdit",
     {{kMain, Journal({kBakeryEdited, kBooks, kCinema})}},
     {{kMain, Journal({kBooksLocal, kCinema})}},
     {{kMain, {kBooksLocal, kCinema}}},
     {},
     {{kMain, {kBakeryEdited}}}},
    // One device swaps two records and edits one, the other edits the other.
    {"ASwapWithAnEdit",
     {{kMain, Journal({kBakeryEdited, kBooks, kCinema})}},
     {{kMain, Journal({kBooksLocal, kBakery, kCinema})}},
     {{kMain, {kBakeryEdited, kBooksLocal, kCinema}}},
     {}},
    // Both devices assign the same envelope for the same month.
    {"TwoAllocationsOfOneEnvelopeAndMonth",
     {{kMain, Journal({kBakery, kBooks, kCinema, kFoodBudget300})}},
     {{kMain, Journal({kBakery, kBooks, kCinema, kFoodBudget200})}},
     {{kMain, {kBakery, kBooks, kCinema}}},
     {{kMain, {kFoodBudget200}}},
     {{kMain, {kFoodBudget300}}}},
};

class TwoDeviceSyncTest
    : public SyncServiceTest,
      public ::testing::WithParamInterface<std::tuple<TwoDeviceCase, HunkChoice>> {
 protected:
  // The records of a file, as blocks between blank lines, sorted.
  QStringList Records(Client& client, const QString& relative) {
    QStringList blocks =
        ConflictAnalysisService::SplitIntoBlocks(QString::fromUtf8(Read(client, relative)));
    blocks.sort();
    return blocks;
  }
  static QStringList Sorted(const std::vector<QByteArray>& records) {
    QStringList blocks;
    for (const QByteArray& record : records) blocks << QString::fromUtf8(record).trimmed();
    blocks.sort();
    return blocks;
  }
  void HledgerChecks(Client& client, const QString& relative) {
    QProcess hledger;
    hledger.start(QStringLiteral("hledger"),
                  {QStringLiteral("-f"), client.folder + u'/' + relative, QStringLiteral("check")});
    ASSERT_TRUE(hledger.waitForFinished(-1));
    EXPECT_EQ(hledger.exitCode(), 0)
        << relative.toStdString() << ": " << hledger.readAllStandardError().toStdString();
  }
};

TEST_P(TwoDeviceSyncTest, BothCopiesHoldEveryRecordOnce) {
  const auto& [c, choice] = GetParam();
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, kMain, Journal({kBakery, kBooks, kCinema}));
  Open(*a);
  SyncOk(*a);
  auto b = Joiner();
  for (const auto& [path, bytes] : c.first) Write(*a, path, bytes);
  SyncOk(*a);
  for (const auto& [path, bytes] : c.second) Write(*b, path, bytes);
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->answer = [choice = choice](const std::vector<FileConflictAnalysis>& analyses) {
    return testing::ChooseEverywhere(analyses, choice);
  };

  SyncOk(*b, resolver);
  SyncOk(*a);

  RecordsByFile expected = c.expected;
  for (const auto& [path, records] :
       choice == HunkChoice::KeepLocal ? c.kept_with_local : c.kept_with_remote) {
    expected[path].insert(expected[path].end(), records.begin(), records.end());
  }
  for (Client* client : {a.get(), b.get()}) {
    SCOPED_TRACE(client->folder.toStdString());
    for (const auto& [path, records] : expected) {
      EXPECT_EQ(Records(*client, path), Sorted(records)) << path.toStdString();
      HledgerChecks(*client, path);
    }
    EXPECT_TRUE(
        Git(client->folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}).isEmpty());
    EXPECT_EQ(Head(*client), RemoteTip());
  }
  for (const auto& [path, records] : expected) EXPECT_EQ(Read(*a, path), Read(*b, path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoDeviceSyncTest,
    ::testing::Combine(::testing::ValuesIn(kTwoDeviceCases),
                       ::testing::Values(HunkChoice::KeepLocal, HunkChoice::KeepRemote)),
    [](const ::testing::TestParamInfo<std::tuple<TwoDeviceCase, HunkChoice>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == HunkChoice::KeepLocal ? "KeepLocal" : "KeepRemote");
    });

// Each run's plain git remote keeps a working clone in the temporary folder; none stays behind.
TEST_F(SyncServiceTest, SyncRunsLeaveNoCloneBehind) {
  auto a = Publisher();
  for (int run = 0; run < 4; ++run) {
    Write(*a, kMain, Journal({kBakery, kBooks}) + "\n; run " + QByteArray::number(run) + "\n");
    SyncOk(*a);
  }
  const QDir clones(Path(QStringLiteral("tmp/quintavel-sync")));
  EXPECT_THAT(clones.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), ::testing::IsEmpty());
}

TEST_F(SyncServiceTest, AFailedFetchEndsTheRunAfterThePreSyncCommitAndLeavesTheMarker) {
  auto factory = std::make_shared<testing::StubRemoteFactory>();
  auto a = MakeClient(QStringLiteral("a"), factory);
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const SyncConfig missing =
      GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {FileUrl(Path("nowhere.git"))}};

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, nullptr, missing);

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::GitService::Fetch);
  EXPECT_THAT(LogSubjects(a->folder), ElementsAre("Pre-sync commit"));
  EXPECT_FALSE(QFile::exists(a->folder + QStringLiteral("/.git/quintavel-last-sync-") + kRemoteId));
  EXPECT_THAT(factory->remote->calls,
              ElementsAre("Initialize", "EnsureRemoteExists", "PrepareForPush main"));
}

TEST_F(SyncServiceTest, TheRemoteIsPreparedBeforeAndToldAfterASuccessfulPush) {
  auto factory = std::make_shared<testing::StubRemoteFactory>();
  auto a = MakeClient(QStringLiteral("a"), factory);
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);

  SyncOk(*a);

  EXPECT_THAT(factory->remote->calls, ElementsAre("Initialize", "EnsureRemoteExists",
                                                  "PrepareForPush main", "PostPush main"));
  EXPECT_EQ(RemoteTip(), Head(*a));
}

TEST_F(SyncServiceTest, FailuresOfTheRemoteOrAMissingBranchEndTheRunBeforeAnyCommit) {
  auto factory = std::make_shared<testing::StubRemoteFactory>();
  auto a = MakeClient(QStringLiteral("a"), factory);
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));

  // No repository open: no branch.
  Result<RemoteSyncResult> result = Sync(*a);
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error(),
            (Error{ErrorCode::Sync::NoBranch, QStringLiteral("No current branch detected")}));

  Open(*a);
  factory->remote->ensure_error = Error{ErrorCode::Git::EnsureRemote, QStringLiteral("gone")};
  result = Sync(*a);
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error(), *factory->remote->ensure_error);

  factory->remote->initialize_error = Error{ErrorCode::Sync::NoToken, QStringLiteral("no token")};
  result = Sync(*a);
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error(), *factory->remote->initialize_error);
  EXPECT_TRUE(RevParse(a->folder, QStringLiteral("HEAD")).isEmpty());
}

TEST_F(SyncServiceTest, AFolderWithoutConfigurationGetsOneWithTheRemoteAfterThoseOfTheCopy) {
  auto factory = std::make_shared<testing::StubRemoteFactory>();
  auto a = MakeClient(QStringLiteral("a"), factory);
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const SyncConfig other = DropboxSyncConfig{.Id = "dropbox_0f0f0f", .Path = {"/Apps/Quintavel"}};
  // What another device left in the repository's copy.
  ASSERT_TRUE(WaitFor(a->config_repo->SaveRemotesAsync({other})).IsOk());
  QFile::remove(a->folder + QStringLiteral("/quintavel.json"));

  SyncOk(*a);
  Result<std::vector<SyncConfig>> remotes = WaitFor(a->config_repo->LoadRemotesAsync());
  ASSERT_TRUE(remotes.IsOk());
  EXPECT_THAT(remotes.Value(), ElementsAre(other, config_));

  // Listed already (by id): not added twice.
  QFile::remove(a->folder + QStringLiteral("/quintavel.json"));
  SyncOk(*a);
  remotes = WaitFor(a->config_repo->LoadRemotesAsync());
  EXPECT_THAT(remotes.Value(), ElementsAre(other, config_));
}

TEST_F(SyncServiceTest, ARemoteWithoutIdUsesTheSharedTokenAndMarker) {
  auto a = MakeClient(QStringLiteral("a"));
  a->secrets->secrets.clear();
  a->secrets->secrets.insert(QStringLiteral("sync_pat"), QStringLiteral("shared"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const SyncConfig anonymous = GenericGitSyncConfig{.RemoteUrl = {FileUrl(bare_)}};

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, nullptr, anonymous);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(Read(*a, QStringLiteral(".git/quintavel-last-sync")), Head(*a).toLatin1());
  const auto credentials = WaitFor(a->sync->BuildGitCredentialsAsync(anonymous));
  EXPECT_EQ(credentials.Token, QStringLiteral("shared"));
}

TEST_F(SyncServiceTest, TheRunIsHeldOnItsOwnThreadResolverIncluded) {
  auto a = Publisher();
  auto b = Joiner();
  Write(*a, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$4.00"), kBooks}));
  SyncOk(*a);
  Write(*b, QStringLiteral("main.journal"),
        Journal({WithAmount(kBakery, "$3.00", "$5.00"), kBooks}));
  auto resolver = std::make_shared<testing::RecordingResolver>();
  resolver->answer = [](const std::vector<FileConflictAnalysis>& analyses) {
    return testing::ChooseEverywhere(analyses, HunkChoice::KeepRemote);
  };
  testing::ContextThread worker;
  std::optional<Result<RemoteSyncResult>> outcome;
  std::atomic<bool> done{false};
  Client* device = b.get();
  const SyncConfig config = config_;

  ASSERT_TRUE(worker.Run([&] {
    FireAndForget([](Client* client, SyncConfig config, std::shared_ptr<IConflictResolver> r,
                     std::optional<Result<RemoteSyncResult>>* out,
                     std::atomic<bool>* finished) -> QCoro::Task<> {
      Result<RemoteSyncResult> result = co_await client->sync->SyncAsync(config, r, nullptr);
      *out = result;
      finished->store(true);
    }(device, config, resolver, &outcome, &done));
  }));
  ASSERT_TRUE(testing::WaitUntil([&] { return done.load(); }));

  ASSERT_TRUE(outcome->IsOk()) << outcome->Error().Message.toStdString();
  EXPECT_EQ(resolver->called_on, &worker);
  EXPECT_EQ(RemoteTip(), Head(*b));
}

struct CredentialCase {
  const char* name;
  SyncConfig config;
  QHash<QString, QString> secrets;
  SyncService::GitCredentials expected;
};

void PrintTo(const CredentialCase& c, std::ostream* out) { *out << c.name; }

class GitCredentialsTest : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(GitCredentialsTest, AddressUserAndToken) {
  auto secrets = std::make_shared<testing::MemoryCredentialStore>();
  secrets->secrets = GetParam().secrets;
  SyncService service(secrets, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(WaitFor(service.BuildGitCredentialsAsync(GetParam().config)), GetParam().expected);
}

const QHash<QString, QString> kPat{{"sync_r_pat", "pat-1"}, {"sync_pat", "old"}};
const QHash<QString, QString> kOAuth{
    {"sync_r_pat", "pat-1"}, {"sync_r_oauth_access_token", "oauth-1"}, {"sync_pat", "old"}};

INSTANTIATE_TEST_SUITE_P(
    Kinds, GitCredentialsTest,
    ::testing::Values(
        CredentialCase{"GitHub",
                       GitHubSyncConfig{.Id = "r", .Repo = {"me/books"}},
                       kPat,
                       {"https://github.com/me/books.git", "x-access-token", "pat-1"}},
        CredentialCase{"GitHubOAuth",
                       GitHubSyncConfig{.Id = "r", .Repo = {"me/books"}},
                       kOAuth,
                       {"https://github.com/me/books.git", "x-access-token", "oauth-1"}},
        CredentialCase{"GitLabBlankServer",
                       GitLabSyncConfig{.Id = "r", .Server = {" "}, .Repo = {"grp/sub/books"}},
                       kPat,
                       {"https://gitlab.com/grp/sub/books.git", "pat", "pat-1"}},
        CredentialCase{
            "GitLabOAuthTrailingSlashes",
            GitLabSyncConfig{.Id = "r", .Server = {"https://gl.example//"}, .Repo = {"me/books"}},
            kOAuth,
            {"https://gl.example/me/books.git", "oauth2", "oauth-1"}},
        CredentialCase{
            "Gitea",
            GiteaSyncConfig{.Id = "r", .Server = {"https://tea.example/"}, .Repo = {"me/books"}},
            kPat,
            {"https://tea.example/me/books.git", "x-access-token", "pat-1"}},
        CredentialCase{
            "GiteaOAuth",
            GiteaSyncConfig{.Id = "r", .Server = {"https://tea.example"}, .Repo = {"me/books"}},
            kOAuth,
            {"https://tea.example/me/books.git", "oauth2", "oauth-1"}},
        CredentialCase{"PlainGitAsStored",
                       GenericGitSyncConfig{.Id = "r", .RemoteUrl = {"https://h.example/x.git/"}},
                       kPat,
                       {"https://h.example/x.git/", "git", "pat-1"}},
        CredentialCase{"NoIdTakesTheSharedKey",
                       GitHubSyncConfig{.Repo = {"me/books"}},
                       kOAuth,
                       {"https://github.com/me/books.git", "x-access-token", "old"}},
        CredentialCase{"MissingKeyFallsBackToTheSharedOne",
                       GitHubSyncConfig{.Id = "other", .Repo = {"me/books"}},
                       kPat,
                       {"https://github.com/me/books.git", "x-access-token", "old"}},
        CredentialCase{"AStoredEmptyTokenIsUsed",
                       GitHubSyncConfig{.Id = "r", .Repo = {"a/b"}},
                       {{"sync_r_pat", ""}, {"sync_pat", "old"}, {"sync_r_oauth_access_token", ""}},
                       {"https://github.com/a/b.git", "x-access-token", ""}},
        CredentialCase{"NoTokenAtAll",
                       GitHubSyncConfig{.Id = "r", .Repo = {"a/b"}},
                       {},
                       {"https://github.com/a/b.git", "x-access-token", ""}}),
    [](const ::testing::TestParamInfo<CredentialCase>& info) { return info.param.name; });

TEST(GitCredentialsKindTest, AFileStoreHasNoGitCredentials) {
  SyncService service(std::make_shared<testing::MemoryCredentialStore>(), nullptr, nullptr, nullptr,
                      nullptr, nullptr);
  EXPECT_THROW(WaitFor(service.BuildGitCredentialsAsync(S3SyncConfig{.Id = "s"})),
               InvalidStateError);
}

TEST_F(SyncServiceTest, TheMarkerOfAnyIdStaysInsideTheRepositoryFolder) {
  auto a = MakeClient(QStringLiteral("a"));
  const QString git = a->folder + QStringLiteral("/.git/");
  EXPECT_EQ(a->sync->LastSyncMarkerPath(config_),
            git + QStringLiteral("quintavel-last-sync-") + kRemoteId);
  EXPECT_EQ(a->sync->LastSyncMarkerPath(GenericGitSyncConfig{}),
            git + QStringLiteral("quintavel-last-sync"));
  const std::optional<QString> odd =
      a->sync->LastSyncMarkerPath(GenericGitSyncConfig{.Id = "../../evil/x"});
  ASSERT_TRUE(odd);
  EXPECT_EQ(QFileInfo(*odd).absolutePath(), QFileInfo(git).absolutePath());

  SyncService unloaded(a->secrets,
                       std::make_shared<SyncConfigRepo>([] { return QString(); }, a->files), a->git,
                       a->files, a->factory, std::make_shared<ConflictAnalysisService>());
  EXPECT_FALSE(unloaded.LastSyncMarkerPath(config_));
}

// A folder from elsewhere may hold the marker as a link to a file outside it: the sync writes its
// own marker in the link's place and leaves the linked file as it was.
TEST_F(SyncServiceTest, AMarkerLinkedOutOfTheFolderIsReplacedNotWrittenThrough) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  WriteFile(QStringLiteral("a-old/profile"), "export PATH=/usr/bin\n");
  const QString marker = a->folder + QStringLiteral("/.git/quintavel-last-sync-") + kRemoteId;
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("a-old/profile")), marker));

  SyncOk(*a);

  EXPECT_EQ(ReadFile(QStringLiteral("a-old/profile")), "export PATH=/usr/bin\n");
  EXPECT_FALSE(QFileInfo(marker).isSymLink());
  EXPECT_EQ(Marker(*a), Head(*a).toLatin1());
}

TEST_F(SyncServiceTest, ARemoteWithoutItsSecretFailsWithAClearError) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const Result<RemoteSyncResult> result =
      Sync(*a, nullptr, nullptr, SftpSyncConfig{.Id = "sftp_000000"});
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::Sftp::NoPassword);
  EXPECT_EQ(result.Error().Message, QStringLiteral("SFTP password is required"));
}

TEST_F(SyncServiceTest, SavingTheRemoteListCommitsItAndKeepsPasswordsOutOfIt) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const SyncConfig typed =
      GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {"https://me:hunter2@git.example/b.git"}};

  const Result<> saved = WaitFor(a->sync->ConfigureRemotesAsync({typed}));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_THAT(LogSubjects(a->folder).mid(0, 1), ElementsAre("Update sync settings"));
  EXPECT_THAT(QString::fromUtf8(Read(*a, QStringLiteral("quintavel.json"))).toStdString(),
              HasSubstr("https://me@git.example/b.git"));
  EXPECT_FALSE(Read(*a, QStringLiteral("quintavel.json")).contains("hunter2"));

  SyncService unloaded(a->secrets,
                       std::make_shared<SyncConfigRepo>([] { return QString(); }, a->files), a->git,
                       a->files, a->factory, std::make_shared<ConflictAnalysisService>());
  const Result<> refused = WaitFor(unloaded.ConfigureRemotesAsync({typed}));
  ASSERT_FALSE(refused.IsOk());
  EXPECT_EQ(refused.Error().Message, QStringLiteral("No journal loaded"));
}

// A token written into an address (as the user of an https address, or as a query parameter)
// goes to the secret store, never into the committed configuration; a token already stored for
// the remote is kept.
TEST_F(SyncServiceTest, ATokenTypedIntoAnAddressMovesToTheSecretStore) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const QString github_token = QStringLiteral("ghp_16C7e42F292c6912E7710c838347Ae178B4a");
  const std::vector<SyncConfig> typed{
      GenericGitSyncConfig{.Id = "genericgit_aaaaaa",
                           .RemoteUrl = {"https://" + github_token + "@github.com/me/b.git"}},
      GenericGitSyncConfig{.Id = "genericgit_bbbbbb",
                           .RemoteUrl = {"https://git.example/c.git?private_token=tok-c"}},
      // Stored already: the token in the address does not replace it.
      GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {"https://me:stale@git.example/d.git"}}};

  const Result<> saved = WaitFor(a->sync->ConfigureRemotesAsync(typed));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  const QByteArray config = Read(*a, QStringLiteral("quintavel.json"));
  for (const char* secret : {"ghp_16C7", "tok-c", "stale"}) {
    EXPECT_FALSE(config.contains(secret)) << secret;
  }
  EXPECT_TRUE(config.contains("https://github.com/me/b.git"));
  EXPECT_TRUE(config.contains("https://git.example/c.git"));
  EXPECT_EQ(a->secrets->secrets.value(QStringLiteral("sync_genericgit_aaaaaa_pat")), github_token);
  EXPECT_EQ(a->secrets->secrets.value(QStringLiteral("sync_genericgit_bbbbbb_pat")), "tok-c");
  EXPECT_EQ(a->secrets->secrets.value(QStringLiteral("sync_%1_pat").arg(kRemoteId)), kToken);
}

// A file store's login written into its address goes to the secret store under the keys its
// remote reads; the stored address names no user.
TEST_F(SyncServiceTest, AFileStoreLoginTypedIntoItsAddressMovesToTheSecretStore) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const std::vector<SyncConfig> typed{
      WebDavSyncConfig{.Id = "webdav_aaaaaa",
                       .Server = {"https://alice:pw%21x@dav.example/remote.php/dav"},
                       .Path = {"books"}},
      S3SyncConfig{.Id = "s3_bbbbbb",
                   .Endpoint = {"https://AKIAKEY1:SECRETVALUE2@s3.example/?X-Amz-Signature=sig3"},
                   .Bucket = {"books"},
                   .Region = {"us-east-1"}}};

  const Result<> saved = WaitFor(a->sync->ConfigureRemotesAsync(typed));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  const QByteArray config = Read(*a, QStringLiteral("quintavel.json"));
  for (const char* secret : {"alice", "pw%21x", "pw!x", "AKIAKEY1", "SECRETVALUE2", "sig3"}) {
    EXPECT_FALSE(config.contains(secret)) << secret;
  }
  EXPECT_TRUE(config.contains("https://dav.example/remote.php/dav"));
  EXPECT_TRUE(config.contains("https://s3.example/"));
  const auto& secrets = a->secrets->secrets;
  EXPECT_EQ(secrets.value(QStringLiteral("sync_webdav_aaaaaa_webdav_username")), "alice");
  EXPECT_EQ(secrets.value(QStringLiteral("sync_webdav_aaaaaa_webdav_password")), "pw!x");
  EXPECT_EQ(secrets.value(QStringLiteral("sync_s3_bbbbbb_s3_access_key")), "AKIAKEY1");
  EXPECT_EQ(secrets.value(QStringLiteral("sync_s3_bbbbbb_s3_secret_key")), "SECRETVALUE2");
}

TEST_F(SyncServiceTest, AConnectionTestInitialisesTheRemoteThenTestsIt) {
  auto factory = std::make_shared<testing::StubRemoteFactory>();
  auto a = MakeClient(QStringLiteral("a"), factory);
  EXPECT_TRUE(WaitFor(a->sync->TestConnectionAsync(config_)).IsOk());
  EXPECT_THAT(factory->remote->calls, ElementsAre("Initialize", "TestConnection"));

  factory->remote->initialize_error = Error{ErrorCode::Sync::NoToken, QStringLiteral("none")};
  EXPECT_EQ(WaitFor(a->sync->TestConnectionAsync(config_)).Error(),
            *factory->remote->initialize_error);
}

// A run over git's smart HTTP with Basic authentication, on this machine.
class SyncOverHttpTest : public SyncServiceTest {
 protected:
  void SetUp() override {
    SyncServiceTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("served")));
    Git(Path(QStringLiteral("served")),
        {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
         QStringLiteral("--initial-branch=main"), Path(QStringLiteral("served/books.git"))});
    QDir().mkpath(Path(QStringLiteral("server")));
    // The plain git remote signs in as "pat" for its own clone, the sync run's fetch and push as
    // "git"; like most hosts, the server takes the token under either name.
    server_ = std::make_unique<testing::HttpsGitServer>(testing::HttpsGitServer::Options{
        Path(QStringLiteral("served")), Path(QStringLiteral("server")), QStringLiteral("pat"),
        QString::fromLatin1(kToken), std::nullopt, std::nullopt});
    QString error;
    ASSERT_TRUE(server_->Start(&error)) << error.toStdString();
    QFile users(Path(QStringLiteral("server/lighttpd-users")));
    ASSERT_TRUE(users.open(QIODevice::Append));
    users.write(QByteArray("git:") + kToken + '\n');
  }
  void TearDown() override {
    server_.reset();
    SyncServiceTest::TearDown();
  }

  std::unique_ptr<testing::HttpsGitServer> server_;
};

TEST_F(SyncOverHttpTest, TheTokenAuthenticatesButIsWrittenNowhere) {
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
  Open(*a);
  // A password typed into the address is not needed (the stored token is used) and not kept.
  QString url = server_->Url(QStringLiteral("books.git"));
  url.replace(QStringLiteral("http://"), QStringLiteral("http://alice:typed-password@"));
  const SyncConfig served = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {url}};

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, nullptr, served);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(RevParse(Path(QStringLiteral("served/books.git")), QStringLiteral("refs/heads/main")),
            Head(*a));
  for (const QString& root : {a->folder, Path(QStringLiteral("tmp"))}) {
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      const QByteArray bytes = file.readAll();
      EXPECT_FALSE(bytes.contains(kToken)) << path.toStdString();
      EXPECT_FALSE(bytes.contains("typed-password")) << path.toStdString();
    }
  }
}

TEST_F(SyncOverHttpTest, ATokenGivenOnlyInTheAddressIsUsedFromTheSecretStore) {
  auto a = MakeClient(QStringLiteral("a"));
  a->secrets->secrets.clear();
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
  Open(*a);
  const QString url =
      server_->Url(QStringLiteral("books.git")) + QStringLiteral("?private_token=") + kToken;
  const SyncConfig served = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {url}};

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, nullptr, served);

  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  EXPECT_EQ(RevParse(Path(QStringLiteral("served/books.git")), QStringLiteral("refs/heads/main")),
            Head(*a));
  EXPECT_EQ(a->secrets->secrets.value(QStringLiteral("sync_%1_pat").arg(kRemoteId)), kToken);
  for (const QString& root : {a->folder, Path(QStringLiteral("tmp"))}) {
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      EXPECT_FALSE(file.readAll().contains(kToken)) << path.toStdString();
    }
  }
}

// Every form a credential can take in an address: the run signs in with it (from the secret
// store), and it is written into none of quintavel.json, .git/config or the working clone's
// configuration.
TEST_F(SyncOverHttpTest, NoCredentialFormInAnAddressIsStoredAnywhere) {
  const QString base = server_->Url(QStringLiteral("books%1.git"));
  const QString token = QString::fromLatin1(kToken);
  const QStringList forms = {
      QStringLiteral("http://pat:%1@").arg(token) + base.mid(7),  // a password
      QStringLiteral("http://%1@").arg(token) + base.mid(7),      // a short token as the user
      QStringLiteral(" http://%1@").arg(token) + base.mid(7),     // after a blank
      base + QStringLiteral("?api_key=") + token,
      base + QStringLiteral("?pat=") + token,
      base + QStringLiteral("?pw=") + token,
      base + QStringLiteral("?jwt=") + token,
      base + QStringLiteral("?bearer=") + token,
      base + QStringLiteral("?access=") + token,
      base + QStringLiteral("?password=") + token,
      base + QStringLiteral("?X-Amz-Signature=") + token,
      base + QStringLiteral("#token=") + token,
      base + QStringLiteral(";token=") + token,
  };
  for (int i = 0; i < forms.size(); ++i) {
    const QString address = forms[i].arg(i);
    SCOPED_TRACE(address.toStdString());
    Git(Path(QStringLiteral("served")),
        {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
         QStringLiteral("--initial-branch=main"),
         Path(QStringLiteral("served/books%1.git").arg(i))});
    auto client = MakeClient(QStringLiteral("c%1").arg(i));
    client->secrets->secrets.clear();
    Write(*client, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
    Open(*client);
    const SyncConfig typed = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {address}};

    const Result<> configured = WaitFor(client->sync->ConfigureRemotesAsync({typed}));
    const Result<RemoteSyncResult> result = Sync(*client, nullptr, nullptr, typed);

    ASSERT_TRUE(configured.IsOk()) << configured.Error().Message.toStdString();
    ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
    EXPECT_EQ(client->secrets->secrets.value(QStringLiteral("sync_%1_pat").arg(kRemoteId)), token);
    // The remote's working clone, made from the address as typed; it lives as long as the remote.
    GenericGitRemote remote(client->secrets);
    ASSERT_TRUE(WaitFor(remote.InitializeAsync(typed)).IsOk());
    const Result<std::vector<SyncFileInfo>> listed = WaitFor(remote.ListFilesAsync(QString()));
    ASSERT_TRUE(listed.IsOk()) << listed.Error().Message.toStdString();
    EXPECT_TRUE(Read(*client, QStringLiteral("quintavel.json")).contains("books"));
    EXPECT_TRUE(Read(*client, QStringLiteral(".git/config")).contains("books"));
    int clone_configs = 0;
    for (const QString& root : {client->folder, Path(QStringLiteral("tmp"))}) {
      QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        const QString path = files.next();
        if (root != client->folder && path.endsWith(QStringLiteral("/.git/config"))) {
          ++clone_configs;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(file.readAll().contains(kToken)) << path.toStdString();
      }
    }
    EXPECT_GT(clone_configs, 0);
    EXPECT_FALSE(
        Git(client->folder, {QStringLiteral("log"), QStringLiteral("--all"), QStringLiteral("-p")})
            .contains(token));
  }
}

// An address with a part that might hide a secret under a name of its own is refused with a
// message, by the settings and by a run alike; nothing of it is written.
TEST_F(SyncOverHttpTest, AnAddressThatMightHideASecretIsRefusedAndWrittenNowhere) {
  const QString base = server_->Url(QStringLiteral("books.git"));
  const QString token = QString::fromLatin1(kToken);
  const QStringList forms = {
      base + QStringLiteral("?p=") + token,
      base + QStringLiteral("?a=1?token=") + token,
      base + QStringLiteral("?ref=main&apikey=") + token,
      server_->Url(QStringLiteral("ghp_16C7e42F292c6912E7710c838347Ae178B4a/books.git")),
  };
  auto client = MakeClient(QStringLiteral("c"));
  client->secrets->secrets.clear();
  Write(*client, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*client);
  for (const QString& address : forms) {
    SCOPED_TRACE(address.toStdString());
    const SyncConfig typed = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {address}};

    const Result<> configured = WaitFor(client->sync->ConfigureRemotesAsync({typed}));
    const Result<RemoteSyncResult> result = Sync(*client, nullptr, nullptr, typed);

    ASSERT_FALSE(configured.IsOk());
    EXPECT_THAT(configured.Error().Message.toStdString(), HasSubstr("remote address"));
    EXPECT_FALSE(configured.Error().Message.contains(token));
    ASSERT_FALSE(result.IsOk());
    EXPECT_FALSE(QFile::exists(client->folder + QStringLiteral("/quintavel.json")));
    EXPECT_FALSE(Read(*client, QStringLiteral(".git/config")).contains("books"));
    EXPECT_TRUE(client->secrets->secrets.isEmpty());
  }
}

TEST_F(SyncOverHttpTest, AWrongTokenFailsTheRunInsteadOfSyncingWithAnEmptyRemote) {
  auto a = MakeClient(QStringLiteral("a"));
  a->secrets->secrets.insert(QStringLiteral("sync_%1_pat").arg(kRemoteId), QStringLiteral("wrong"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery}));
  Open(*a);
  const SyncConfig served = GenericGitSyncConfig{
      .Id = kRemoteId, .RemoteUrl = {server_->Url(QStringLiteral("books.git"))}};

  const Result<RemoteSyncResult> result = Sync(*a, nullptr, nullptr, served);

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::Git::EnsureRemote);
  EXPECT_TRUE(RevParse(Path(QStringLiteral("served/books.git")), QStringLiteral("refs/heads/main"))
                  .isEmpty());
}

// What `git init --bare` makes: HEAD names "master", which the sync never pushes.
TEST_F(SyncServiceTest, AClonePicksTheSyncedBranchOfABareRepositoryWhoseHeadNamesMaster) {
  const QString plain = Path(QStringLiteral("plain.git"));
  QDir().mkpath(plain);
  Git(plain, {QStringLiteral("-c"), QStringLiteral("init.defaultBranch=master"),
              QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"), plain});
  ASSERT_EQ(Git(plain, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")}).trimmed(),
            "refs/heads/master");
  config_ = GenericGitSyncConfig{.Id = kRemoteId, .RemoteUrl = {FileUrl(plain)}};
  auto a = MakeClient(QStringLiteral("a"));
  Write(*a, QStringLiteral("main.journal"), Journal({kBakery, kBooks}));
  Open(*a);
  SyncOk(*a);

  auto b = MakeClient(QStringLiteral("b"));
  const QString target = Path(QStringLiteral("b/cloned"));
  const Result<> cloned = WaitFor(b->sync->CloneFromRemoteAsync(config_, target, nullptr));

  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  QFile journal(target + QStringLiteral("/main.journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  EXPECT_EQ(journal.readAll(), Journal({kBakery, kBooks}));
  EXPECT_EQ(Git(target,
                {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")})
                .trimmed(),
            "main");
  // The pushed history, with at most the clone's own settings commit on top.
  const QString pushed = RevParse(plain, QStringLiteral("main"));
  EXPECT_TRUE(RevParse(target, QStringLiteral("HEAD")) == pushed ||
              RevParse(target, QStringLiteral("HEAD~1")) == pushed);
}

// Device B clones with a card of its own making; the cloned settings already name the remote:
// B takes that id (its secrets move there), so device A still finds its token and marker under
// it after B's sync, and A's other remotes stay listed.
TEST_F(SyncServiceTest, ACloneKeepsTheIdTheRemoteHasInTheClonedSettings) {
  auto a = Publisher();
  const Result<Unit> listed = WaitFor(a->config_repo->UpdateConfigAsync([](auto config) {
    config.Remotes->push_back(WebDavSyncConfig{.Id = QStringLiteral("webdav_0f0f0f"),
                                               .Server = {QStringLiteral("https://dav.example")}});
    return config;
  }));
  ASSERT_TRUE(listed.IsOk());
  SyncOk(*a);
  const QByteArray marker = Marker(*a);

  auto b = MakeClient(QStringLiteral("b"));
  const QString fresh_id = QStringLiteral("remote_b0b0b0");
  b->secrets->secrets.clear();
  b->secrets->secrets.insert(SyncCredentialKeys::Pat(fresh_id), QStringLiteral("b-token"));
  const auto* plain = config_.As<GenericGitSyncConfig>();
  SyncConfig card =
      GenericGitSyncConfig{.Id = fresh_id, .RemoteUrl = {plain->RemoteUrl.Value + u'/'}};
  const QString target = Path(QStringLiteral("b/cloned"));
  const Result<> cloned = WaitFor(b->sync->CloneFromRemoteAsync(card, target, nullptr));
  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();

  QFile file(target + QStringLiteral("/quintavel.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<QuintavelConfig> stored =
      QuintavelConfigJsonContext::Deserialize(file.readAll());
  ASSERT_TRUE(stored && stored->Remotes);
  ASSERT_EQ(stored->Remotes->size(), 2U);
  EXPECT_EQ((*stored->Remotes)[0].Id(), kRemoteId);
  EXPECT_EQ((*stored->Remotes)[1].Id(), "webdav_0f0f0f");
  EXPECT_EQ(b->secrets->secrets.value(SyncCredentialKeys::Pat(QString::fromLatin1(kRemoteId))),
            "b-token");
  EXPECT_EQ(Read(*a, QStringLiteral(".git/quintavel-last-sync-") + kRemoteId), marker);
}

}  // namespace sync_service_test
}  // namespace quintavel
