#include <gtest/gtest.h>

#include <QProcess>

#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace prices_journal_writer_test {

using testing::RecordingFileSystem;
using testing::WaitFor;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }
Price P(const char* date, const char* from, const char* rate, const char* to) {
  return Price{Day(date), QString::fromUtf8(from), QString::fromUtf8(to), D(rate)};
}

class PricesJournalWriterTest : public testing::TempDirTest {
 protected:
  Result<int> Append(std::vector<Price> prices) {
    return WaitFor(writer_.AppendAsync(Path("prices.journal"), std::move(prices)));
  }

  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  PricesJournalWriter writer_{files_};
};

TEST_F(PricesJournalWriterTest, LineKeepsEveryDigitOfTheRate) {
  struct Case {
    Price price;
    const char* line;
  };
  const Case cases[] = {
      {P("2024-05-01", "USD", "0.92", "EUR"), "P 2024-05-01 USD 0.92 EUR"},
      {P("2024-05-01", "EUR", "1.10", "USD"), "P 2024-05-01 EUR 1.10 USD"},
      {P("2024-05-01", "GBP", "0.9200", "USD"), "P 2024-05-01 GBP 0.9200 USD"},
      {P("2024-05-01", "AAPL", "189.98000", "USD"), "P 2024-05-01 AAPL 189.98000 USD"},
      {P("2024-05-01", "X", "-2.5", "$"), "P 2024-05-01 X -2.5 $"},
      {P("0999-01-02", "€", "1234567.5", "£"), "P 0999-01-02 € 1234567.5 £"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PricesJournalWriter::Format(c.price), QString::fromUtf8(c.line));
  }
}

TEST_F(PricesJournalWriterTest, MissingFileIsCreatedWithJustTheNewLines) {
  const Result<int> written =
      Append({P("2024-05-01", "USD", "0.92", "EUR"), P("2024-05-01", "USD", "0.79", "GBP")});

  ASSERT_TRUE(written.IsOk());
  EXPECT_EQ(written.Value(), 2);
  EXPECT_EQ(ReadFile("prices.journal"),
            "P 2024-05-01 USD 0.92 EUR\n"
            "P 2024-05-01 USD 0.79 GBP\n");
}

TEST_F(PricesJournalWriterTest, MissingFinalLineBreakIsAddedFirst) {
  WriteFile("prices.journal", "; prices\nP 2024-04-01 USD 0.90 EUR");

  ASSERT_EQ(Append({P("2024-05-01", "USD", "0.92", "EUR")}).Value(), 1);

  EXPECT_EQ(ReadFile("prices.journal"),
            "; prices\nP 2024-04-01 USD 0.90 EUR\nP 2024-05-01 USD 0.92 EUR\n");
}

TEST_F(PricesJournalWriterTest, EmptyFileGetsNoLeadingLineBreak) {
  WriteFile("prices.journal", "");
  ASSERT_EQ(Append({P("2024-05-01", "USD", "0.92", "EUR")}).Value(), 1);
  EXPECT_EQ(ReadFile("prices.journal"), "P 2024-05-01 USD 0.92 EUR\n");
}

TEST_F(PricesJournalWriterTest, KeysAlreadyPresentWriteNothing) {
  const QByteArray before = "P 2024-05-01 USD 0.92 EUR\n";
  WriteFile("prices.journal", before);

  // Same date, commodity and quote with another rate; then an empty list.
  const Result<int> again = Append({P("2024-05-01", "USD", "0.95", "EUR")});
  const Result<int> none = Append({});

  EXPECT_EQ(again.Value(), 0);
  EXPECT_EQ(none.Value(), 0);
  EXPECT_EQ(ReadFile("prices.journal"), before);
  EXPECT_EQ(files_->TotalWrites(), 0);
}

TEST_F(PricesJournalWriterTest, SameKeyTwiceInOneCallWritesTheFirst) {
  ASSERT_EQ(Append({P("2024-05-01", "USD", "0.92", "EUR"), P("2024-05-01", "USD", "0.93", "EUR"),
                    P("2024-05-01", "USD", "0.93", "eur")})
                .Value(),
            2);
  EXPECT_EQ(ReadFile("prices.journal"), "P 2024-05-01 USD 0.92 EUR\nP 2024-05-01 USD 0.93 eur\n");
}

TEST_F(PricesJournalWriterTest, ExistingKeysComeOnlyFromWellFormedLines) {
  struct Case {
    const char* line;
    bool blocks;
  };
  const Case cases[] = {
      {"P 2024-05-01 USD 0.92 EUR", true},       {"P 2024/05/01 USD 0.92 EUR", true},
      {"   P 2024-05-01 USD 0.92 EUR", true},    {"\tP 2024-05-01 USD 0.92 EUR  ", true},
      {"P  2024-05-01   USD  0.92   EUR", true}, {"P 2024-05-01 USD 0.92EUR", false},
      {"P\t2024-05-01\tUSD\t0.92\tEUR", false},  {"; P 2024-05-01 USD 0.92 EUR", false},
      {"P 2024-5-1 USD 0.92 EUR", false},        {"P 2024-05-01 EUR 0.92 USD", false},
  };
  for (const Case& c : cases) {
    const QSet<PriceKey> keys = PricesJournalWriter::ExistingKeys(QString::fromUtf8(c.line));
    EXPECT_EQ(keys.contains(PriceKey{Day("2024-05-01"), "USD", "EUR"}), c.blocks) << c.line;
  }
}

TEST_F(PricesJournalWriterTest, CommodityThatWouldNotReadBackIsRefusedWithNothingWritten) {
  for (const char* commodity : {"ACME 1", "BRK.B", "3M", "\"Q\"", "", " ", "A;B", "X=Y"}) {
    const Result<int> written =
        Append({P("2024-05-01", "USD", "0.92", "EUR"), P("2024-05-01", commodity, "1.5", "USD")});
    ASSERT_FALSE(written.IsOk()) << commodity;
    EXPECT_FALSE(written.Error().Message.isEmpty());
  }
  const Result<int> bad_quote = Append({P("2024-05-01", "USD", "0.92", "E U R")});
  ASSERT_FALSE(bad_quote.IsOk());
  EXPECT_EQ(bad_quote.Error().Message,
            "The commodity \"E U R\" cannot be stored as a price: a commodity name may not "
            "contain spaces, digits or any of - + . @ * ; \" { } =.");
  EXPECT_FALSE(Exists("prices.journal"));
}

TEST_F(PricesJournalWriterTest, FailedWriteIsAnswered) {
  files_->FailWritesTo(Path("prices.journal"));
  const Result<int> written = Append({P("2024-05-01", "USD", "0.92", "EUR")});
  ASSERT_FALSE(written.IsOk());
  EXPECT_EQ(written.Error().Code, ErrorCode::FileSystem::WriteAllText);
}

TEST_F(PricesJournalWriterTest, CancelledAppendWritesNothing) {
  CancellationTokenSource source;
  source.Cancel();
  const Result<int> written = WaitFor(writer_.AppendAsync(
      Path("prices.journal"), {P("2024-05-01", "USD", "0.92", "EUR")}, source.Token()));
  ASSERT_FALSE(written.IsOk());
  EXPECT_EQ(written.Error().Code, ErrorCode::Cancelled);
  EXPECT_FALSE(Exists("prices.journal"));
}

TEST_F(PricesJournalWriterTest, HledgerReadsWhatWasWritten) {
  WriteFile("prices.journal", "P 2024-04-01 USD 0.90 EUR");
  ASSERT_TRUE(Append({P("2024-05-01", "USD", "0.9200", "EUR"), P("2024-05-01", "€", "1.08", "$"),
                      P("2024-05-02", "AAPL", "189.98000", "USD")})
                  .IsOk());

  QProcess hledger;
  hledger.start("hledger", {"-f", Path("prices.journal"), "prices"});
  ASSERT_TRUE(hledger.waitForFinished(-1));
  ASSERT_EQ(hledger.exitCode(), 0) << hledger.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(hledger.readAllStandardOutput());
  EXPECT_TRUE(out.contains("P 2024-04-01 USD 0.90 EUR")) << out.toStdString();
  EXPECT_TRUE(out.contains("P 2024-05-01 USD 0.9200 EUR")) << out.toStdString();
  EXPECT_TRUE(out.contains("P 2024-05-02 AAPL 189.98000 USD")) << out.toStdString();
  EXPECT_EQ(out.count("\nP ") + (out.startsWith("P ") ? 1 : 0), 4) << out.toStdString();
}

}  // namespace prices_journal_writer_test
}  // namespace quintavel
