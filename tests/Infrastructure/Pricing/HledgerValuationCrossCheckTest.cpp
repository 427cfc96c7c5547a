// Balances valued into one currency agree with `hledger bal --value=end,USD` where the two
// programs value by the same rules.
//
// Compared: price directives only, commodities written as codes, every account valued at the
// report's last day. That covers the latest directive on or before the day (one after it left
// out), two directives of one day (the later wins in both), a direct directive beating the
// inverse of an older one in the other direction, an inverse directive (USD priced in JPY), and a
// forward chain through an intermediate currency (CHF -> EUR -> USD).
//
// Not compared, because the rules differ:
// - A symbol and its code ("$" and "USD") are one currency here; hledger keeps them apart.
// - A posting's own "@"/"@@" price values that posting at its record's date here; hledger's
//   --value=end revalues the balance at the period's end from market prices.
// - Chains: the fewest edges win here whatever their direction, while hledger prefers a chain of
//   forward prices, however long, to a shorter one that uses an inverse. The last test pins that
//   difference down so it stays a known one.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <map>
#include <variant>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/ValuationResult.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace {

constexpr char kCoinciding[] = R"(P 2024-01-10 EUR 1.10 USD
P 2024-02-10 EUR 1.20 USD
P 2024-02-10 EUR 1.25 USD
P 2024-03-01 EUR 1.30 USD
P 2024-01-01 USD 0.80 GBP
P 2024-02-20 GBP 1.30 USD
P 2024-01-01 CHF 1.05 EUR
P 2024-01-01 USD 140 JPY

2024-01-15 open
    assets:euro        100.00 EUR
    assets:pounds       40.00 GBP
    assets:franc        20.00 CHF
    assets:yen        7000 JPY
    assets:cash         12.34 USD
    equity:opening

2024-02-15 spend
    expenses:travel     30.00 EUR
    expenses:hotel      12.50 CHF
    assets:euro        -30.00 EUR
    assets:franc       -12.50 CHF
)";

constexpr char kMixedDirectionChain[] = R"(P 2024-01-01 XXX 2 YYY
P 2024-01-01 YYY 3 ZZZ
P 2024-01-01 ZZZ 5 USD
P 2024-01-01 XXX 7 WWW
P 2024-01-01 USD 10 WWW

2024-01-15 open
    assets:x        1 XXX
    equity:opening
)";

using Balances = std::map<QString, Decimal>;

class HledgerValuationCrossCheckTest : public testing::TempDirTest {
 protected:
  // Our valuation of every account's balance on the day before `end` (the report's last day).
  static Balances Ours(const char* journal, const QDate& end) {
    std::vector<Record> records;
    std::vector<Price> prices;
    for (const ParseResult& item : JournalParser::ParseAll(QByteArrayView(journal), "t.journal")) {
      if (const auto* record = std::get_if<RecordParseResult>(&item)) {
        if (record->Record.Date < end) records.push_back(record->Record);
      } else if (const auto* price = std::get_if<PriceParseResult>(&item)) {
        prices.push_back(price->Price);
      }
    }
    std::map<QString, MixedAmount> held;
    for (const Record& record : records) {
      for (const Posting& posting : *record.Postings) {
        const MixedAmount amount =
            posting.Amount ? MixedAmount().Add(posting.Amount->Commodity, posting.Amount->Amount)
                           : FlowValuation::InferMissingPostingAmount(record, posting);
        auto& balance = held[posting.Account.ToString()];
        balance = balance.Add(amount);
      }
    }
    const HistoricalRates rates(prices);
    Balances valued;
    for (const auto& [account, balance] : held) {
      const ConversionResult value =
          ValuationResult::Convert(balance, "USD", rates, end.addDays(-1));
      EXPECT_TRUE(value.Unpriced.isEmpty()) << account.toStdString();
      valued[account] = value.Value.Amount;
    }
    return valued;
  }

  // hledger's balances, as printed (rounded to the display precision of USD).
  Balances Hledger(const char* journal, const QDate& end) {
    WriteFile("t.journal", journal);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LEDGER_FILE");
    process.setProcessEnvironment(environment);
    process.start("hledger", {"-f", Path("t.journal"), "bal", "--value=end,USD", "-e",
                              end.toString(Qt::ISODate), "-N", "-O", "csv"});
    EXPECT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    Balances balances;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines.mid(1)) {
      if (line.trimmed().isEmpty()) continue;
      // "account","1,234.50 USD"
      const QStringList fields = line.split(QStringLiteral("\",\""));
      EXPECT_EQ(fields.size(), 2) << line.toStdString();
      if (fields.size() != 2) continue;
      QString amount = fields[1];
      amount.remove(u'"').remove(u',');
      EXPECT_TRUE(amount.endsWith(QStringLiteral(" USD"))) << amount.toStdString();
      amount.chop(4);
      balances[fields[0].mid(1)] = Decimal::Parse(amount);
    }
    return balances;
  }
};

TEST_F(HledgerValuationCrossCheckTest, BalancesValuedFromDirectivesAgree) {
  for (const QDate end :
       {QDate(2024, 2, 1), QDate(2024, 2, 21), QDate(2024, 3, 1), QDate(2024, 3, 2)}) {
    const Balances hledger = Hledger(kCoinciding, end);
    const Balances ours = Ours(kCoinciding, end);
    ASSERT_FALSE(hledger.empty());
    std::map<QString, QString> theirs_text, ours_text;
    for (const auto& [account, value] : hledger) {
      theirs_text[account] = value.ToString();
      const auto found = ours.find(account);
      ours_text[account] =
          found == ours.end()
              ? QStringLiteral("missing")
              : found->second.Round(value.Scale(), MidpointRounding::AwayFromZero).ToString();
    }
    EXPECT_EQ(ours_text, theirs_text)
        << "valued on the day before " << end.toString(Qt::ISODate).toStdString();
  }
}

TEST_F(HledgerValuationCrossCheckTest, MixedDirectionChainIsAKnownDifference) {
  const QDate end(2024, 2, 1);
  // hledger: the forward chain XXX -> YYY -> ZZZ -> USD, 2 * 3 * 5.
  EXPECT_EQ(Hledger(kMixedDirectionChain, end).at("assets:x"), Decimal(30));
  // Here: the two-edge path XXX -> WWW -> USD, 7 / 10.
  EXPECT_EQ(Ours(kMixedDirectionChain, end).at("assets:x"), Decimal::Parse(u"0.7"));
}

}  // namespace
}  // namespace quintavel
