#pragma once

// What a budget timeline keeps and the tables its pass reads the records with: for the sources of
// BudgetTimeline (not part of its interface). The pass that fills it is in BudgetTimelinePass.cpp,
// the queries that read it in BudgetTimeline.cpp.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Domain/Services/BudgetPassParts.h"
#include "Domain/Services/BudgetTimeline.h"
#include "Domain/Services/GainLossAccumulator.h"

namespace quintavel {

namespace budget_timeline {

using namespace budget_pass;

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

inline int MonthNumber(const QDate& date) { return date.year() * 12 + date.month() - 1; }

inline std::int64_t LastDayOfMonthNumber(int month) {
  const QDate first(month / 12, month % 12 + 1, 1);
  return first.toJulianDay() + first.daysInMonth() - 1;
}

// The commodities without a rate that one figure met, each with the days it met them, so that a
// query lists those met on or before its cutoff in the order the figure first met them.
class UnpricedLog {
 public:
  void Add(const QStringList& texts, std::int64_t day) {
    for (const QString& text : texts) {
      auto found = mentions_.find(text);
      if (found == mentions_.end()) found = mentions_.insert(text, {});
      found->push_back({next_rank_++, day});
    }
  }

  // Forgets the mentions from `day` on (they were added after every earlier one).
  void DropFrom(std::int64_t day) {
    for (auto it = mentions_.begin(); it != mentions_.end();) {
      std::vector<Mention>& list = *it;
      while (!list.empty() && list.back().day >= day) list.pop_back();
      it = list.empty() ? mentions_.erase(it) : std::next(it);
    }
  }

  void Clear() { mentions_.clear(); }

  void CollectUpTo(std::int64_t cutoff, DistinctTexts& into) const {
    if (mentions_.isEmpty()) return;
    std::vector<std::pair<std::int64_t, QString>> first;
    for (auto it = mentions_.cbegin(); it != mentions_.cend(); ++it) {
      for (const Mention& mention : *it) {
        if (mention.day > cutoff) continue;
        first.emplace_back(mention.rank, it.key());
        break;
      }
    }
    std::sort(first.begin(), first.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(first.size()));
    for (auto& [rank, text] : first) texts.push_back(std::move(text));
    into.Add(texts);
  }

 private:
  struct Mention {
    std::int64_t rank = 0;
    std::int64_t day = 0;
  };
  QHash<QString, std::vector<Mention>> mentions_;
  std::int64_t next_rank_ = 0;
};

// The timeline keeps an event or two for most records, so its events are kept small: days (and
// months) in 32 bits, which every date of a journal the timeline answers for fits (see
// FitsTimeline), the flags beside the numbers.

// An assignment to or a spending from one envelope, by its position in the category list (the
// position after the last one is the uncategorized envelope).
struct EnvelopeEvent {
  Decimal value{};
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t category : 31 = 0;
  bool assigned : 1 = false;
};
static_assert(sizeof(EnvelopeEvent) == 32);

// An allocation or a spending for the category ledger, as LedgerEvent, with the month number
// for its offset.
struct TimelineLedgerEvent {
  Decimal value{};
  std::int32_t day = 0;
  std::int32_t offset = 0;
  // Into the lists of unpriced commodities, or -1.
  std::int32_t unpriced = -1;
  std::int32_t key : 30 = 0;
  bool allocation : 1 = false;
  bool credit_funded : 1 = false;
};
static_assert(sizeof(TimelineLedgerEvent) == 32);

// Whether a record's day fits the events; a journal with a date beyond is answered by the plain
// calculation.
inline bool FitsTimeline(std::int64_t day) {
  // Room for the first day of the month after (see FirstDayOfMonthNumber) as well.
  constexpr std::int64_t kMargin = 64;
  return day > std::numeric_limits<std::int32_t>::min() + kMargin &&
         day < std::numeric_limits<std::int32_t>::max() - kMargin;
}

// Room in `list` for the events of `ahead` more records at the rate of `count` events over `read`
// records, with an eighth more.
template <typename T>
void ReserveAtRate(std::vector<T>& list, std::size_t count, std::size_t read, std::size_t ahead) {
  if (read == 0 || ahead == 0) return;
  const double expected =
      static_cast<double>(count) / static_cast<double>(read) * static_cast<double>(ahead) * 1.125;
  list.reserve(list.size() + static_cast<std::size_t>(expected) + 16);
}

// Gives back the room a list has left when it is more than an eighth of what it holds (an estimate
// too high, or the doubling of a list that grew past one).
template <typename T>
void FitCapacity(std::vector<T>& list) {
  if (list.capacity() - list.size() > list.size() / 8 + 64) list.shrink_to_fit();
}

// Items of a list sorted by month, in runs of one month: the runs' months and where each begins
// (one more entry, the list's size, ends the last run).
struct MonthRuns {
  std::vector<int> months;
  std::vector<std::size_t> begins;

  template <typename T, typename MonthOf>
  static MonthRuns Of(const std::vector<T>& items, MonthOf month_of) {
    MonthRuns runs;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int month = month_of(items[i]);
      if (runs.months.empty() || runs.months.back() != month) {
        runs.months.push_back(month);
        runs.begins.push_back(i);
      }
    }
    runs.begins.push_back(items.size());
    return runs;
  }

  // The run of `month`, or -1; `before` gets the number of runs of earlier months.
  int Find(int month, std::size_t& before) const {
    const auto at = std::lower_bound(months.begin(), months.end(), month);
    before = static_cast<std::size_t>(at - months.begin());
    return at != months.end() && *at == month ? static_cast<int>(before) : -1;
  }
};

// What is held of one commodity after some of the holding records (see GainLossAccumulator).
struct HoldingFigures {
  Decimal held{};
  Decimal basis{};
  bool cost_missing = false;
};

struct HoldingChange {
  int commodity = 0;
  HoldingFigures figures;
};

constexpr std::size_t kHoldingStateStride = 32;

template <typename T, typename Less>
void SortFrom(std::vector<T>& items, std::size_t from, Less less) {
  const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
  // Journals are mostly in date order already, where the check is all the work.
  if (!std::is_sorted(begin, items.end(), less)) std::stable_sort(begin, items.end(), less);
}

// The items whose day (or month) is before `limit`, of a list sorted by it.
template <typename T, typename Key>
std::size_t CountBefore(const std::vector<T>& items, std::int64_t limit, Key key) {
  return static_cast<std::size_t>(
      std::partition_point(items.begin(), items.end(),
                           [&](const T& item) { return key(item) < limit; }) -
      items.begin());
}

}  // namespace budget_timeline

// The tables a pass reads the records with. Their facts depend on an account's or commodity's
// text alone, so an update goes on with a copy of the previous pass's tables.
struct BudgetTimeline::Reader {
  Reader(const std::vector<AccountPath>& categories, const QString& reporting,
         const IRateSource* rates)
      : accounts(categories), commodities(reporting), valuer(commodities, rates) {}
  Reader(const Reader& other)
      : accounts(other.accounts),
        commodities(other.commodities),
        valuer(other.valuer, commodities) {}
  Reader& operator=(const Reader&) = delete;

  budget_pass::AccountFactsTable accounts;
  budget_pass::CommodityTable commodities;
  budget_pass::Valuer valuer;
};

struct BudgetTimeline::Data {
  std::shared_ptr<const RecordList> records;
  std::vector<AccountPath> categories;
  QString currency;
  QString reporting;
  std::shared_ptr<const IRateSource> rates;
  std::unique_ptr<Reader> reader;
  // Records at the start of the list taken over from the timeline this one updates.
  std::size_t reused = 0;

  // Dates that do not read make months meaningless: such a journal is answered by the plain
  // calculation.
  bool exact = true;
  // A budget account that is no declared category becomes an envelope from the day it is first
  // met; a cutoff before that day sees other envelopes than the whole journal does, and is
  // answered by the plain calculation.
  std::int64_t envelopes_complete_from = std::numeric_limits<std::int64_t>::min();
  std::int64_t first_day = budget_timeline::kNoLimit;
  // The first day each budget account that no category declares is met, by envelope key (one
  // entry a key).
  std::vector<std::pair<std::int64_t, int>> envelope_meets;
  // Each record's month, in the records' order.
  std::vector<int> record_months;

  // The envelopes' sums, by category position (the uncategorized envelope last) and by month
  // with records (`months`, ascending): whole-month sums, and the carry into the next month.
  std::vector<int> months;
  std::vector<budget_timeline::EnvelopeEvent> envelope_events;  // by month, in the records' order
  budget_timeline::MonthRuns envelope_runs;
  std::vector<std::vector<Decimal>> assigned;
  std::vector<std::vector<Decimal>> spent;
  std::vector<std::vector<Decimal>> carried;

  // The cash by day: prefix sums over the changes sorted by day, one entry a day with changes.
  std::vector<std::int32_t> cash_days;
  std::vector<Decimal> cash_sums{Decimal()};
  std::vector<Decimal> held_sums{Decimal()};

  // The ledger's events by day, its state at the start of each month with events (every earlier
  // month folded), and one more state after the last month, folded. `envelopes` maps every
  // spending key to the envelope it spends from.
  std::vector<budget_timeline::TimelineLedgerEvent> ledger_events;
  std::vector<QStringList> ledger_unpriced;
  std::vector<int> envelopes;
  budget_timeline::MonthRuns ledger_runs;
  std::vector<budget_pass::CategoryLedger> ledger_before;

  budget_timeline::UnpricedLog unpriced_states;
  budget_timeline::UnpricedLog unpriced_cash;
  budget_timeline::UnpricedLog unpriced_ledger;

  // The exposures. The records that can hold another commodity on the budget's accounts, by day
  // (day and position in `records`); what each of them changed in the holdings (`holding_log`,
  // from `holding_log_begin[h]` for the h-th), with the whole holdings every few records, so a
  // query starts from the nearest; the lots themselves at a few points, where an update goes on
  // from; and for each role a commodity can play in the currency catalog, the first record
  // showing it.
  std::vector<std::pair<std::int64_t, std::size_t>> holding;
  std::vector<QString> holding_names;
  std::vector<budget_timeline::HoldingChange> holding_log;
  std::vector<std::size_t> holding_log_begin;
  std::vector<std::pair<std::size_t, std::vector<budget_timeline::HoldingFigures>>> holding_states;
  std::vector<std::pair<std::size_t, GainLossAccumulator>> lots_checkpoints;
  std::vector<std::pair<std::int64_t, std::size_t>> pricing;

  // Sums of each envelope over the records of month run `k` dated on or before `cutoff`.
  void PartialSums(std::size_t k, std::int64_t cutoff, std::vector<Decimal>& assigned_part,
                   std::vector<Decimal>& spent_part) const {
    for (std::size_t e = envelope_runs.begins[k]; e < envelope_runs.begins[k + 1]; ++e) {
      const budget_timeline::EnvelopeEvent& event = envelope_events[e];
      if (event.day > cutoff) continue;
      (event.assigned ? assigned_part : spent_part)[event.category] += event.value;
    }
  }

  // The holdings after the first `count` holding records.
  std::vector<budget_timeline::HoldingFigures> HoldingsAfter(std::size_t count) const {
    const auto state = std::prev(
        std::upper_bound(holding_states.begin(), holding_states.end(), count,
                         [](std::size_t n, const auto& entry) { return n < entry.first; }));
    std::vector<budget_timeline::HoldingFigures> figures = state->second;
    figures.resize(holding_names.size());
    for (std::size_t c = holding_log_begin[state->first]; c < holding_log_begin[count]; ++c) {
      figures[holding_log[c].commodity] = holding_log[c].figures;
    }
    return figures;
  }
};

namespace budget_timeline {

inline void ApplyLedgerEvent(const BudgetTimeline::Data& d, CategoryLedger& ledger,
                             const TimelineLedgerEvent& event) {
  if (event.allocation) {
    ledger.ApplyAllocation(event);
  } else {
    ledger.ApplySpending(event, d.envelopes[event.key]);
  }
}

// Reads the records from `from` on into `d`, after what it already holds of the records before
// them (all dated in months before any later record). `resume_ledger`: the ledger at the start of
// the month of the first of them, made with `previous_envelopes` as the mapping of spending keys
// to envelopes; nothing for a pass from the start.
void RunPass(BudgetTimeline::Data& d, std::size_t from, std::optional<CategoryLedger> resume_ledger,
             const std::vector<int>& previous_envelopes);

}  // namespace budget_timeline

}  // namespace quintavel
