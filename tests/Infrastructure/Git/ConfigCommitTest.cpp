// Every change the program makes to the journal folder's settings file is a commit of its own,
// made when the change is made: git status is clean after it, and one undo takes back exactly
// that change.
#include <gtest/gtest.h>

#include <functional>

#include "Common/Bus/Events.h"
#include "GitServiceFixture.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace {

QCoro::Task<> Announce(std::shared_ptr<LocalBus> bus, QString message) {
  const JournalChangedEvent changed(std::move(message));
  co_await bus->PublishCore(changed);
}

struct ConfigChange {
  const char* Name;
  QString Message;
  std::function<QCoro::Task<Result<Unit>>(SyncConfigRepo&)> Save;
};

class ConfigCommitTest : public GitServiceFixture,
                         public ::testing::WithParamInterface<ConfigChange> {};

TEST_P(ConfigCommitTest, TheChangeIsOneCommitThatOneUndoTakesBack) {
  const ConfigChange change = GetParam();
  WriteJournalFile("main.journal",
                   "2024-01-02 Grocer\n    Expenses:Food  $4.00\n    Assets:Cash\n");
  WriteJournalFile("quintavel.json", "{\"rules\": []}\n");
  Initialize();
  ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Start history"))).IsOk());
  SyncConfigRepo config(
      [this] { return Journal("main.journal"); }, std::make_shared<DesktopFileSystem>(),
      [bus = bus_](QString message) { return Announce(bus, std::move(message)); });
  const QByteArray before = ReadJournalFile("quintavel.json");

  const Result<Unit> saved = WaitFor(change.Save(config));
  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  ASSERT_TRUE(WaitUntil([this] { return CommitCount() == 2; }));
  DrainEvents();
  EXPECT_EQ(LogMessages().value(0), change.Message);
  EXPECT_EQ(Git({"status", "--porcelain", "--untracked-files=all"}), QString());
  EXPECT_NE(ReadJournalFile("quintavel.json"), before);

  const Result<QStringList> undone = WaitFor(service_->UndoAsync(1));
  ASSERT_TRUE(undone.IsOk()) << undone.Error().Message.toStdString();
  EXPECT_EQ(ReadJournalFile("quintavel.json"), before);
  EXPECT_EQ(CommitCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ConfigCommitTest,
    ::testing::Values(
        ConfigChange{"Rule", QStringLiteral("Save rule: Groceries"),
                     [](SyncConfigRepo& r) {
                       return r.UpdateConfigAsync(
                           [](QuintavelConfig config) {
                             config.Rules =
                                 std::vector<RuleDto>{RuleDto{.Name = QStringLiteral("Groceries")}};
                             return config;
                           },
                           {}, QStringLiteral("Save rule: Groceries"));
                     }},
        ConfigChange{"PriceFetchInterval", QStringLiteral("Update price fetch interval"),
                     [](SyncConfigRepo& r) {
                       return r.SaveAutoFetchIntervalAsync(PriceFetchInterval::Daily);
                     }},
        ConfigChange{"ImportProfile", QStringLiteral("Save import profile"),
                     [](SyncConfigRepo& r) {
                       return r.SaveBankFileImportProfileAsync(
                           {.AccountPath = QStringLiteral("Assets:Bank")});
                     }},
        ConfigChange{"AccountMap", QStringLiteral("Update account map"),
                     [](SyncConfigRepo& r) {
                       return r.SaveAccountMapsAsync(
                           std::vector{AccountMap::Hledger{.SourceAccountKey = "k"}});
                     }},
        ConfigChange{"SyncSettings", QStringLiteral("Update sync settings"),
                     [](SyncConfigRepo& r) {
                       return r.SaveRemotesAsync(std::vector<SyncConfig>{GenericGitSyncConfig{
                           .Id = QStringLiteral("a"),
                           .RemoteUrl = {QStringLiteral("https://example.com/books.git")}}});
                     }},
        ConfigChange{
            "CostBasis", QStringLiteral("Update cost basis method"),
            [](SyncConfigRepo& r) { return r.SaveCostBasisMethodAsync(CostBasisMethod::Lifo()); }}),
    [](const ::testing::TestParamInfo<ConfigChange>& info) {
      return std::string(info.param.Name);
    });

}  // namespace
}  // namespace quintavel::testing
