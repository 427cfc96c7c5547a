#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/BudgetTimeline.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"

namespace quintavel {
namespace budget_timeline_test {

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

  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  // A day of month `month` counted from 2023-01.
  static QByteArray DayText(int month, int day) {
    const QDate first(2023 + month / 12, month % 12 + 1, 1);
    return first.addDays(std::min(day, first.daysInMonth()) - 1).toString(Qt::ISODate).toLatin1();
  }

  QByteArray Amount(int cents_below) {
    const int cents = 1 + Pick(cents_below);
    return QByteArray::number(cents / 100) + '.' + QByteArray::number(100 + cents % 100).mid(1);
  }

  static QByteArray Negated(const QByteArray& amount) { return '-' + amount; }

 public:
  Record Next() {
    static const char* const kSpending[] = {
        "Expenses:Food:Groceries", "Expenses:Food:Dining",
        "Expenses:Rent",           "Expenses:Fun",
        "Expenses:Travel:Air",     "Expenses:Uncategorized",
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
        return Rec(
            date,
            {Priced(Post("Assets:Broker", Negated(shares).constData(), "AAPL"), "170", "USD"),
             Post("Assets:Checking", QByteArray::number(170 * shares.toInt()).constData(), "USD")});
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

 private:
  std::mt19937 random_;
};

std::vector<AccountPath> Categories(unsigned seed) {
  std::vector<AccountPath> categories{AccountPath(QStringLiteral("Expenses:Food")),
                                      AccountPath(QStringLiteral("Expenses:Food:Dining")),
                                      AccountPath(QStringLiteral("Expenses:Rent")),
                                      AccountPath(QStringLiteral("expenses:fun")),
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

// The whole month, part of it, a day before it began (today, for a month to come) and a day after
// it ended.
std::vector<std::optional<QDate>> AsOfDays(const YearMonth& month, unsigned seed) {
  const QDate first = month.FirstDay();
  return {std::nullopt, first.addDays(int(seed) % 27), first.addDays(-1 - int(seed) % 40),
          month.LastDay().addDays(3)};
}

QString Where(unsigned seed, const YearMonth& month, const std::optional<QDate>& as_of) {
  return QStringLiteral("seed %1, %2, as of %3")
      .arg(seed)
      .arg(month.ToString(), as_of ? as_of->toString(Qt::ISODate) : QStringLiteral("end"));
}

// Every month of the random journals, with every as-of day: as the one-month calculation over the
// timeline's records (every `stride`-th month), and as `fresh` (when given) for all of them.
void ExpectAnswersAsCalculated(const BudgetTimeline& timeline, unsigned seed, int stride = 1,
                               const BudgetTimeline* fresh = nullptr) {
  const RecordList& records = *timeline.Records();
  int n = 0;
  for (YearMonth month{2022, 11}; month <= YearMonth{2025, 9}; month = month.Next(), ++n) {
    for (const std::optional<QDate>& as_of : AsOfDays(month, seed)) {
      const QString where = Where(seed, month, as_of);
      const BudgetState state = timeline.GetBudgetState(month, as_of);
      const CategoryState uncategorized = timeline.GetUncategorizedState(month, as_of);
      if (fresh) {
        ExpectSame(fresh->GetBudgetState(month, as_of), state, where + " (fresh)");
        EXPECT_EQ(fresh->GetUncategorizedState(month, as_of), uncategorized)
            << where.toStdString() << " (fresh)";
      }
      if (n % stride == 0) {
        ExpectSame(
            BudgetCalculator::GetBudgetState(records, timeline.Categories(), month,
                                             timeline.Currency(), timeline.Rates().get(), as_of),
            state, where);
        EXPECT_EQ(BudgetCalculator::GetUncategorizedState(records, month, timeline.Currency(),
                                                          timeline.Rates().get(), as_of),
                  uncategorized)
            << where.toStdString();
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

std::shared_ptr<const HistoricalRates> RatesFor(unsigned seed, RandomJournal& journal) {
  if (seed % 2 == 0) return nullptr;
  return std::make_shared<const HistoricalRates>(journal.Prices());
}

TEST(BudgetTimelineTest, AnswersAsTheOneMonthCalculationOnRandomJournals) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    RandomJournal journal(seed);
    const auto records = std::make_shared<const RecordList>(journal.Records(400));
    const std::shared_ptr<const HistoricalRates> rates = RatesFor(seed, journal);
    const BudgetTimeline timeline(records, Categories(seed), seed % 5 == 0 ? QString() : "USD",
                                  rates);
    ExpectAnswersAsCalculated(timeline, seed);
    if (HasFailure()) return;
  }
}

// The position before the first record dated after `date`, where the journal puts a record of
// that date (a journal out of date order gets it after the first later record).
std::size_t PlaceFor(const std::vector<Record>& records, const QDate& date) {
  std::size_t at = 0;
  while (at < records.size() && records[at].Date <= date) ++at;
  return at;
}

// Random edits, additions and removals, as the journal makes them: unchanged records stay equal
// copies sharing their postings, a record whose date changes moves to its date's place.
void EditAtRandom(RandomJournal& journal, std::vector<Record>& records) {
  const int edits = 1 + journal.Pick(3);
  for (int n = 0; n < edits && !records.empty(); ++n) {
    // Most edits touch recent records, where a user works.
    const std::size_t size = records.size();
    const std::size_t at = journal.Pick(3) == 0
                               ? static_cast<std::size_t>(journal.Pick(int(size)))
                               : size - 1 - journal.Pick(std::max<int>(1, int(size) / 20));
    switch (journal.Pick(4)) {
      case 0:  // other postings on the same day
        records[at] = journal.Next().WithDate(records[at].Date);
        break;
      case 1: {  // another day
        const Record moved = records[at].WithDate(journal.Next().Date);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(PlaceFor(records, moved.Date)),
                       moved);
        break;
      }
      case 2: {
        const Record added = journal.Next();
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(PlaceFor(records, added.Date)),
                       added);
        break;
      }
      default:
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

TEST(BudgetTimelineTest, AnUpdatedTimelineAnswersAsAFreshOneAfterRandomEdits) {
  std::size_t reused = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    RandomJournal journal(seed * 7919);
    std::vector<Record> records = journal.Records(300);
    // Most journals are in date order; a few records out of place make the updates go back to
    // before the earliest month they reach into.
    if (seed % 3 != 0) {
      std::stable_sort(records.begin(), records.end(),
                       [](const Record& a, const Record& b) { return a.Date < b.Date; });
    }
    const std::shared_ptr<const HistoricalRates> rates = RatesFor(seed, journal);
    auto timeline = std::make_unique<const BudgetTimeline>(
        std::make_shared<const RecordList>(records), Categories(seed),
        seed % 5 == 0 ? QString() : "USD", rates);
    for (int step = 0; step < 6; ++step) {
      EditAtRandom(journal, records);
      const auto edited = std::make_shared<const RecordList>(records);
      // Each update goes on from the one before.
      timeline = std::make_unique<const BudgetTimeline>(*timeline, edited);
      reused += timeline->ReusedRecords();
      const BudgetTimeline fresh(edited, timeline->Categories(), timeline->Currency(), rates);
      ExpectAnswersAsCalculated(*timeline, seed, 12, &fresh);
      if (HasFailure()) return;
    }
  }
  // Most edits are late in the journal: the updates must have gone on from the previous pass.
  EXPECT_GT(reused, 8u * 6u * 300u / 4);
}

// In a journal in date order, the update goes on from the start of the month of the first record
// that changed, or from the earlier month a record moved into.
TEST(BudgetTimelineTest, AnUpdateGoesOnFromTheMonthOfTheFirstChange) {
  RandomJournal journal(99);
  std::vector<Record> sorted = journal.Records(300);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Record& a, const Record& b) { return a.Date < b.Date; });
  const auto rates = std::make_shared<const HistoricalRates>(journal.Prices());
  const auto first_of_month = [&](std::size_t at) {
    while (at > 0 && YearMonth::From(sorted[at - 1].Date) == YearMonth::From(sorted[at].Date)) --at;
    return at;
  };
  const std::size_t last = sorted.size() - 1;
  const std::size_t middle = sorted.size() / 2;
  struct Case {
    const char* what;
    std::function<std::vector<Record>()> edit;
    std::size_t reused;
  };
  const std::vector<Case> cases{
      {"an edit in the last month",
       [&] {
         std::vector<Record> records = sorted;
         records[last] = journal.Next().WithDate(sorted[last].Date);
         return records;
       },
       first_of_month(last)},
      {"an edit in the middle",
       [&] {
         std::vector<Record> records = sorted;
         records[middle] = records[middle].WithPostings(records[middle].Postings.ToVector());
         return records;
       },
       first_of_month(middle)},
      {"a record added at the end",
       [&] {
         std::vector<Record> records = sorted;
         records.push_back(journal.Next().WithDate(sorted[last].Date.addDays(40)));
         return records;
       },
       sorted.size()},
      {"the last record moved to the first month",
       [&] {
         std::vector<Record> records = sorted;
         const Record moved = records.back().WithDate(sorted.front().Date);
         records.pop_back();
         records.insert(records.begin() + 1, moved);
         return records;
       },
       0},
      {"nothing changed but the list", [&] { return sorted; }, sorted.size()},
  };
  const auto base = std::make_shared<const RecordList>(sorted);
  const BudgetTimeline previous(base, Categories(1), "USD", rates);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto records = std::make_shared<const RecordList>(c.edit());
    const BudgetTimeline updated(previous, records);
    EXPECT_EQ(updated.ReusedRecords(), c.reused);
    const BudgetTimeline fresh(records, Categories(1), "USD", rates);
    ExpectAnswersAsCalculated(updated, 1, 4, &fresh);
  }
}

// The exposures list the holdings in the order their commodities were first met; an edit can make
// another commodity come first after the point the update goes on from.
TEST(BudgetTimelineTest, AnUpdateListsTheHoldingsOfCommoditiesMetInAnotherOrder) {
  const auto rates = std::make_shared<const HistoricalRates>(std::vector<Price>{
      P("2024-01-01", "EUR", "USD", "1.10"), P("2024-01-01", "GBP", "USD", "1.25")});
  const Record salary =
      Rec("2024-01-05", {Post("Assets:Checking", "1000", "USD"), Bare("Income:Salary")});
  const Record euros = Rec("2024-02-03", {Priced(Post("Assets:Euro", "50", "EUR"), "1.10", "USD"),
                                          Bare("Assets:Checking")});
  const Record pounds =
      Rec("2024-03-03",
          {Priced(Post("Assets:Pounds", "40", "GBP"), "1.25", "USD"), Bare("Assets:Checking")});
  const auto before =
      std::make_shared<const RecordList>(std::vector<Record>{salary, euros, pounds});
  const BudgetTimeline previous(before, Categories(1), "USD", rates);
  // The euros bought later than the pounds now.
  const auto after = std::make_shared<const RecordList>(std::vector<Record>{
      salary, pounds.WithDate(Day("2024-02-03")), euros.WithDate(Day("2024-03-03"))});
  const BudgetTimeline updated(previous, after);
  EXPECT_EQ(updated.ReusedRecords(), 1u);
  const BudgetState state = updated.GetBudgetState({2024, 3});
  ASSERT_EQ(state.CurrencyExposures.size(), 3u);
  ExpectSame(BudgetCalculator::GetBudgetState(*after, Categories(1), {2024, 3}, "USD", rates.get()),
             state, "March");
  ExpectAnswersAsCalculated(updated, 1, 1, nullptr);
}

TEST(BudgetTimelineTest, AnEmptyJournalHasZeroEnvelopes) {
  const std::vector<AccountPath> categories{AccountPath(QStringLiteral("Expenses:Food"))};
  const BudgetTimeline timeline(std::make_shared<const RecordList>(), categories, "USD", nullptr);
  const BudgetState state = timeline.GetBudgetState({2024, 3});
  EXPECT_EQ(state.ReadyToAssign, M("0", "USD"));
  ASSERT_EQ(state.Categories.size(), 1);
  EXPECT_EQ(state.Categories.begin()->Available, M("0", "USD"));
  EXPECT_TRUE(state.CurrencyExposures.empty());
}

}  // namespace budget_timeline_test
}  // namespace quintavel
