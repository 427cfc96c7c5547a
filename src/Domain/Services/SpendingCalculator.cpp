/*
 * Turns expense postings into flows of a value and its unit, then sums and ranks them per label.
 * The category and group rankings differ only in the key they give RankBySpending; the payee
 * ranking first totals each record. The monthly series sorts the records into months and runs the
 * same steps on each month. Units travel beside the values the whole way, so that a sum of unlike
 * commodities can be marked.
 */
#include "Domain/Services/SpendingCalculator.h"

#include <algorithm>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/Services/Pricing/FlowValuation.h"

namespace quintavel {

namespace {

// Gives the member function the plain function signature that MonthlyTrends takes as its key.
QString DisplayNameOf(const AccountPath& path) { return path.DisplayName(); }

// The first day stands for the whole month. GroupByMonth and MonthlyTrends both build their keys
// with it, so that lookups meet.
QDate MonthStart(const QDate& day) { return QDate(day.year(), day.month(), 1); }

// Both end days belong to the range.
bool InRange(const Record& record, const QDate& from, const QDate& to) {
  return record.Date >= from && record.Date <= to;
}

}  // namespace

QString PayeeLabel(const QString& payee) {
  // Trimming serves the test only. A payee with blanks around its name keeps them and so forms a
  // label of its own.
  return payee.trimmed().isEmpty() ? QStringLiteral("(No Payee)") : payee;
}

bool SpendingCalculator::IsExpensePosting(const Posting& posting) {
  return !posting.IsVirtual() && posting.Amount.has_value() &&
         posting.Account.InferType() == AccountType::Expense() &&
         posting.Account.DisplayName() != QStringLiteral("Uncategorized");
}

QString SpendingCalculator::GetGroupName(const AccountPath& path) {
  const QStringList& segments = path.Segments();
  // Segments Expenses, Food, Groceries give "Food", which gathers everything below that second
  // level under one label.
  return segments.size() >= 3 ? segments.at(1) : path.DisplayName();
}

ExpenseFlow SpendingCalculator::FlowOf(const Record& record, const Posting& posting,
                                       const Currency& currency, const IRateSource* rates) {
  const QString target = currency.HasValue() ? currency.Value() : QString();
  const Decimal value =
      FlowValuation::CalculateValueOrRaw(record, posting, currency.HasValue(), target, rates);
  // With a valuation currency all flows share one unit, so their sums are never marked as mixed.
  // Without one the unit is the posting's own commodity key, and two commodities under one label
  // show up as different units.
  QString unit = target;
  if (!currency.HasValue() && posting.Amount) unit = CommodityKey(posting.Amount->Commodity.Symbol);
  // Keeps the address of the caller's posting, so the posting has to outlive the flow.
  return ExpenseFlow{&posting, value, std::move(unit)};
}

std::vector<ExpenseFlow> SpendingCalculator::ExpenseFlows(const RecordList& records,
                                                          const Currency& currency,
                                                          const IRateSource* rates) {
  std::vector<ExpenseFlow> flows;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (IsExpensePosting(posting)) flows.push_back(FlowOf(record, posting, currency, rates));
    }
  }
  return flows;
}

QStringList SpendingCalculator::UnpricedCommodities(const RecordList& records, const QDate& from,
                                                    const QDate& to, const QString& currency,
                                                    const IRateSource* rates,
                                                    bool (*counts)(const Posting&)) {
  QStringList unpriced;
  for (const Record& record : records) {
    if (!InRange(record, from, to)) continue;
    for (const Posting& posting : *record.Postings) {
      // The caller's choice comes first, so a posting it rejects is never valued and its commodity
      // can't appear in the list.
      if (!counts(posting)) continue;
      for (const QString& commodity :
           FlowValuation::CalculateValue(record, posting, currency, rates).Unpriced) {
        if (!unpriced.contains(commodity)) unpriced.append(commodity);
      }
    }
  }
  // Compares by character code, so the order doesn't depend on the user's locale: "USD" comes
  // before "eur".
  std::sort(unpriced.begin(), unpriced.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
  return unpriced;
}

std::vector<ExpenseFlow> SpendingCalculator::ExpenseFlows(const RecordList& records,
                                                          const QDate& from, const QDate& to,
                                                          const Currency& currency,
                                                          const IRateSource* rates) {
  std::vector<ExpenseFlow> flows;
  for (const Record& record : records) {
    // Filtered by record date before any posting is valued, so records outside the range cost no
    // rate lookups.
    if (!InRange(record, from, to)) continue;
    for (const Posting& posting : *record.Postings) {
      if (IsExpensePosting(posting)) flows.push_back(FlowOf(record, posting, currency, rates));
    }
  }
  return flows;
}

std::vector<CategorySpending> SpendingCalculator::CalculateByCategory(const RecordList& records,
                                                                      const QDate& from,
                                                                      const QDate& to,
                                                                      const Currency& currency,
                                                                      const IRateSource* rates) {
  // The unit goes along with the value, so RankBySpending can mark each category by itself.
  return RankBySpending(
      ExpenseFlows(records, from, to, currency, rates),
      [](const ExpenseFlow& flow) { return flow.Posting->Account.DisplayName(); },
      [](const ExpenseFlow& flow) { return flow.Value; },
      [](const ExpenseFlow& flow) { return flow.Unit; });
}

std::vector<CategorySpending> SpendingCalculator::CalculateByGroup(const RecordList& records,
                                                                   const QDate& from,
                                                                   const QDate& to,
                                                                   const Currency& currency,
                                                                   const IRateSource* rates) {
  return RankBySpending(
      ExpenseFlows(records, from, to, currency, rates),
      [](const ExpenseFlow& flow) { return GetGroupName(flow.Posting->Account); },
      [](const ExpenseFlow& flow) { return flow.Value; },
      [](const ExpenseFlow& flow) { return flow.Unit; });
}

std::vector<CategorySpending> SpendingCalculator::CalculateByPayee(const RecordList& records,
                                                                   const QDate& from,
                                                                   const QDate& to,
                                                                   const Currency& currency,
                                                                   const IRateSource* rates) {
  // The expense total of one record, with the units that went into it. Totals are formed per
  // record first because the zero test below applies to a record and not to the payee.
  struct PayeeAmount {
    QString Label;
    Decimal Amount;
    UnitTracker Units;
  };
  std::vector<PayeeAmount> amounts;
  for (const Record& record : records) {
    if (!InRange(record, from, to)) continue;
    PayeeAmount item{PayeeLabel(record.Payee), Decimal(), UnitTracker()};
    for (const Posting& posting : *record.Postings) {
      if (!IsExpensePosting(posting)) continue;
      const ExpenseFlow flow = FlowOf(record, posting, currency, rates);
      item.Amount += flow.Value;
      item.Units.Add(flow.Unit);
    }
    // A record whose expenses cancel out is left out: 30 and -30 in one record add no entry and no
    // units for the payee. The same amounts in two records stay, and the payee is then listed with
    // 0.
    if (!item.Amount.IsZero()) amounts.push_back(std::move(item));
  }
  // Units are tracked per record, so the payee's mark is set from them after ranking.
  std::vector<CategorySpending> ranked = RankBySpending(
      amounts, [](const PayeeAmount& item) { return item.Label; },
      [](const PayeeAmount& item) { return item.Amount; },
      [](const PayeeAmount&) { return QString(); });
  // Merges the trackers of all records under one label: a record in USD and one in EUR are each
  // unmixed, but together they mark the payee. The ranking above was given one constant unit, so
  // it marked nothing.
  QHash<QString, UnitTracker> units;
  for (const PayeeAmount& item : amounts) units[item.Label].Add(item.Units);
  for (CategorySpending& spending : ranked) {
    spending.Unconverted = units.value(spending.CategoryName).IsMixed();
  }
  return ranked;
}

std::vector<MonthlySpendingSnapshot> SpendingCalculator::MonthlyTrends(
    const RecordList& records, const QDate& from, const QDate& to,
    QString (*key)(const AccountPath&), const Currency& currency, const IRateSource* rates) {
  std::vector<MonthlySpendingSnapshot> snapshots;
  // Widens the range to whole months: 15 March to 10 May becomes 1 March to 1 May and gives three
  // snapshots, with the early days of March and the late days of May included.
  const QDate start = MonthStart(from);
  const QDate end = MonthStart(to);
  if (start > end) return snapshots;
  std::map<QDate, std::vector<Record>> months = RecordGrouping::GroupByMonth(records, start, end);
  // The validity test also ends the loop when the start is no valid date or a step leaves the
  // range of QDate.
  for (QDate month = start; month.isValid() && month <= end; month = month.addMonths(1)) {
    const auto found = months.find(month);
    // A month without records gets an empty list and so a snapshot with total 0, which keeps the
    // series free of gaps. Each month is met once, so its list can be moved out of the map.
    const std::vector<ExpenseFlow> flows =
        ExpenseFlows(found == months.end() ? RecordList() : RecordList(std::move(found->second)),
                     currency, rates);
    // Tracks the month as a whole, apart from the marks of the categories: one category purely in
    // USD and another purely in EUR are both unmarked, but their total is mixed.
    UnitTracker units;
    for (const ExpenseFlow& flow : flows) units.Add(flow.Unit);
    std::vector<CategorySpending> categories = RankBySpending(
        flows, [key](const ExpenseFlow& flow) { return key(flow.Posting->Account); },
        [](const ExpenseFlow& flow) { return flow.Value; },
        [](const ExpenseFlow& flow) { return flow.Unit; });
    Decimal total;
    // Has to run before the snapshot is built, since that moves the categories away.
    for (const CategorySpending& category : categories) total += category.Amount;
    snapshots.push_back(
        MonthlySpendingSnapshot{month, std::move(categories), total, units.IsMixed()});
  }
  return snapshots;
}

std::vector<MonthlySpendingSnapshot> SpendingCalculator::CalculateMonthlyTrends(
    const RecordList& records, const QDate& from, const QDate& to, const Currency& currency,
    const IRateSource* rates) {
  return MonthlyTrends(records, from, to, &DisplayNameOf, currency, rates);
}

std::vector<MonthlySpendingSnapshot> SpendingCalculator::CalculateMonthlyTrendsByGroup(
    const RecordList& records, const QDate& from, const QDate& to, const Currency& currency,
    const IRateSource* rates) {
  return MonthlyTrends(records, from, to, &GetGroupName, currency, rates);
}

std::map<QDate, std::vector<Record>> RecordGrouping::GroupByMonth(const RecordList& records,
                                                                  const QDate& from,
                                                                  const QDate& to) {
  std::map<QDate, std::vector<Record>> months;
  for (const Record& record : records) {
    const QDate month = MonthStart(record.Date);
    // Compares the month's first day with the bounds, so `from` should itself be a first day: with
    // 15 March all of March would drop out. MonthlyTrends passes month starts for this reason.
    if (month < from || month > to) continue;
    // Stores a copy of the record and creates the month's list on first use, so a month without
    // records has no entry and callers must expect a failed lookup.
    months[month].push_back(record);
  }
  return months;
}

}  // namespace quintavel
