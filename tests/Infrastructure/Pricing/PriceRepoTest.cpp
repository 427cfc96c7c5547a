#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <algorithm>

#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace price_repo_test {

using testing::RecordingFileSystem;
using testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
Price P(const char* date, const char* from, const char* rate, const char* to) {
  return Price{Day(date), QString::fromUtf8(from), QString::fromUtf8(to), D(rate)};
}

class PriceRepoTest : public testing::TempDirTest {
 protected:
  PriceRepoTest() {
    bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.push_back(changed.CommitMessage); });
    bus_->Subscribe<JournalLoadedEvent>([this](JournalLoadedEvent) { ++loads_; });
  }

  void Load() {
    WriteFile("main.journal",
              "2024-05-01 Lunch\n"
              "    Expenses:Food    12.00 EUR\n"
              "    Assets:Cash\n");
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    loads_ = 0;
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  PriceRepo repo_{journal_, bus_, std::make_shared<PricesJournalWriter>(files_)};
  QStringList commits_;
  int loads_ = 0;
};

TEST_F(PriceRepoTest, NewPricesAreWrittenReloadedAndCommittedOnce) {
  Load();

  const Result<int> saved = WaitFor(repo_.SavePricesAsync({P("2024-05-01", "EUR", "1.08", "USD"),
                                                           P("2024-05-01", "GBP", "1.25", "USD"),
                                                           P("2024-05-02", "EUR", "1.09", "USD")}));

  ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
  EXPECT_EQ(saved.Value(), 3);
  EXPECT_EQ(commits_, QStringList{"Add 3 price(s)"});
  EXPECT_EQ(loads_, 1);
  const auto prices = WaitFor(repo_.GetPricesAsync());
  ASSERT_EQ(prices->size(), 3u);
  EXPECT_EQ((*prices)[0], P("2024-05-01", "EUR", "1.08", "USD"));
  EXPECT_EQ(ReadFile("prices.journal"),
            "P 2024-05-01 EUR 1.08 USD\nP 2024-05-01 GBP 1.25 USD\nP 2024-05-02 EUR 1.09 USD\n");
}

// A journal whose quote commodity takes a decimal comma reads each rate written as saved, whether
// the prices file is there (and included) or made by the first save; hledger reads the same.
TEST_F(PriceRepoTest, RatesAreWrittenWithTheQuotesDecimalMark) {
  for (const bool included : {false, true}) {
    SCOPED_TRACE(included ? "an included prices file" : "a prices file made by the save");
    QFile::remove(Path("prices.journal"));
    if (included) WriteFile("prices.journal", "P 2024-04-01 USD 0,90 EUR\n");
    WriteFile("main.journal", QByteArray("commodity 1.000,00 EUR\n") +
                                  (included ? "include prices.journal\n" : "") +
                                  "\n2024-05-01 Lunch\n    Expenses:Food    12,00 EUR\n"
                                  "    Assets:Cash\n");
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    const Result<int> saved = WaitFor(repo_.SavePricesAsync(
        {P("2024-05-01", "USD", "0.92", "EUR"), P("2024-05-01", "EUR", "1.0875", "USD")}));
    ASSERT_TRUE(saved.IsOk()) << saved.Error().Message.toStdString();
    EXPECT_TRUE(ReadFile("prices.journal").contains("P 2024-05-01 USD 0,92 EUR\n"))
        << ReadFile("prices.journal").toStdString();
    // A quote without a declared mark keeps the point.
    EXPECT_TRUE(ReadFile("prices.journal").contains("P 2024-05-01 EUR 1.0875 USD\n"));
    const auto prices = WaitFor(repo_.GetPricesAsync());
    EXPECT_NE(std::find(prices->begin(), prices->end(), P("2024-05-01", "USD", "0.92", "EUR")),
              prices->end());
    if (included) {
      QProcess hledger;
      hledger.start("hledger", {"-f", Path("main.journal"), "prices"});
      ASSERT_TRUE(hledger.waitForFinished(-1));
      const QString listed = QString::fromUtf8(hledger.readAllStandardOutput());
      EXPECT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
      EXPECT_TRUE(listed.contains("P 2024-05-01 USD 0,92 EUR")) << listed.toStdString();
    }
  }
}

TEST_F(PriceRepoTest, KeysAlreadyStoredCauseNoReloadAndNoCommit) {
  WriteFile("prices.journal", "P 2024-05-01 EUR 1.08 USD\n");
  Load();

  const Result<int> saved = WaitFor(repo_.SavePricesAsync({P("2024-05-01", "EUR", "1.50", "USD")}));

  EXPECT_EQ(saved.Value(), 0);
  EXPECT_TRUE(commits_.isEmpty());
  EXPECT_EQ(loads_, 0);
}

TEST_F(PriceRepoTest, WithoutAJournalNothingHappens) {
  const Result<int> saved = WaitFor(repo_.SavePricesAsync({P("2024-05-01", "EUR", "1.08", "USD")}));

  EXPECT_EQ(saved.Value(), 0);
  EXPECT_TRUE(commits_.isEmpty());
  EXPECT_EQ(files_->TotalWrites(), 0);
}

TEST_F(PriceRepoTest, FailedWriteIsPassedOnWithoutReloadOrCommit) {
  Load();
  files_->FailWritesTo(Path("prices.journal"));

  const Result<int> saved = WaitFor(repo_.SavePricesAsync({P("2024-05-01", "EUR", "1.08", "USD")}));

  ASSERT_FALSE(saved.IsOk());
  EXPECT_EQ(saved.Error().Message, "disk full");
  EXPECT_TRUE(commits_.isEmpty());
  EXPECT_EQ(loads_, 0);
}

}  // namespace price_repo_test
}  // namespace quintavel
