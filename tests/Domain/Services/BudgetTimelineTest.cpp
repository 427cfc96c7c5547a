#include "Domain/Services/BudgetTimeline.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace {

using namespace pricing_testing;

// Random journals that exercise every figure: allocations (some to budget accounts no category
// declares, some in another case), spending from cash and from a card, income, foreign money with
// and without rates, shares bought at a cost and sold, postings left to inference, records out of
// date order and budget postings beside real ones.
class RandomJournal {
 public:
  explicit RandomJournal(unsigned seed) : random_(seed) {}

  std::vector<Record> Records(int count) {
    std::vector<Record> records;
    for (int n = 0; n < count; ++n) records.push_back(Next());
    // Mostly in date order, as journals are, with some records out of place.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.Date < b.Date; });
    for (int n = 0; n < count / 10; ++n) {
      std::swap(records[Pick(count)], records[Pick(count)]);
    }
    return records;
  }

  std::vector<Price> Prices() {
    std::vector<Price> prices;
    for (int month = 0; month < 30; month += 1 + Pick(4)) {
      const QByteArray day = DayText(month, 1 + Pick(28));
      const QByteArray eur = QByteArray::number(1.05 + Pick(20) / 100.0, 'f', 2);
      prices.push_back(P(day.constData(), "EUR", "USD", eur.constData()));
      const QByteArray share = QByteArray::number(140 + Pick(40));
      prices.push_back(P(day.constData(), "AAPL", "USD", share.constData()));
    }
    return prices;
  }

 private:
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  // A day of month `month` counted from 2023-01.
  static QByteArray DayText(int month, int day) {
    const QDate first(2023 + month / 12, month % 12 + 1, 1);
    return first.addDays(std::min(day, first.daysInMonth()) - 1)
        .toString(Qt::ISODate)
        .toLatin1();
  }

  QByteArray Amount(int cents_below) {
    const int cents = 1 + Pick(cents_below);
    return QByteArray::number(cents / 100) + '.' + QByteArray::number(100 + cents % 100).mid(1);
  }

  static QByteArray Negated(const QByteArray& amount) { return '-' + amount; }

  Record Next() {
    static const char* const kSpending[] = {
        "Expenses:Food:Groceries", "Expenses:Food:Dining", "Expenses:Rent",
        "Expenses:Fun",            "Expenses:Travel:Air",  "Expenses:Uncategorized",
        "Expenses:Gifts",          "Expenses:Food:Snacks:Chips"};
    static const char* const kBudget[] = {"[Budget:Food]",   "[Budget:Food:Dining]",
                                          "[budget:rent]",   "[Budget:Fun]",
                                          "[Budget:Travel]", "[Budget:Uncategorized]"};
    const QByteArray day = DayText(Pick(30), 1 + Pick(31));
    const char* date = day.constData();
    const QByteArray amount = Amount(30000);
    const QByteArray negated = Negated(amount);
    switch (Pick(12)) {
      case 0:
      case 1: {  // an allocation, sometimes to two envelopes
        std::vector<Posting> postings{Post(kBudget[Pick(6)], amount.constData(), "USD"),
                                      Post("[Income:Ready to Assign]", negated.constData(), "USD")};
        if (Pick(3) == 0) postings.push_back(Post(kBudget[Pick(6)], "-5.00", "USD"));
        if (Pick(3) == 0) postings.push_back(Post("[Income:Ready to Assign]", "5.00", "USD"));
        return Rec(date, std::move(postings));
      }
      case 2:  // a budget account no category declares, seen late in the journal
        if (Pick(4) == 0) {
          return Rec(date, {Post(Pick(2) ? "[Budget:Gifts]" : "[Budget:Food:Snacks]",
                                 amount.constData(), "USD"),
                            Post("[Income:Ready to Assign]", negated.constData(), "USD")});
        }
        [[fallthrough]];
      case 3:
        return Rec(date, {Post("Assets:Checking", amount.constData(), "USD"),
                          Post("Income:Salary", negated.constData(), "USD")});
      case 4:  // paid with the card
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "USD"),
                          Post("Liabilities:CreditCard:Visa", negated.constData(), "USD")});
      case 5:  // split over two categories, the second leg left to inference
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "USD"),
                          Post(kSpending[Pick(8)], "3.50", "USD"), Bare("Assets:Checking")});
      case 6:  // in euros, from a euro account
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "EUR"),
                          Post("Assets:Euro", negated.constData(), "EUR")});
      case 7:  // pounds, which never have a rate
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "GBP"),
                          Post("Assets:Pounds", negated.constData(), "GBP")});
      case 8: {  // shares bought at a cost or sold at a price
        const QByteArray shares = QByteArray::number(1 + Pick(5));
        if (Pick(2) == 0) {
          return Rec(date, {Costed(Post("Assets:Broker", shares.constData(), "AAPL"), "150", "USD"),
                            Bare("Assets:Checking")});
        }
        return Rec(date,
                   {Priced(Post("Assets:Broker", Negated(shares).constData(), "AAPL"), "170", "USD"),
                    Post("Assets:Checking", QByteArray::number(170 * shares.toInt()).constData(),
                         "USD")});
      }
      case 9:  // euros bought with dollars at a written price
        return Rec(date, {Priced(Post("Assets:Euro", amount.constData(), "EUR"), "1.10", "USD"),
                          Bare("Assets:Checking")});
      case 10:  // a budget posting beside real ones
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "USD"),
                          Post("Assets:Checking", negated.constData(), "USD"),
                          Post(kBudget[Pick(6)], "1.00", "USD")});
      default:
        return Rec(date, {Post(kSpending[Pick(8)], amount.constData(), "USD"),
                          Post("Assets:Checking", negated.constData(), "USD")});
    }
  }

  std::mt19937 random_;
};

std::vector<AccountPath> Categories(unsigned seed) {
  std::vector<AccountPath> categories{
      AccountPath(QStringLiteral("Expenses:Food")), AccountPath(QStringLiteral("Expenses:Food:Dining")),
      AccountPath(QStringLiteral("Expenses:Rent")), AccountPath(QStringLiteral("expenses:fun")),
      AccountPath(QStringLiteral("Expenses:Travel"))};
  if (seed % 3 == 0) categories.push_back(AccountPath(QStringLiteral("Expenses:Food")));
  if (seed % 4 == 0) categories.clear();
  return categories;
}

void ExpectSame(const BudgetState& expected, const BudgetState& actual, const QString& where) {
  SCOPED_TRACE(where.toStdString());
  EXPECT_EQ(expected.Month, actual.Month);
  EXPECT_EQ(expected.ReadyToAssign, actual.ReadyToAssign);
  EXPECT_EQ(expected.Categories, actual.Categories);
  EXPECT_EQ(expected.Unpriced, actual.Unpriced);
  EXPECT_EQ(expected.CurrencyExposures, actual.CurrencyExposures);
}

TEST(BudgetTimelineTest, AnswersAsTheOneMonthCalculationOnRandomJournals) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    RandomJournal journal(seed);
    const auto records = std::make_shared<const std::vector<Record>>(journal.Records(400));
    const std::vector<AccountPath> categories = Categories(seed);
    std::shared_ptr<const HistoricalRates> rates;
    if (seed % 2 == 1) rates = std::make_shared<const HistoricalRates>(journal.Prices());
    const BudgetTimeline timeline(records, categories, seed % 5 == 0 ? QString() : "USD", rates);

    for (YearMonth month{2022, 11}; month <= YearMonth{2025, 9}; month = month.Next()) {
      const QDate first = month.FirstDay();
      // The whole month, part of it, a day before it began (today, for a month to come) and a
      // day after it ended.
      for (const std::optional<QDate> as_of :
           {std::optional<QDate>(), std::optional<QDate>(first.addDays(int(seed) % 27)),
            std::optional<QDate>(first.addDays(-1 - int(seed) % 40)),
            std::optional<QDate>(month.LastDay().addDays(3))}) {
        const QString where = QStringLiteral("seed %1, %2, as of %3")
                                  .arg(seed)
                                  .arg(month.ToString(), as_of ? as_of->toString(Qt::ISODate)
                                                               : QStringLiteral("end"));
        ExpectSame(BudgetCalculator::GetBudgetState(*records, categories, month,
                                                    timeline.Currency(), rates.get(), as_of),
                   timeline.GetBudgetState(month, as_of), where);
        EXPECT_EQ(BudgetCalculator::GetUncategorizedState(*records, month, timeline.Currency(),
                                                          rates.get(), as_of),
                  timeline.GetUncategorizedState(month, as_of))
            << where.toStdString();
        if (HasFailure()) return;
      }
    }
  }
}

TEST(BudgetTimelineTest, AnEmptyJournalHasZeroEnvelopes) {
  const std::vector<AccountPath> categories{AccountPath(QStringLiteral("Expenses:Food"))};
  const BudgetTimeline timeline(std::make_shared<const std::vector<Record>>(), categories, "USD",
                                nullptr);
  const BudgetState state = timeline.GetBudgetState({2024, 3});
  EXPECT_EQ(state.ReadyToAssign, M("0", "USD"));
  ASSERT_EQ(state.Categories.size(), 1);
  EXPECT_EQ(state.Categories.begin()->Available, M("0", "USD"));
  EXPECT_TRUE(state.CurrencyExposures.empty());
}

}  // namespace
}  // namespace quintavel
