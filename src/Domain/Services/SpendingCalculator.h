#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Option.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// Spending under one label (a category, a group or a payee).
struct CategorySpending {
  QString CategoryName{};
  Decimal Amount{};
  // Without a valuation currency, amounts of different commodities under this label were added
  // as plain numbers: the figure is a count of mixed units, not money.
  bool Unconverted = false;

  friend bool operator==(const CategorySpending&, const CategorySpending&) = default;
};

// The spending of one month, ranked.
struct MonthlySpendingSnapshot {
  QDate Date{};
  std::vector<CategorySpending> Categories{};
  Decimal Total{};
  // As CategorySpending::Unconverted, for the total over every category.
  bool Unconverted = false;

  friend bool operator==(const MonthlySpendingSnapshot&, const MonthlySpendingSnapshot&) = default;
};

// One expense posting and its value: converted into the valuation currency (the record's own
// prices first, 0 without a rate), or its own quantity when there is no valuation currency.
struct ExpenseFlow {
  const quintavel::Posting* Posting = nullptr;
  Decimal Value{};
  // What the value is counted in: the valuation currency, or the posting's commodity key.
  QString Unit{};
};

// Watches the units added into one figure, so a sum of unlike units can be marked.
class UnitTracker {
 public:
  void Add(const QString& unit) {
    if (!first_) {
      first_ = unit;
    } else if (*first_ != unit) {
      mixed_ = true;
    }
  }
  void Add(const UnitTracker& other) {
    if (other.first_) Add(*other.first_);
    mixed_ = mixed_ || other.mixed_;
  }
  bool IsMixed() const noexcept { return mixed_; }

 private:
  std::optional<QString> first_;
  bool mixed_ = false;
};

// Spending rankings and monthly spending series. Stateless; any thread. The records and the
// rate source are borrowed for the call; flows point into the records.
class SpendingCalculator {
 public:
  SpendingCalculator() = delete;

  using Currency = Option<QString>;

  static std::vector<CategorySpending> CalculateByCategory(const RecordList& records,
                                                           const QDate& from, const QDate& to,
                                                           const Currency& currency,
                                                           const IRateSource* rates);
  static std::vector<CategorySpending> CalculateByGroup(const RecordList& records,
                                                        const QDate& from, const QDate& to,
                                                        const Currency& currency,
                                                        const IRateSource* rates);
  static std::vector<CategorySpending> CalculateByPayee(const RecordList& records,
                                                        const QDate& from, const QDate& to,
                                                        const Currency& currency,
                                                        const IRateSource* rates);
  // Whole months from `from`'s month to `to`'s, one snapshot each, by category.
  static std::vector<MonthlySpendingSnapshot> CalculateMonthlyTrends(const RecordList& records,
                                                                     const QDate& from,
                                                                     const QDate& to,
                                                                     const Currency& currency,
                                                                     const IRateSource* rates);
  // As CalculateMonthlyTrends, by group.
  static std::vector<MonthlySpendingSnapshot> CalculateMonthlyTrendsByGroup(
      const RecordList& records, const QDate& from, const QDate& to, const Currency& currency,
      const IRateSource* rates);

  // Real expense postings with an amount, except those on exactly "Uncategorized".
  static bool IsExpensePosting(const Posting& posting);
  // The second segment of a path of three or more segments, else its display name.
  static QString GetGroupName(const AccountPath& path);
  // The value of one posting of `record`, and the unit it is counted in.
  static ExpenseFlow FlowOf(const Record& record, const Posting& posting, const Currency& currency,
                            const IRateSource* rates);

  // The commodities of the postings `counts` picks, of the records dated from `from` to `to`,
  // that have no rate into `currency` on their record's day (the record's own prices first):
  // each once, in ordinal order. These are what a valued report leaves out.
  static QStringList UnpricedCommodities(const RecordList& records, const QDate& from,
                                         const QDate& to, const QString& currency,
                                         const IRateSource* rates, bool (*counts)(const Posting&));

  // Every expense flow of the records dated from `from` to `to`, in order.
  static std::vector<ExpenseFlow> ExpenseFlows(const RecordList& records, const QDate& from,
                                               const QDate& to, const Currency& currency,
                                               const IRateSource* rates);
  // Every expense flow of the records, in order.
  static std::vector<ExpenseFlow> ExpenseFlows(const RecordList& records, const Currency& currency,
                                               const IRateSource* rates);

  // Sums the items per key (keys in first-met order), then orders by amount, largest first;
  // equal amounts keep first-met order. Sums of zero or below stay.
  template <class Item, class KeyOf, class AmountOf, class UnitOf>
  static std::vector<CategorySpending> RankBySpending(const std::vector<Item>& items, KeyOf key,
                                                      AmountOf amount, UnitOf unit) {
    std::vector<CategorySpending> ranked;
    std::vector<UnitTracker> units;
    QHash<QString, std::size_t> index;
    for (const Item& item : items) {
      const QString label = key(item);
      auto found = index.constFind(label);
      std::size_t at;
      if (found == index.cend()) {
        at = ranked.size();
        index.insert(label, at);
        ranked.push_back(CategorySpending{label, Decimal(), false});
        units.emplace_back();
      } else {
        at = *found;
      }
      ranked[at].Amount += amount(item);
      units[at].Add(unit(item));
    }
    for (std::size_t i = 0; i < ranked.size(); ++i) ranked[i].Unconverted = units[i].IsMixed();
    std::stable_sort(
        ranked.begin(), ranked.end(),
        [](const CategorySpending& a, const CategorySpending& b) { return a.Amount > b.Amount; });
    return ranked;
  }

  // One snapshot per month, its categories keyed by `key` of the posting's account.
  static std::vector<MonthlySpendingSnapshot> MonthlyTrends(const RecordList& records,
                                                            const QDate& from, const QDate& to,
                                                            QString (*key)(const AccountPath&),
                                                            const Currency& currency,
                                                            const IRateSource* rates);
};

class RecordGrouping {
 public:
  RecordGrouping() = delete;

  // The records whose month's first day lies in [from, to], by that day, each list in the given
  // order.
  static std::map<QDate, std::vector<Record>> GroupByMonth(const RecordList& records,
                                                           const QDate& from, const QDate& to);
};

// The label of a payee: "(No Payee)" for none or blanks.
QString PayeeLabel(const QString& payee);

}  // namespace quintavel
