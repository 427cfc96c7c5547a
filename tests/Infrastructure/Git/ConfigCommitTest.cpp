// Every change the program makes to the journal folder's settings file is a commit of its own,
// made when the change is made: git status is clean after it, and one undo takes back exactly
// that change.
#include <gtest/gtest.h>

#include <functional>

#include "Common/Bus/Events.h"
#include "GitServiceFixture.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Pricing/AutoPriceFetcher.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/FakeClock.h"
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

// Stores the prices it is given as the real fetch does, through the journal's price repository.
class StoringFetchService final : public IPriceFetchService {
 public:
  explicit StoringFetchService(std::shared_ptr<PriceRepo> prices) : prices_(std::move(prices)) {}
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken cancel) override {
    const Result<int> saved = co_await prices_->SavePricesAsync(next, cancel);
    co_return PriceFetchResult{.Added = saved.IsOk() ? saved.Value() : 0};
  }
  std::vector<Price> next;

 private:
  std::shared_ptr<PriceRepo> prices_;
};

// An automatic fetch's prices and the time it records are one change: one commit, nothing left
// over, whether the fetch found prices or not.
class PriceFetchCommitTest : public GitServiceFixture {};

TEST_F(PriceFetchCommitTest, AnAutomaticPriceFetchIsOneCommit) {
  WriteJournalFile("main.journal",
                   "2024-01-02 Grocer\n    Expenses:Food  €4.00\n    Assets:Cash\n");
  WriteJournalFile("quintavel.json", "{\"autoFetchInterval\": \"Hourly\"}\n");
  Initialize();
  ASSERT_TRUE(WaitFor(service_->CommitAsync(QStringLiteral("Start history"))).IsOk());
  auto files = std::make_shared<DesktopFileSystem>();
  auto journal = std::make_shared<JournalRepo>(files, bus_);
  ASSERT_TRUE(WaitFor(journal->LoadAsync(Journal("main.journal"))).IsOk());
  auto config = std::make_shared<SyncConfigRepo>(
      [journal] { return journal->MainJournalPath().value_or(QString()); }, files);
  auto prices = std::make_shared<PriceRepo>(
      journal, bus_, std::make_shared<PricesJournalWriter>(journal->Guard(files)));
  auto fetch = std::make_shared<StoringFetchService>(prices);
  const DateTimeOffset start(QDate(2024, 5, 1), 9, 0, 0, 0, std::chrono::minutes(0));
  AutoPriceFetcher fetcher(fetch, config, bus_, std::make_shared<FakeClock>(start));

  fetch->next = {Price{QDate(2024, 5, 1), QStringLiteral("€"), QStringLiteral("$"),
                       Decimal::Parse(QStringLiteral("1.08"))}};
  WaitFor(fetcher.CheckAndFetchAsync(start));
  ASSERT_TRUE(WaitUntil([this] { return CommitCount() == 2; }));
  DrainEvents();
  EXPECT_EQ(CommitCount(), 2);
  EXPECT_EQ(LogMessages().value(0), QStringLiteral("Add 1 price(s)"));
  EXPECT_EQ(Git({"status", "--porcelain", "--untracked-files=all"}), QString());
  EXPECT_TRUE(ReadJournalFile("quintavel.json").contains("lastPriceFetch"));

  // An hour on, nothing new to store: the time alone is the step.
  const QByteArray first = ReadJournalFile("quintavel.json");
  WaitFor(fetcher.CheckAndFetchAsync(
      DateTimeOffset(QDate(2024, 5, 1), 10, 0, 0, 0, std::chrono::minutes(0))));
  ASSERT_TRUE(WaitUntil([this] { return CommitCount() == 3; }));
  DrainEvents();
  EXPECT_EQ(CommitCount(), 3);
  EXPECT_EQ(LogMessages().value(0), QStringLiteral("Record the time of the last price fetch"));
  EXPECT_EQ(Git({"status", "--porcelain", "--untracked-files=all"}), QString());
  EXPECT_NE(ReadJournalFile("quintavel.json"), first);
  journal->Dispose();
}

}  // namespace
}  // namespace quintavel::testing
