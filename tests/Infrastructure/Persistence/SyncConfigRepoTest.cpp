#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Common/Exceptions.h"
#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/ContextThread.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace sync_config_repo_test {

using std::chrono::minutes;
using ::testing::StartsWith;
using testing::WaitFor;
using testing::WaitUntil;

QString U(const char16_t* text) { return QString::fromUtf16(text); }

// The disk, with hooks that run before a whole-file write or an opening for reading (a hook may
// throw to stand for a failing device).
class HookedFileSystem final : public IFileSystem {
 public:
  std::function<void(const QString& path)> before_write;
  std::function<void(const QString& path)> before_open_read;

  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenReadAsync(
      QString path, CancellationToken cancel = {}) override {
    if (before_open_read) before_open_read(path);
    co_return co_await disk_.OpenReadAsync(path, cancel);
  }
  QCoro::Task<Result<std::shared_ptr<QIODevice>>> OpenWriteAsync(
      QString path, CancellationToken cancel = {}) override {
    return disk_.OpenWriteAsync(path, cancel);
  }
  QCoro::Task<Result<QString>> ReadAllTextAsync(QString path,
                                                CancellationToken cancel = {}) override {
    return disk_.ReadAllTextAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> WriteAllTextAsync(QString path, QString content,
                                              CancellationToken cancel = {}) override {
    if (before_write) before_write(path);
    co_return co_await disk_.WriteAllTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> AppendTextAsync(QString path, QString content,
                                            CancellationToken cancel = {}) override {
    return disk_.AppendTextAsync(path, content, cancel);
  }
  QCoro::Task<Result<Unit>> SeekWriteAsync(QString path, qint64 offset, QString content,
                                           CancellationToken cancel = {}) override {
    return disk_.SeekWriteAsync(path, offset, content, cancel);
  }
  QCoro::Task<Result<bool>> FileExistsAsync(QString path, CancellationToken cancel = {}) override {
    return disk_.FileExistsAsync(path, cancel);
  }
  QCoro::Task<Result<bool>> FolderExistsAsync(QString path,
                                              CancellationToken cancel = {}) override {
    return disk_.FolderExistsAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> CreateFolderAsync(QString path,
                                              CancellationToken cancel = {}) override {
    return disk_.CreateFolderAsync(path, cancel);
  }
  QCoro::Task<Result<Unit>> DeleteAsync(QString path, CancellationToken cancel = {}) override {
    return disk_.DeleteAsync(path, cancel);
  }
  QCoro::Task<Result<QStringList>> ListFilesAsync(QString folder, QString pattern,
                                                  CancellationToken cancel = {}) override {
    return disk_.ListFilesAsync(folder, pattern, cancel);
  }
  QCoro::Task<Result<std::vector<DirectoryEntry>>> ListDirectoryAsync(
      QString folder, CancellationToken cancel = {}) override {
    return disk_.ListDirectoryAsync(folder, cancel);
  }
  QCoro::Task<QString> SaveFileToDeviceAsync(QString file_name, QString content) override {
    return disk_.SaveFileToDeviceAsync(file_name, content);
  }

 private:
  DesktopFileSystem disk_;
};

using testing::ContextThread;

const QByteArray kTwoRemotes = R"({
  "remotes": [
    {
      "$type": "git",
      "remoteUrl": {
        "value": "https://example.com/books.git"
      },
      "isGitBacked": true,
      "id": "a"
    },
    {
      "$type": "dropbox",
      "path": {
        "value": "/books"
      },
      "id": "b",
      "isGitBacked": false
    }
  ]
})";

std::vector<SyncConfig> TwoRemotes() {
  return {GenericGitSyncConfig{.Id = QStringLiteral("a"),
                               .RemoteUrl = {QStringLiteral("https://example.com/books.git")}},
          DropboxSyncConfig{.Id = QStringLiteral("b"), .Path = {QStringLiteral("/books")}}};
}

class SyncConfigRepoTest : public testing::TempDirTest {
 protected:
  SyncConfigRepoTest()
      : main_path_(Path(QStringLiteral("main.journal"))),
        files_(std::make_shared<HookedFileSystem>()),
        repo_(std::make_unique<SyncConfigRepo>([this] { return main_path_; }, files_)) {}

  void MakeGitFolder() const { ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral(".git")))); }
  QByteArray Config() const { return ReadFile(QStringLiteral("quintavel.json")); }
  QByteArray Copy() const { return ReadFile(QStringLiteral(".git/quintavel-sync-config.json")); }
  void WriteConfig(const QByteArray& text) const {
    WriteFile(QStringLiteral("quintavel.json"), text);
  }
  void WriteCopy(const QByteArray& text) const {
    WriteFile(QStringLiteral(".git/quintavel-sync-config.json"), text);
  }
  bool HasCopy() const { return Exists(QStringLiteral(".git/quintavel-sync-config.json")); }

  QString main_path_;  // read by the repository, from any thread; empty: no journal loaded
  std::shared_ptr<HookedFileSystem> files_;
  std::unique_ptr<SyncConfigRepo> repo_;
};

// Each setter with a value, for the cases every setter must share.
struct Setter {
  const char* name;
  std::function<QCoro::Task<Result<Unit>>(SyncConfigRepo&)> save;
};

std::vector<Setter> AllSetters() {
  return {
      {"Currency",
       [](SyncConfigRepo& r) { return r.SaveCurrencyAsync(QStringLiteral("$"), "none"); }},
      {"AutoFetchInterval",
       [](SyncConfigRepo& r) { return r.SaveAutoFetchIntervalAsync(PriceFetchInterval::Daily); }},
      {"LastPriceFetch",
       [](SyncConfigRepo& r) { return r.SaveLastPriceFetchAsync(DateTimeOffset::UtcNow()); }},
      {"CostBasisMethod",
       [](SyncConfigRepo& r) { return r.SaveCostBasisMethodAsync(CostBasisMethod::Lifo()); }},
      {"ApplyRulesOnImport", [](SyncConfigRepo& r) { return r.SaveApplyRulesOnImportAsync(true); }},
      {"BankFileImportProfile",
       [](SyncConfigRepo& r) {
         return r.SaveBankFileImportProfileAsync({.AccountPath = QStringLiteral("Assets:Bank")});
       }},
      {"AccountMaps",
       [](SyncConfigRepo& r) {
         return r.SaveAccountMapsAsync(std::vector{AccountMap::Hledger{.SourceAccountKey = "k"}});
       }},
      {"Remotes", [](SyncConfigRepo& r) { return r.SaveRemotesAsync(TwoRemotes()); }},
      {"Update", [](SyncConfigRepo& r) {
         return r.UpdateConfigAsync([](QuintavelConfig config) { return config; });
       }}};
}

// ---- No journal loaded ----

TEST_F(SyncConfigRepoTest, WithoutAJournalLoadersGiveDefaultsAndSettersFail) {
  WriteConfig(kTwoRemotes);  // a file in the working folder must not matter
  main_path_.clear();

  EXPECT_EQ(repo_->GetJournalDirectory(), std::nullopt);
  EXPECT_EQ(repo_->GetConfigPath(), std::nullopt);
  EXPECT_FALSE(WaitFor(repo_->ConfigFileExistsAsync()));
  const auto remotes = WaitFor(repo_->LoadRemotesAsync());
  ASSERT_TRUE(remotes.IsOk());
  EXPECT_TRUE(remotes.Value().empty());
  const auto currency = WaitFor(repo_->LoadCurrencyAsync());
  EXPECT_EQ(currency.first, std::nullopt);
  EXPECT_EQ(currency.second, std::nullopt);
  EXPECT_EQ(WaitFor(repo_->LoadAutoFetchIntervalAsync()), PriceFetchInterval::Off);
  EXPECT_FALSE(WaitFor(repo_->LoadLastPriceFetchAsync()).has_value());
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::Fifo());
  EXPECT_FALSE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
  EXPECT_EQ(WaitFor(repo_->LoadBankFileImportProfileAsync(QStringLiteral("Assets:Bank"))),
            std::nullopt);
  EXPECT_TRUE(WaitFor(repo_->LoadAccountMapsAsync<AccountMap::Hledger>()).empty());

  for (const Setter& setter : AllSetters()) {
    const Result<Unit> saved = WaitFor(setter.save(*repo_));
    ASSERT_FALSE(saved.IsOk()) << setter.name;
    EXPECT_EQ(saved.Error(), (Error{ErrorCode::SyncConfigRepo::Save, "No journal loaded"}))
        << setter.name;
  }
  EXPECT_EQ(Config(), kTwoRemotes);
}

TEST_F(SyncConfigRepoTest, PathsFollowTheLoadedJournal) {
  EXPECT_EQ(repo_->GetJournalDirectory(), Path());
  EXPECT_EQ(repo_->GetConfigPath(), Path(QStringLiteral("quintavel.json")));
  EXPECT_FALSE(WaitFor(repo_->ConfigFileExistsAsync()));

  // Another journal is loaded: the next call works in its folder.
  main_path_ = Path(QStringLiteral("other/2024.journal"));
  WriteFile(QStringLiteral("other/quintavel.json"), "{\"currencyPosition\": \"after\"}");
  EXPECT_EQ(repo_->GetConfigPath(), Path(QStringLiteral("other/quintavel.json")));
  EXPECT_TRUE(WaitFor(repo_->ConfigFileExistsAsync()));
  EXPECT_EQ(WaitFor(repo_->LoadCurrencyAsync()).second, QStringLiteral("after"));
}

// ---- Writing the file and its copy ----

TEST_F(SyncConfigRepoTest, FirstSaveCreatesTheFileWithOnlyThatMemberAndNoGitFolder) {
  ASSERT_TRUE(WaitFor(repo_->SaveCurrencyAsync(U(u"\u20AC"), QStringLiteral("after"))).IsOk());
  EXPECT_EQ(
      Config(),
      QByteArray("{\n  \"currencySymbol\": \"\\u20AC\",\n  \"currencyPosition\": \"after\"\n}"));
  EXPECT_TRUE(WaitFor(repo_->ConfigFileExistsAsync()));
  EXPECT_FALSE(Exists(QStringLiteral(".git")));
}

TEST_F(SyncConfigRepoTest, EveryWriteIsMirroredIntoTheGitFolder) {
  MakeGitFolder();
  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(false)).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"applyRulesOnImport\": false\n}"));
  EXPECT_EQ(Copy(), Config());

  // The copy follows the file even when it had drifted from it.
  WriteCopy("not json");
  ASSERT_TRUE(WaitFor(repo_->SaveCostBasisMethodAsync(CostBasisMethod::Hifo())).IsOk());
  EXPECT_EQ(Copy(), Config());
  EXPECT_THAT(Config().toStdString(), ::testing::HasSubstr("\"costBasisMethod\": \"HIFO\""));
}

TEST_F(SyncConfigRepoTest, GoldenFileKeepsEveryOtherMemberByteForByte) {
  QFile fixture(
      testing::TestDataPath(QStringLiteral("Infrastructure/Persistence/Fixtures/quintavel.json")));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QByteArray golden = fixture.readAll();
  WriteConfig(golden);
  MakeGitFolder();

  // Setting the value it already holds gives the same bytes, in both files.
  ASSERT_TRUE(WaitFor(repo_->SaveCurrencyAsync(U(u"\u20AC"), QStringLiteral("after"))).IsOk());
  EXPECT_EQ(Config(), golden);
  EXPECT_EQ(Copy(), golden);

  ASSERT_TRUE(WaitFor(repo_->SaveAutoFetchIntervalAsync(PriceFetchInterval::Daily)).IsOk());
  QByteArray expected = golden;
  expected.replace("\"autoFetchInterval\": \"Hourly\"", "\"autoFetchInterval\": \"Daily\"");
  ASSERT_NE(expected, golden);
  EXPECT_EQ(Config(), expected);
  EXPECT_EQ(Copy(), expected);
}

TEST_F(SyncConfigRepoTest, FailedCopyDoesNotFailTheSave) {
  // A folder where the copy belongs makes its write fail.
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral(".git/quintavel-sync-config.json"))));
  const Result<Unit> saved = WaitFor(repo_->SaveApplyRulesOnImportAsync(false));
  EXPECT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_EQ(Config(), QByteArray("{\n  \"applyRulesOnImport\": false\n}"));
}

TEST_F(SyncConfigRepoTest, FailedWriteOfTheFileFailsAndWritesNoCopy) {
  MakeGitFolder();
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("quintavel.json"))));
  const Result<Unit> saved = WaitFor(repo_->SaveApplyRulesOnImportAsync(false));
  ASSERT_FALSE(saved.IsOk());
  EXPECT_EQ(saved.Error().Code, ErrorCode::FileSystem::WriteAllText);
  EXPECT_FALSE(HasCopy());
}

// A folder from elsewhere can hold its settings file, or the copy, as a link to a file outside
// it: a save must not write through the link into that file (nor create it when it is missing).
TEST_F(SyncConfigRepoTest, ASettingsFileLinkedOutOfTheFolderIsNeverWrittenThrough) {
  main_path_ = Path(QStringLiteral("books/main.journal"));
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("books/.git"))));
  WriteFile(QStringLiteral("books-old/quintavel.json"), "{}");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("books-old/quintavel.json")),
                          Path(QStringLiteral("books/quintavel.json"))));
  for (const Setter& setter : AllSetters()) {
    const Result<Unit> saved = WaitFor(setter.save(*repo_));
    ASSERT_FALSE(saved.IsOk()) << setter.name;
    EXPECT_EQ(saved.Error().Code, ErrorCode::SyncConfigRepo::Save) << setter.name;
    EXPECT_THAT(saved.Error().Message.toStdString(),
                ::testing::HasSubstr("lies outside the journal folder"))
        << setter.name;
  }
  EXPECT_EQ(ReadFile(QStringLiteral("books-old/quintavel.json")), "{}");
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("books/quintavel.json"))).isSymLink());
  EXPECT_FALSE(Exists(QStringLiteral("books/.git/quintavel-sync-config.json")));

  // A copy that leads out: the file itself is saved, the copy is not.
  ASSERT_TRUE(QFile::remove(Path(QStringLiteral("books/quintavel.json"))));
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("books-old/copy.json")),
                          Path(QStringLiteral("books/.git/quintavel-sync-config.json"))));
  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(true)).IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("books/quintavel.json")),
            "{\n  \"applyRulesOnImport\": true\n}");
  EXPECT_FALSE(Exists(QStringLiteral("books-old/copy.json")));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("books/.git/quintavel-sync-config.json"))).isSymLink());

  // A link to a file that does not exist yet.

  ASSERT_TRUE(QFile::remove(Path(QStringLiteral("books/quintavel.json"))));
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("books-old/missing.json")),
                          Path(QStringLiteral("books/quintavel.json"))));
  EXPECT_FALSE(WaitFor(repo_->SaveApplyRulesOnImportAsync(true)).IsOk());
  EXPECT_FALSE(Exists(QStringLiteral("books-old/missing.json")));
}

TEST_F(SyncConfigRepoTest, NullDocumentCountsAsAnEmptyConfiguration) {
  WriteConfig("null");
  EXPECT_FALSE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
  ASSERT_TRUE(WaitFor(repo_->SaveAutoFetchIntervalAsync(PriceFetchInterval::Hourly)).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"autoFetchInterval\": \"Hourly\"\n}"));
}

TEST_F(SyncConfigRepoTest, UpdateGetsTheStoredRecordAndStoresWhatItReturns) {
  WriteConfig(R"({"currencySymbol": "kr", "unknown": 1})");
  std::optional<QuintavelConfig> seen;
  ASSERT_TRUE(WaitFor(repo_->UpdateConfigAsync([&](QuintavelConfig config) {
                seen = config;
                config.Rules = std::vector<RuleDto>{};
                return config;
              })).IsOk());
  EXPECT_EQ(seen, (QuintavelConfig{.CurrencySymbol = QStringLiteral("kr")}));
  // The unknown key does not survive; an empty rule list is written as an empty array.
  EXPECT_EQ(Config(), QByteArray("{\n  \"rules\": [],\n  \"currencySymbol\": \"kr\"\n}"));
}

TEST_F(SyncConfigRepoTest, RecordTooDeepToWriteIsASerializationErrorAndNothingIsWritten) {
  MakeGitFolder();
  WriteConfig(kTwoRemotes);
  WriteCopy(kTwoRemotes);
  const Result<Unit> saved = WaitFor(repo_->UpdateConfigAsync([](QuintavelConfig config) {
    ConditionGroupDto group{.MatchAll = true};
    for (int i = 0; i < 40; ++i) {
      group = ConditionGroupDto{.MatchAll = true, .Groups = std::vector{group}};
    }
    config.Rules = std::vector{RuleDto{.Conditions = group}};
    return config;
  }));
  ASSERT_FALSE(saved.IsOk());
  EXPECT_EQ(saved.Error().Code, ErrorCode::SyncConfigRepo::Save);
  EXPECT_THAT(saved.Error().Message.toStdString(), StartsWith("Serialization error: "));
  EXPECT_EQ(Config(), kTwoRemotes);
  EXPECT_EQ(Copy(), kTwoRemotes);
}

// ---- A file that cannot be read ----

struct UnreadableFile {
  const char* name;
  QByteArray text;

  friend void PrintTo(const UnreadableFile& c, std::ostream* out) { *out << c.name; }
};

class SyncConfigRepoUnreadableTest : public SyncConfigRepoTest,
                                     public ::testing::WithParamInterface<UnreadableFile> {};

TEST_P(SyncConfigRepoUnreadableTest, SavesFailAndLeaveBothFilesAsTheyWere) {
  const QByteArray bad = GetParam().text;
  MakeGitFolder();
  WriteConfig(bad);
  WriteCopy(kTwoRemotes);

  for (const Setter& setter : AllSetters()) {
    const Result<Unit> saved = WaitFor(setter.save(*repo_));
    ASSERT_FALSE(saved.IsOk()) << setter.name;
    EXPECT_EQ(saved.Error().Code, ErrorCode::SyncConfigRepo::Load) << setter.name;
    EXPECT_THAT(saved.Error().Message.toStdString(), StartsWith("Invalid JSON: ")) << setter.name;
    EXPECT_GT(saved.Error().Message.size(), QStringLiteral("Invalid JSON: ").size());
  }
  EXPECT_EQ(Config(), bad);
  EXPECT_EQ(Copy(), kTwoRemotes);
}

TEST_P(SyncConfigRepoUnreadableTest, LoadersGiveDefaultsAndRemotesComeFromTheCopy) {
  WriteConfig(GetParam().text);
  WriteCopy(kTwoRemotes);
  EXPECT_FALSE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::Fifo());
  EXPECT_EQ(WaitFor(repo_->LoadCurrencyAsync()).first, std::nullopt);
  EXPECT_EQ(WaitFor(repo_->LoadRemotesAsync()).Value(), TwoRemotes());

  // Without the copy, the file's failure is the answer.
  ASSERT_TRUE(QFile::remove(Path(QStringLiteral(".git/quintavel-sync-config.json"))));
  const auto remotes = WaitFor(repo_->LoadRemotesAsync());
  ASSERT_FALSE(remotes.IsOk());
  EXPECT_EQ(remotes.Error().Code, ErrorCode::SyncConfigRepo::Load);
  EXPECT_THAT(remotes.Error().Message.toStdString(), StartsWith("Invalid JSON: "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncConfigRepoUnreadableTest,
    ::testing::Values(
        UnreadableFile{"Empty", ""}, UnreadableFile{"NotJson", "currencySymbol = $"},
        UnreadableFile{"TrailingComma", R"({"currencySymbol": "$",})"},
        UnreadableFile{"Comment", "{\n// mine\n\"currencySymbol\": \"$\"}"},
        UnreadableFile{"TopLevelArray", "[]"},
        UnreadableFile{"WrongType", R"({"applyRulesOnImport": "yes"})"},
        UnreadableFile{"UnknownRemoteKind", R"({"remotes": [{"$type": "ftp"}]})"},
        UnreadableFile{"TypeNotFirst",
                       R"({"accountMaps": [{"displayName": "x", "$type": "ynab4"}]})"},
        UnreadableFile{"PortAsString",
                       R"({"remotes": [{"$type": "sftp", "port": {"value": "22"}}]})"},
        UnreadableFile{"LongDelimiter", R"({"bankFileImportProfiles": [{"delimiter": ";;"}]})"},
        UnreadableFile{"TooDeep", QByteArray(65, '[') + QByteArray(65, ']')},
        UnreadableFile{"Truncated", R"({"remotes": [{"$type": "git")"}));

// ---- Remotes ----

// A settings file far larger than any holds is refused at once, with its name, and every save
// leaves it as it was. (The file is sparse: it takes no room on the disk.)
TEST_F(SyncConfigRepoTest, AnOversizedSettingsFileIsRefusedAndLeftAsItIs) {
  WriteConfig("{}");
  {
    QFile file(Path(QStringLiteral("quintavel.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(SyncConfigRepo::kMaxConfigBytes + 1));
  }

  const auto remotes = WaitFor(repo_->LoadRemotesAsync());
  const Result<Unit> saved = WaitFor(repo_->SaveRemotesAsync(TwoRemotes()));

  ASSERT_FALSE(remotes.IsOk());
  EXPECT_EQ(remotes.Error().Code, ErrorCode::SyncConfigRepo::Load);
  EXPECT_EQ(remotes.Error().Message,
            "The settings file " + Path(QStringLiteral("quintavel.json")) +
                " is larger than 16 MB, more than any settings file holds; it was not read.");
  ASSERT_FALSE(saved.IsOk());
  EXPECT_EQ(QFileInfo(Path(QStringLiteral("quintavel.json"))).size(),
            SyncConfigRepo::kMaxConfigBytes + 1);
}

TEST_F(SyncConfigRepoTest, RemotesSaveAndLoadInOrder) {
  MakeGitFolder();
  ASSERT_TRUE(WaitFor(repo_->SaveRemotesAsync(TwoRemotes())).IsOk());
  EXPECT_EQ(Config(), kTwoRemotes);
  EXPECT_EQ(Copy(), kTwoRemotes);
  EXPECT_EQ(WaitFor(repo_->LoadRemotesAsync()).Value(), TwoRemotes());
}

TEST_F(SyncConfigRepoTest, SavingNoRemotesRemovesTheMemberFromBothFiles) {
  MakeGitFolder();
  WriteConfig(R"({"remotes": [{"$type": "dropbox"}], "currencyPosition": "none"})");
  ASSERT_TRUE(WaitFor(repo_->SaveRemotesAsync({})).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"currencyPosition\": \"none\"\n}"));
  EXPECT_EQ(Copy(), Config());
  const auto remotes = WaitFor(repo_->LoadRemotesAsync());
  ASSERT_TRUE(remotes.IsOk());
  EXPECT_TRUE(remotes.Value().empty());
}

TEST_F(SyncConfigRepoTest, RemotesComeFromTheCopyWhenTheFileHasNone) {
  WriteCopy(kTwoRemotes);
  // No file at all.
  EXPECT_EQ(WaitFor(repo_->LoadRemotesAsync()).Value(), TwoRemotes());
  // A file without remotes.
  WriteConfig(R"({"currencySymbol": "$"})");
  EXPECT_EQ(WaitFor(repo_->LoadRemotesAsync()).Value(), TwoRemotes());
  // The file's own remotes win.
  WriteConfig(R"({"remotes": [{"$type": "dropbox", "id": "own"}]})");
  EXPECT_EQ(WaitFor(repo_->LoadRemotesAsync()).Value(),
            std::vector<SyncConfig>{DropboxSyncConfig{.Id = QStringLiteral("own")}});
  // An unreadable copy leaves the file's (empty) answer standing.
  WriteConfig("{}");
  WriteCopy("{");
  const auto remotes = WaitFor(repo_->LoadRemotesAsync());
  ASSERT_TRUE(remotes.IsOk());
  EXPECT_TRUE(remotes.Value().empty());
}

TEST_F(SyncConfigRepoTest, RemotesCanBeSavedIntoAnotherFolder) {
  main_path_.clear();  // a fresh clone is stored before any journal is loaded
  const QString clone = Path(QStringLiteral("clone"));
  ASSERT_TRUE(QDir().mkpath(clone + QStringLiteral("/.git")));
  ASSERT_TRUE(WaitFor(repo_->SaveRemotesAsync(TwoRemotes(), clone)).IsOk());
  EXPECT_EQ(ReadFile(QStringLiteral("clone/quintavel.json")), kTwoRemotes);
  EXPECT_EQ(ReadFile(QStringLiteral("clone/.git/quintavel-sync-config.json")), kTwoRemotes);
  EXPECT_FALSE(Exists(QStringLiteral("quintavel.json")));
}

// ---- Single members ----

TEST_F(SyncConfigRepoTest, CurrencyIsStoredExactlyAsPassed) {
  ASSERT_TRUE(
      WaitFor(repo_->SaveCurrencyAsync(QStringLiteral("CHF"), QStringLiteral("none"))).IsOk());
  auto [symbol, position] = WaitFor(repo_->LoadCurrencyAsync());
  EXPECT_EQ(symbol, QStringLiteral("CHF"));
  EXPECT_EQ(position, QStringLiteral("none"));

  // An empty symbol is a symbol; a null one leaves the member out.
  ASSERT_TRUE(
      WaitFor(repo_->SaveCurrencyAsync(QStringLiteral(""), QStringLiteral("after"))).IsOk());
  EXPECT_EQ(WaitFor(repo_->LoadCurrencyAsync()).first, QStringLiteral(""));
  ASSERT_TRUE(WaitFor(repo_->SaveCurrencyAsync(std::nullopt, QStringLiteral("before"))).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"currencyPosition\": \"before\"\n}"));
  std::tie(symbol, position) = WaitFor(repo_->LoadCurrencyAsync());
  EXPECT_EQ(symbol, std::nullopt);
  EXPECT_EQ(position, QStringLiteral("before"));

  // Stored texts come back as they are, even outside the vocabulary.
  WriteConfig(R"({"currencySymbol": " $ ", "currencyPosition": "AFTER"})");
  std::tie(symbol, position) = WaitFor(repo_->LoadCurrencyAsync());
  EXPECT_EQ(symbol, QStringLiteral(" $ "));
  EXPECT_EQ(position, QStringLiteral("AFTER"));
}

TEST_F(SyncConfigRepoTest, AutoFetchIntervalReadsNamesAndNumbers) {
  const std::vector<std::pair<const char*, PriceFetchInterval>> cases = {
      {"Off", PriceFetchInterval::Off},     {"Hourly", PriceFetchInterval::Hourly},
      {"Daily", PriceFetchInterval::Daily}, {"1", PriceFetchInterval::Hourly},
      {"2", PriceFetchInterval::Daily},     {"hourly", PriceFetchInterval::Off},
      {"7", PriceFetchInterval::Off},       {"", PriceFetchInterval::Off}};
  for (const auto& [stored, expected] : cases) {
    WriteConfig(QByteArray("{\"autoFetchInterval\": \"") + stored + "\"}");
    EXPECT_EQ(WaitFor(repo_->LoadAutoFetchIntervalAsync()), expected) << stored;
  }
  ASSERT_TRUE(WaitFor(repo_->SaveAutoFetchIntervalAsync(PriceFetchInterval::Daily)).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"autoFetchInterval\": \"Daily\"\n}"));
}

TEST_F(SyncConfigRepoTest, LastPriceFetchRoundTripsInItsOwnOffset) {
  EXPECT_EQ(WaitFor(repo_->LoadLastPriceFetchAsync()), std::nullopt);
  const DateTimeOffset fetched(QDate(2024, 3, 5), 14, 7, 9, 1234567, minutes(60));
  ASSERT_TRUE(WaitFor(repo_->SaveLastPriceFetchAsync(fetched)).IsOk());
  EXPECT_EQ(Config(),
            QByteArray("{\n  \"lastPriceFetch\": \"2024-03-05T14:07:09.1234567\\u002B01:00\"\n}"));
  const auto loaded = WaitFor(repo_->LoadLastPriceFetchAsync());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->ToRoundTripString(), fetched.ToRoundTripString());

  WriteConfig(R"({"lastPriceFetch": "last Tuesday"})");
  EXPECT_EQ(WaitFor(repo_->LoadLastPriceFetchAsync()), std::nullopt);
}

TEST_F(SyncConfigRepoTest, CostBasisMethodMatchesNamesExactly) {
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::Fifo());
  WriteConfig(R"({"costBasisMethod": "lifo"})");
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::Fifo());
  WriteConfig(R"({"costBasisMethod": "Average cost"})");
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::AverageCost());
  ASSERT_TRUE(WaitFor(repo_->SaveCostBasisMethodAsync(CostBasisMethod::Lifo())).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"costBasisMethod\": \"LIFO\"\n}"));
  EXPECT_EQ(WaitFor(repo_->LoadCostBasisMethodAsync()), CostBasisMethod::Lifo());
}

TEST_F(SyncConfigRepoTest, ApplyRulesOnImportDefaultsToFalseAndStoresBoth) {
  WriteConfig(R"({"currencySymbol": "$"})");
  EXPECT_FALSE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(true)).IsOk());
  EXPECT_TRUE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(false)).IsOk());
  EXPECT_FALSE(WaitFor(repo_->LoadApplyRulesOnImportAsync()));
}

TEST_F(SyncConfigRepoTest, ProfileReplacesTheOneOfTheSameAccountIgnoringCaseAndGoesLast) {
  WriteConfig(R"({"bankFileImportProfiles": [
    {"accountPath": "assets:checking", "delimiter": ","},
    {"delimiter": "|"},
    {"accountPath": "Liabilities:Card"}]})");
  const BankFileImportProfile profile{.AccountPath = QStringLiteral("Assets:Checking"),
                                      .Delimiter = QChar(u';'),
                                      .DateFormat = QStringLiteral("dd.MM.yyyy"),
                                      .InvertAmounts = true,
                                      .UseSplitAmounts = false,
                                      .ColumnMappings = BankFileImportProfile::ColumnMapping{
                                          {U(u"Betrag (\u20AC)"), QStringLiteral("Amount")},
                                          {QStringLiteral("Buchungstag"), QStringLiteral("Date")}}};
  ASSERT_TRUE(WaitFor(repo_->SaveBankFileImportProfileAsync(profile)).IsOk());

  const auto stored = QuintavelConfigJsonContext::Deserialize(Config());
  ASSERT_TRUE(stored && stored->BankFileImportProfiles);
  const auto& profiles = *stored->BankFileImportProfiles;
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[0].Delimiter, QChar(u'|'));  // no account path: kept, matches nothing
  EXPECT_EQ(profiles[1].AccountPath, QStringLiteral("Liabilities:Card"));
  EXPECT_EQ(profiles[2], BankFileImportProfileDto::FromProfile(profile));

  EXPECT_EQ(WaitFor(repo_->LoadBankFileImportProfileAsync(QStringLiteral("ASSETS:CHECKING"))),
            profile);
  EXPECT_EQ(WaitFor(repo_->LoadBankFileImportProfileAsync(QStringLiteral("Assets:Savings"))),
            std::nullopt);
}

TEST_F(SyncConfigRepoTest, AccountMapsOfOneKindAreReplacedAndOtherKindsKept) {
  WriteConfig(R"({"accountMaps": [
    {"$type": "harrowmint", "sourceAccountKey": "old"},
    {"$type": "simplefin", "isEnabled": false, "sourceAccountKey": "sf"}]})");
  const AccountMap::SimpleFin simplefin{.SourceAccountKey = QStringLiteral("sf"),
                                        .IsEnabled = false};
  const std::vector<AccountMap::Harrowmint> banks = {
      {.SourceAccountKey = QStringLiteral("a"), .ScriptPath = QStringLiteral("banks/a.js")},
      {.SourceAccountKey = QStringLiteral("b"), .QuintavelAccount = QStringLiteral("Assets:B")}};

  EXPECT_EQ(WaitFor(repo_->LoadAccountMapsAsync<AccountMap::Harrowmint>()),
            std::vector<AccountMap::Harrowmint>{{.SourceAccountKey = QStringLiteral("old")}});
  ASSERT_TRUE(WaitFor(repo_->SaveAccountMapsAsync(banks)).IsOk());
  EXPECT_EQ(QuintavelConfigJsonContext::Deserialize(Config())->AccountMaps,
            (std::vector<AccountMap>{simplefin, banks[0], banks[1]}));
  EXPECT_EQ(WaitFor(repo_->LoadAccountMapsAsync<AccountMap::Harrowmint>()), banks);
  EXPECT_EQ(WaitFor(repo_->LoadAccountMapsAsync<AccountMap::SimpleFin>()), std::vector{simplefin});
  EXPECT_TRUE(WaitFor(repo_->LoadAccountMapsAsync<AccountMap::YnabApi>()).empty());

  ASSERT_TRUE(WaitFor(repo_->SaveAccountMapsAsync(std::vector<AccountMap::Harrowmint>{})).IsOk());
  EXPECT_EQ(QuintavelConfigJsonContext::Deserialize(Config())->AccountMaps,
            std::vector<AccountMap>{simplefin});
  // The last map gone, the member goes too.
  ASSERT_TRUE(WaitFor(repo_->SaveAccountMapsAsync(std::vector<AccountMap::SimpleFin>{})).IsOk());
  EXPECT_EQ(Config(), QByteArray("{}"));
}

// ---- Concurrency, cancellation and exceptions ----

QCoro::Task<> SaveAndNote(SyncConfigRepo* repo, DateTimeOffset time,
                          std::shared_ptr<std::optional<Result<Unit>>> result,
                          std::shared_ptr<std::atomic<bool>> done) {
  *result = co_await repo->SaveLastPriceFetchAsync(time);
  done->store(true);
}

TEST_F(SyncConfigRepoTest, TwoSettersAtOnceOneFromAWorkerThreadBothPersist) {
  MakeGitFolder();
  ContextThread worker;
  const DateTimeOffset fetched(QDate(2024, 6, 1), 8, 0, 0, 0, minutes(0));
  auto worker_result = std::make_shared<std::optional<Result<Unit>>>();
  auto worker_done = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> started{false};
  // The main thread's save has read the file and is about to write it: now the worker's save
  // starts. Without the lock it would read the old file too, and one change would be lost.
  files_->before_write = [&](const QString&) {
    if (started.exchange(true)) return;
    ASSERT_TRUE(worker.Run(
        [&] { FireAndForget(SaveAndNote(repo_.get(), fetched, worker_result, worker_done)); }));
    EXPECT_FALSE(worker_done->load()) << "the worker's save did not wait for the first one";
  };

  ASSERT_TRUE(WaitFor(repo_->SaveCostBasisMethodAsync(CostBasisMethod::Hifo())).IsOk());
  ASSERT_TRUE(WaitUntil([&] { return worker_done->load(); }));
  ASSERT_TRUE(worker_result->has_value() && (*worker_result)->IsOk());

  EXPECT_EQ(Config(),
            QByteArray("{\n  \"lastPriceFetch\": \"2024-06-01T08:00:00.0000000\\u002B00:00\","
                       "\n  \"costBasisMethod\": \"HIFO\"\n}"));
  EXPECT_EQ(Copy(), Config());
}

TEST_F(SyncConfigRepoTest, CancelledWaitForTheLockEndsTheUpdateBeforeAnythingIsRead) {
  CancellationTokenSource cancel;
  std::optional<QCoro::Task<Result<Unit>>> waiting;
  bool second_update_ran = false;
  bool hooked = false;
  files_->before_write = [&](const QString&) {
    if (std::exchange(hooked, true)) return;
    waiting.emplace(repo_->UpdateConfigAsync(
        [&](QuintavelConfig config) {
          second_update_ran = true;
          return config;
        },
        cancel.Token()));
    cancel.Cancel();
  };

  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(false)).IsOk());
  ASSERT_TRUE(waiting.has_value());
  EXPECT_THROW(WaitFor(std::move(*waiting)), OperationCancelled);
  EXPECT_FALSE(second_update_ran);
  EXPECT_EQ(Config(), QByteArray("{\n  \"applyRulesOnImport\": false\n}"));

  // An already cancelled token ends the update at once.
  EXPECT_THROW(WaitFor(repo_->SaveApplyRulesOnImportAsync(true, cancel.Token())),
               OperationCancelled);
  EXPECT_EQ(Config(), QByteArray("{\n  \"applyRulesOnImport\": false\n}"));
}

TEST_F(SyncConfigRepoTest, ExceptionWhileReadingPassesThroughAndReleasesTheLock) {
  WriteConfig("{}");
  bool thrown = false;
  files_->before_open_read = [&](const QString&) {
    if (std::exchange(thrown, true)) return;
    throw std::runtime_error("device gone");
  };
  EXPECT_THROW(WaitFor(repo_->SaveApplyRulesOnImportAsync(false)), std::runtime_error);
  EXPECT_EQ(Config(), QByteArray("{}"));
  // The lock was given back: the next update goes through.
  ASSERT_TRUE(WaitFor(repo_->SaveApplyRulesOnImportAsync(false)).IsOk());
  EXPECT_EQ(Config(), QByteArray("{\n  \"applyRulesOnImport\": false\n}"));
}

}  // namespace sync_config_repo_test
}  // namespace quintavel
