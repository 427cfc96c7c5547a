#include "Domain/Services/BudgetTimeline.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Domain/Services/BudgetPassParts.h"
#include "Domain/Services/GainLossAccumulator.h"

namespace quintavel {

namespace {

using namespace budget_pass;

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

int MonthNumber(const QDate& date) { return date.year() * 12 + date.month() - 1; }

std::int64_t LastDayOfMonthNumber(int month) {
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
bool FitsTimeline(std::int64_t day) {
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

}  // namespace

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

  AccountFactsTable accounts;
  CommodityTable commodities;
  Valuer valuer;
};

namespace {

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

}  // namespace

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
  std::int64_t first_day = kNoLimit;
  // The first day each budget account that no category declares is met, by envelope key (one
  // entry a key).
  std::vector<std::pair<std::int64_t, int>> envelope_meets;
  // Each record's month, in the records' order.
  std::vector<int> record_months;

  // The envelopes' sums, by category position (the uncategorized envelope last) and by month
  // with records (`months`, ascending): whole-month sums, and the carry into the next month.
  std::vector<int> months;
  std::vector<EnvelopeEvent> envelope_events;  // by month, in the records' order
  MonthRuns envelope_runs;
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
  std::vector<TimelineLedgerEvent> ledger_events;
  std::vector<QStringList> ledger_unpriced;
  std::vector<int> envelopes;
  MonthRuns ledger_runs;
  std::vector<CategoryLedger> ledger_before;

  UnpricedLog unpriced_states;
  UnpricedLog unpriced_cash;
  UnpricedLog unpriced_ledger;

  // The exposures. The records that can hold another commodity on the budget's accounts, by day
  // (day and position in `records`); what each of them changed in the holdings (`holding_log`,
  // from `holding_log_begin[h]` for the h-th), with the whole holdings every few records, so a
  // query starts from the nearest; the lots themselves at a few points, where an update goes on
  // from; and for each role a commodity can play in the currency catalog, the first record
  // showing it.
  std::vector<std::pair<std::int64_t, std::size_t>> holding;
  std::vector<QString> holding_names;
  std::vector<HoldingChange> holding_log;
  std::vector<std::size_t> holding_log_begin;
  std::vector<std::pair<std::size_t, std::vector<HoldingFigures>>> holding_states;
  std::vector<std::pair<std::size_t, GainLossAccumulator>> lots_checkpoints;
  std::vector<std::pair<std::int64_t, std::size_t>> pricing;

  // Sums of each envelope over the records of month run `k` dated on or before `cutoff`.
  void PartialSums(std::size_t k, std::int64_t cutoff, std::vector<Decimal>& assigned_part,
                   std::vector<Decimal>& spent_part) const {
    for (std::size_t e = envelope_runs.begins[k]; e < envelope_runs.begins[k + 1]; ++e) {
      const EnvelopeEvent& event = envelope_events[e];
      if (event.day > cutoff) continue;
      (event.assigned ? assigned_part : spent_part)[event.category] += event.value;
    }
  }

  // The holdings after the first `count` holding records.
  std::vector<HoldingFigures> HoldingsAfter(std::size_t count) const {
    const auto state = std::prev(
        std::upper_bound(holding_states.begin(), holding_states.end(), count,
                         [](std::size_t n, const auto& entry) { return n < entry.first; }));
    std::vector<HoldingFigures> figures = state->second;
    figures.resize(holding_names.size());
    for (std::size_t c = holding_log_begin[state->first]; c < holding_log_begin[count]; ++c) {
      figures[holding_log[c].commodity] = holding_log[c].figures;
    }
    return figures;
  }
};

namespace {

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

// One pass over the records from a position on that fills the timeline, after what `d` already
// holds of the records before it (all dated in months before any later record).
class TimelineBuilder {
 public:
  explicit TimelineBuilder(BudgetTimeline::Data& d)
      : d_(d), reader_(*d.reader), taken_(d.categories.size(), 0) {}

  // Reads the records from `from` on. `resume_ledger`: the ledger at the start of the month of
  // the first of them, made with `previous_envelopes` as the mapping of spending keys to
  // envelopes; nothing for a pass from the start.
  void Run(std::size_t from, std::optional<CategoryLedger> resume_ledger,
           const std::vector<int>& previous_envelopes) {
    const RecordList& records = *d_.records;
    kept_.envelope_events = d_.envelope_events.size();
    kept_.months = d_.months.size();
    kept_.ledger_events = d_.ledger_events.size();
    kept_.ledger_runs = d_.ledger_before.size();
    kept_.holding = d_.holding.size();
    kept_.cash = d_.cash_days.size();
    for (std::size_t m = 0; m < d_.envelope_meets.size(); ++m) {
      NoteMeetSlot(d_.envelope_meets[m].second, m);
    }
    // The lists are sized from the rate of events of the records kept, or of the first records
    // read, so that they end about as long as they need to be.
    const std::size_t ahead = records.size() - from;
    constexpr std::size_t kSample = 4096;
    d_.record_months.reserve(records.size());
    if (from > 0) {
      ReserveAtRate(d_.envelope_events, d_.envelope_events.size(), from, ahead);
      ReserveAtRate(d_.ledger_events, d_.ledger_events.size(), from, ahead);
    } else {
      d_.envelope_events.reserve(std::min(ahead, kSample) * 2);
      d_.ledger_events.reserve(std::min(ahead, kSample) * 2);
    }
    // At most one change of the cash a record.
    d_.cash_days.reserve(d_.cash_days.size() + ahead);
    d_.cash_sums.reserve(d_.cash_sums.size() + ahead);
    d_.held_sums.reserve(d_.held_sums.size() + ahead);
    for (const auto& [day, record] : d_.pricing) NotePricing(records[record], day);
    for (std::size_t r = from; r < records.size(); ++r) {
      PrefetchAhead(records, r, kNoLimit);
      if (!records[r].Date.isValid() || !FitsTimeline(records[r].Date.toJulianDay())) {
        d_.exact = false;
        return;
      }
      if (from == 0 && r == kSample) {
        ReserveAtRate(d_.envelope_events, d_.envelope_events.size(), r, ahead - r);
        ReserveAtRate(d_.ledger_events, d_.ledger_events.size(), r, ahead - r);
      }
      Read(records[r], r);
    }
    FitCapacity(d_.envelope_events);
    FitCapacity(d_.ledger_events);
    FinishEnvelopes();
    FinishCash();
    FinishLedger(std::move(resume_ledger), previous_envelopes);
    FinishHoldings();
  }

  static void Apply(const BudgetTimeline::Data& d, CategoryLedger& ledger,
                    const TimelineLedgerEvent& event) {
    if (event.allocation) {
      ledger.ApplyAllocation(event);
    } else {
      ledger.ApplySpending(event, d.envelopes[event.key]);
    }
  }

 private:
  void Read(const Record& record, std::size_t position) {
    const std::int32_t day = static_cast<std::int32_t>(record.Date.toJulianDay());
    const int month = MonthNumber(record.Date);
    d_.record_months.push_back(month);
    d_.first_day = std::min<std::int64_t>(d_.first_day, day);
    if (month_list_.empty() || month_list_.back() != month) month_list_.push_back(month);

    const int declared = reader_.accounts.DeclaredEnvelopeCount();
    const auto [has_real, has_prices, holds_other, shows_currencies, credit_funded] =
        PrepareItems(record, reader_.accounts, reader_.commodities, items_, [&](const Item& item) {
          const int key = item.facts->allocation_key;
          if (key >= declared) NoteMeet(day, key);
        });
    reader_.valuer.StartRecord(record, has_prices);

    const int count = static_cast<int>(d_.categories.size());
    if (count > 0) {
      if (!has_real) {
        for (Item& item : items_) {
          const int i = item.facts->assigned_to;
          if (i >= 0) {
            d_.envelope_events.push_back({.value = Value(item, &d_.unpriced_states, day),
                                          .day = day,
                                          .month = month,
                                          .category = i,
                                          .assigned = true});
          }
        }
      }
      matches_.clear();
      for (std::size_t p = 0; p < items_.size(); ++p) {
        if (items_[p].is_virtual) continue;
        for (const int i : items_[p].facts->under) {
          if (taken_[i]) continue;
          taken_[i] = 1;
          matches_.emplace_back(i, p);
        }
      }
      if (matches_.size() > 1) std::sort(matches_.begin(), matches_.end());
      for (const auto& [i, p] : matches_) {
        d_.envelope_events.push_back({.value = Value(items_[p], &d_.unpriced_states, day),
                                      .day = day,
                                      .month = month,
                                      .category = i,
                                      .assigned = false});
        taken_[i] = 0;
      }
    }

    // The change itself for now; FinishCash sorts the changes by day and sums them.
    Decimal cash;
    Decimal held;
    bool moves_cash = false;
    for (Item& item : items_) {
      if (item.is_virtual || !item.has_amount || !item.facts->on_budget) continue;
      moves_cash = true;
      cash += Value(item, &d_.unpriced_cash, day);
      if (item.is_direct && d_.rates) held += item.posting->Amount->Amount;
    }
    if (moves_cash) {
      d_.cash_days.push_back(day);
      d_.cash_sums.push_back(cash);
      d_.held_sums.push_back(held);
    }

    for (Item& item : items_) {
      if (!item.has_amount) continue;
      const int key = item.is_virtual ? item.facts->allocation_key : item.facts->spending_key;
      if (key < 0) continue;
      TimelineLedgerEvent event{.value = Value(item, nullptr, day),
                                .day = day,
                                .offset = month,
                                .key = key,
                                .allocation = item.is_virtual,
                                .credit_funded = credit_funded};
      if (!item.unpriced.isEmpty()) {
        event.unpriced = static_cast<int>(d_.ledger_unpriced.size());
        d_.ledger_unpriced.push_back(item.unpriced);
      }
      d_.ledger_events.push_back(event);
    }

    ReadUncategorized(day, month, has_real);

    if (d_.rates) {
      if (holds_other) d_.holding.emplace_back(day, position);
      if (shows_currencies && NotePricing(record, day)) d_.pricing.emplace_back(day, position);
    }
  }

  // The uncategorized envelope on its own, as a category list of that one category would have it:
  // every assigning posting counts, and the first real posting below it.
  void ReadUncategorized(std::int32_t day, int month, bool has_real) {
    const int position = static_cast<int>(d_.categories.size());
    if (!has_real) {
      for (const Item& item : items_) {
        if (item.facts->assigns_uncategorized) {
          d_.envelope_events.push_back({.value = PlainValue(item),
                                        .day = day,
                                        .month = month,
                                        .category = position,
                                        .assigned = true});
        }
      }
    }
    for (const Item& item : items_) {
      if (item.is_virtual || !item.facts->uncategorized) continue;
      d_.envelope_events.push_back({.value = PlainValue(item),
                                    .day = day,
                                    .month = month,
                                    .category = position,
                                    .assigned = false});
      break;
    }
  }

  // A budget account that no category declares met on `day`: only the first day counts.
  void NoteMeet(std::int32_t day, int key) {
    const auto k = static_cast<std::size_t>(key);
    if (k < meet_slots_.size() && meet_slots_[k] >= 0) {
      auto& meet = d_.envelope_meets[static_cast<std::size_t>(meet_slots_[k])];
      meet.first = std::min<std::int64_t>(meet.first, day);
      return;
    }
    NoteMeetSlot(key, d_.envelope_meets.size());
    d_.envelope_meets.emplace_back(day, key);
  }

  void NoteMeetSlot(int key, std::size_t slot) {
    const auto k = static_cast<std::size_t>(key);
    if (k >= meet_slots_.size()) meet_slots_.resize(k + 1, -1);
    meet_slots_[k] = static_cast<std::int64_t>(slot);
  }

  // The posting's value without counting its unpriced commodities against any figure.
  Decimal PlainValue(const Item& item) {
    if (item.is_direct) return item.posting->Amount->Amount;
    if (item.valued) return item.value;
    scratch_.clear();
    return reader_.valuer.Value(*item.posting, scratch_);
  }

  // As the one-month query values a posting: once, its unpriced commodities counted against the
  // figure that values it first.
  const Decimal& Value(Item& item, UnpricedLog* log, std::int64_t day) {
    if (item.is_direct) return item.posting->Amount->Amount;
    if (!item.valued) {
      item.value = reader_.valuer.Value(*item.posting, item.unpriced);
      item.valued = true;
      if (log) log->Add(item.unpriced, day);
    }
    return item.value;
  }

  // The currency catalog depends only on which commodities appear in which roles, so for each
  // role and commodity the earliest record showing it is enough. Whether the record is that
  // earliest for one of them.
  bool NotePricing(const Record& record, std::int64_t day) {
    bool earliest = false;
    const auto note = [&](int role, const QString& symbol) {
      const std::pair<int, int> key{role, reader_.commodities.Id(symbol)};
      const auto found = first_shown_.find(key);
      if (found == first_shown_.end() || day < found->second) {
        first_shown_[key] = day;
        earliest = true;
      }
    };
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      if (posting.Price()) {
        note(0, posting.Price()->Amount.Commodity.Symbol);
        if (posting.Amount) note(1, posting.Amount->Commodity.Symbol);
      }
      if (posting.Cost()) {
        note(0, posting.Cost()->Amount.Commodity.Symbol);
        if (posting.Amount) note(2, posting.Amount->Commodity.Symbol);
      }
    }
    return earliest;
  }

  void FinishEnvelopes() {
    std::vector<int>& months = d_.months;
    std::sort(month_list_.begin(), month_list_.end());
    month_list_.erase(std::unique(month_list_.begin(), month_list_.end()), month_list_.end());
    months.insert(months.end(), month_list_.begin(), month_list_.end());

    SortFrom(d_.envelope_events, kept_.envelope_events,
             [](const EnvelopeEvent& a, const EnvelopeEvent& b) { return a.month < b.month; });
    d_.envelope_runs =
        MonthRuns::Of(d_.envelope_events, [](const EnvelopeEvent& event) { return event.month; });

    const std::size_t envelopes = d_.categories.size() + 1;
    const std::size_t count = months.size();
    d_.assigned.resize(envelopes);
    d_.spent.resize(envelopes);
    d_.carried.resize(envelopes);
    for (std::size_t i = 0; i < envelopes; ++i) {
      d_.assigned[i].resize(count);
      d_.spent[i].resize(count);
      d_.carried[i].resize(count);
    }
    std::size_t k = kept_.months;
    for (std::size_t e = kept_.envelope_events; e < d_.envelope_events.size(); ++e) {
      const EnvelopeEvent& event = d_.envelope_events[e];
      while (months[k] != event.month) ++k;
      (event.assigned ? d_.assigned : d_.spent)[event.category][k] += event.value;
    }
    for (std::size_t i = 0; i < envelopes; ++i) {
      Decimal available = kept_.months > 0 ? d_.carried[i][kept_.months - 1] : Decimal();
      for (std::size_t m = kept_.months; m < count; ++m) {
        available += d_.assigned[i][m] - d_.spent[i][m];
        if (available < Decimal()) available = Decimal();
        d_.carried[i][m] = available;
      }
    }

    std::unordered_map<int, std::int64_t> first_met;
    for (const auto& [day, key] : d_.envelope_meets) {
      const auto [at, added] = first_met.emplace(key, day);
      if (!added) at->second = std::min(at->second, day);
    }
    d_.envelopes_complete_from = std::numeric_limits<std::int64_t>::min();
    for (const auto& [key, day] : first_met) {
      d_.envelopes_complete_from = std::max(d_.envelopes_complete_from, day);
    }
  }

  // The changes Read put after the kept ones, in the order of their days (records of one day
  // in their order), then summed from the kept sums on. A journal in date order needs no sort.
  void FinishCash() {
    std::vector<std::int32_t>& days = d_.cash_days;
    std::vector<Decimal>& cash = d_.cash_sums;
    std::vector<Decimal>& held = d_.held_sums;
    const std::size_t from = kept_.cash;
    const auto begin = days.begin() + static_cast<std::ptrdiff_t>(from);
    if (!std::is_sorted(begin, days.end())) {
      std::vector<std::uint32_t> order(days.size() - from);
      std::iota(order.begin(), order.end(), std::uint32_t{0});
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return days[from + a] < days[from + b];
      });
      const auto permute = [&](auto& list, std::size_t offset) {
        std::remove_reference_t<decltype(list)> sorted;
        sorted.reserve(order.size());
        for (const std::uint32_t k : order) sorted.push_back(list[offset + k]);
        std::copy(sorted.begin(), sorted.end(), list.begin() + static_cast<std::ptrdiff_t>(offset));
      };
      permute(days, from);
      // The sums carry a zero in front: change k of the days is entry k + 1.
      permute(cash, from + 1);
      permute(held, from + 1);
    }
    // The changes of one day become one entry (a query reads whole days), then the sums.
    std::size_t kept = from;
    for (std::size_t k = from; k < days.size(); ++k) {
      if (kept > from && days[kept - 1] == days[k]) {
        cash[kept] += cash[k + 1];
        held[kept] += held[k + 1];
        continue;
      }
      days[kept] = days[k];
      cash[kept + 1] = cash[k + 1] + cash[kept];
      held[kept + 1] = held[k + 1] + held[kept];
      ++kept;
    }
    days.resize(kept);
    cash.resize(kept + 1);
    held.resize(kept + 1);
    FitCapacity(days);
    FitCapacity(cash);
    FitCapacity(held);
  }

  void FinishLedger(std::optional<CategoryLedger> resume, const std::vector<int>& previous) {
    std::vector<TimelineLedgerEvent>& events = d_.ledger_events;
    SortFrom(
        events, kept_.ledger_events,
        [](const TimelineLedgerEvent& a, const TimelineLedgerEvent& b) { return a.day < b.day; });

    // Every key maps to an envelope; a key can only move when the set of envelopes changes.
    QSet<int> assigned;
    for (int key = 0; key < reader_.accounts.DeclaredEnvelopeCount(); ++key) assigned.insert(key);
    for (const auto& [day, key] : d_.envelope_meets) assigned.insert(key);
    d_.envelopes = reader_.accounts.SpendingEnvelopes(assigned);
    int keys = 0;
    for (const TimelineLedgerEvent& event : events) keys = std::max<int>(keys, event.key + 1);
    if (d_.envelopes.empty()) {
      d_.envelopes.resize(std::max<std::size_t>(previous.size(), keys));
      for (std::size_t key = 0; key < d_.envelopes.size(); ++key) d_.envelopes[key] = int(key);
    }
    const bool same_envelopes =
        resume && std::equal(previous.begin(), previous.end(), d_.envelopes.begin(),
                             d_.envelopes.begin() + std::min(previous.size(), d_.envelopes.size()));

    d_.ledger_runs =
        MonthRuns::Of(events, [](const TimelineLedgerEvent& event) { return event.offset; });
    CategoryLedger ledger;
    std::size_t first_run = 0;
    if (resume && same_envelopes && previous.size() <= d_.envelopes.size()) {
      ledger = std::move(*resume);
      first_run = kept_.ledger_runs;
    } else {
      d_.ledger_before.clear();
      d_.unpriced_ledger.Clear();
    }
    for (std::size_t run = first_run; run + 1 < d_.ledger_runs.begins.size(); ++run) {
      d_.ledger_before.push_back(ledger);
      const std::size_t begin = d_.ledger_runs.begins[run];
      const std::size_t end = d_.ledger_runs.begins[run + 1];
      for (const bool allocations : {true, false}) {
        for (std::size_t e = begin; e < end; ++e) {
          const TimelineLedgerEvent& event = events[e];
          if (event.allocation != allocations) continue;
          if (event.unpriced >= 0) {
            d_.unpriced_ledger.Add(d_.ledger_unpriced[event.unpriced], event.day);
          }
          Apply(d_, ledger, event);
        }
      }
      ledger.FoldCompletedMonth();
    }
    d_.ledger_before.push_back(std::move(ledger));
  }

  void FinishHoldings() {
    if (!d_.rates) return;
    SortFrom(d_.holding, kept_.holding,
             [](const auto& a, const auto& b) { return a.first < b.first; });
    const RecordList& records = *d_.records;
    const GainLossCalculator::AccountFilter on_budget = [this](const AccountPath& path) {
      return reader_.accounts.For(path).on_budget;
    };
    // The lots where the kept records end: the last point kept, then the kept records after it.
    std::size_t h = 0;
    std::optional<GainLossAccumulator> lots;
    if (!d_.lots_checkpoints.empty()) {
      h = d_.lots_checkpoints.back().first;
      lots = d_.lots_checkpoints.back().second;
    } else {
      lots.emplace(d_.reporting, CostBasisMethod::AverageCost(), QSet<QString>(),
                   GainLossAccumulator::Options{.RecordSales = false, .TrackHoldings = true});
      d_.holding_states.emplace_back(0, std::vector<HoldingFigures>());
      d_.holding_log_begin.assign(1, 0);
    }
    for (; h < kept_.holding; ++h) lots->Add(records[d_.holding[h].second], *d_.rates, on_budget);
    // The commodities the kept records met; the later ones may come in another order now.
    d_.holding_names.clear();
    for (const auto& holding : lots->Holdings()) d_.holding_names.push_back(holding.Commodity);

    constexpr std::size_t kCheckpoints = 16;
    const std::size_t stride = std::max<std::size_t>(64, d_.holding.size() / kCheckpoints);
    std::size_t last_checkpoint =
        d_.lots_checkpoints.empty() ? 0 : d_.lots_checkpoints.back().first;
    if (d_.lots_checkpoints.empty()) d_.lots_checkpoints.emplace_back(0, *lots);
    for (; h < d_.holding.size(); ++h) {
      if (h - last_checkpoint >= stride) {
        d_.lots_checkpoints.emplace_back(h, *lots);
        last_checkpoint = h;
      }
      if (h % kHoldingStateStride == 0 && h > d_.holding_states.back().first) {
        std::vector<HoldingFigures> state;
        state.reserve(lots->Holdings().size());
        for (const auto& holding : lots->Holdings()) {
          state.push_back({holding.Held, holding.Basis, holding.CostMissing});
        }
        d_.holding_states.emplace_back(h, std::move(state));
      }
      lots->Add(records[d_.holding[h].second], *d_.rates, on_budget);
      const std::vector<GainLossAccumulator::Holding>& holdings = lots->Holdings();
      for (const std::size_t c : lots->Changed()) {
        while (d_.holding_names.size() <= c) {
          d_.holding_names.push_back(holdings[d_.holding_names.size()].Commodity);
        }
        d_.holding_log.push_back(
            {static_cast<int>(c), {holdings[c].Held, holdings[c].Basis, holdings[c].CostMissing}});
      }
      // Commodities met without a change of their figures still get their row.
      while (d_.holding_names.size() < holdings.size()) {
        d_.holding_names.push_back(holdings[d_.holding_names.size()].Commodity);
      }
      d_.holding_log_begin.push_back(d_.holding_log.size());
    }
  }

  struct Kept {
    std::size_t envelope_events = 0;
    std::size_t months = 0;
    std::size_t ledger_events = 0;
    std::size_t ledger_runs = 0;
    std::size_t holding = 0;
    std::size_t cash = 0;
  };

  BudgetTimeline::Data& d_;
  BudgetTimeline::Reader& reader_;
  Kept kept_;
  std::vector<Item> items_;
  std::vector<char> taken_;
  std::vector<std::pair<int, std::size_t>> matches_;
  std::vector<int> month_list_;
  // By envelope key, where its entry is in the list of meets, or -1.
  std::vector<std::int64_t> meet_slots_;
  std::map<std::pair<int, int>, std::int64_t> first_shown_;
  QStringList scratch_;
};

// One envelope's figures for a month.
struct EnvelopeFigures {
  Decimal budgeted{};
  Decimal spent{};
  Decimal available{};
};

}  // namespace

BudgetTimeline::BudgetTimeline(std::shared_ptr<const RecordList> records,
                               std::vector<AccountPath> categories, QString currency,
                               std::shared_ptr<const IRateSource> rates)
    : d_(std::make_unique<Data>()) {
  d_->records = records ? std::move(records) : std::make_shared<const RecordList>();
  d_->categories = std::move(categories);
  d_->currency = std::move(currency);
  d_->reporting = CurrencyOrUsd(d_->currency);
  d_->rates = std::move(rates);
  d_->reader = std::make_unique<Reader>(d_->categories, d_->reporting, d_->rates.get());
  TimelineBuilder(*d_).Run(0, std::nullopt, {});
}

namespace {

// Where an update can go on from the previous pass: the records before `from` are the same in
// both lists, and every one of them lies in a month before `month`, where every later record of
// either list lies. Nothing when the update must start from the beginning.
struct ResumePoint {
  std::size_t from = 0;
  int month = 0;
};

std::optional<ResumePoint> FindResumePoint(const RecordList& previous,
                                           const std::vector<int>& previous_months,
                                           const RecordList& records) {
  // The budget reads a record's date and postings only; an unchanged record shares its postings.
  const std::size_t common = std::min(previous.size(), records.size());
  std::size_t same = 0;
  while (same < common && previous[same].Date == records[same].Date &&
         previous[same].Postings == records[same].Postings) {
    ++same;
  }
  if (same == 0) return std::nullopt;
  int later = std::numeric_limits<int>::max();
  for (std::size_t r = same; r < previous.size(); ++r) later = std::min(later, previous_months[r]);
  for (std::size_t r = same; r < records.size(); ++r) {
    if (!records[r].Date.isValid()) return std::nullopt;
    later = std::min(later, MonthNumber(records[r].Date));
  }
  std::vector<int> highest(same + 1, std::numeric_limits<int>::min());
  for (std::size_t r = 0; r < same; ++r) highest[r + 1] = std::max(highest[r], previous_months[r]);
  std::size_t from = same;
  while (from > 0 && highest[from] >= later) {
    --from;
    later = std::min(later, previous_months[from]);
  }
  if (from == 0) return std::nullopt;
  return ResumePoint{from, highest[from] + 1};
}

std::int64_t FirstDayOfMonthNumber(int month) {
  return QDate(month / 12, month % 12 + 1, 1).toJulianDay();
}

}  // namespace

BudgetTimeline::BudgetTimeline(const BudgetTimeline& previous,
                               std::shared_ptr<const RecordList> records)
    : d_(std::make_unique<Data>()) {
  const Data& p = *previous.d_;
  Data& d = *d_;
  d.records = records ? std::move(records) : std::make_shared<const RecordList>();
  d.categories = p.categories;
  d.currency = p.currency;
  d.reporting = p.reporting;
  d.rates = p.rates;
  const std::optional<ResumePoint> resume =
      p.exact ? FindResumePoint(*p.records, p.record_months, *d.records) : std::nullopt;
  if (!resume) {
    d.reader = std::make_unique<Reader>(d.categories, d.reporting, d.rates.get());
    TimelineBuilder(d).Run(0, std::nullopt, {});
    return;
  }

  // Everything the records before the resume point made: the parts of the lists dated before
  // its month.
  const int month = resume->month;
  const std::int64_t day = FirstDayOfMonthNumber(month);
  d.reused = resume->from;
  d.reader = std::make_unique<Reader>(*p.reader);
  d.first_day = p.first_day;
  d.record_months.assign(p.record_months.begin(),
                         p.record_months.begin() + static_cast<std::ptrdiff_t>(resume->from));
  for (const auto& meet : p.envelope_meets) {
    if (meet.first < day) d.envelope_meets.push_back(meet);
  }

  const std::size_t months = CountBefore(p.months, month, [](int m) { return m; });
  d.months.assign(p.months.begin(), p.months.begin() + static_cast<std::ptrdiff_t>(months));
  const std::size_t events =
      CountBefore(p.envelope_events, month, [](const EnvelopeEvent& event) { return event.month; });
  d.envelope_events.assign(p.envelope_events.begin(),
                           p.envelope_events.begin() + static_cast<std::ptrdiff_t>(events));
  const auto prefix = [months](const std::vector<std::vector<Decimal>>& sums) {
    std::vector<std::vector<Decimal>> kept;
    kept.reserve(sums.size());
    for (const std::vector<Decimal>& row : sums) {
      kept.emplace_back(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(months));
    }
    return kept;
  };
  d.assigned = prefix(p.assigned);
  d.spent = prefix(p.spent);
  d.carried = prefix(p.carried);

  const std::size_t cash = CountBefore(p.cash_days, day, [](std::int64_t at) { return at; });
  d.cash_days.assign(p.cash_days.begin(), p.cash_days.begin() + static_cast<std::ptrdiff_t>(cash));
  d.cash_sums.assign(p.cash_sums.begin(),
                     p.cash_sums.begin() + static_cast<std::ptrdiff_t>(cash + 1));
  d.held_sums.assign(p.held_sums.begin(),
                     p.held_sums.begin() + static_cast<std::ptrdiff_t>(cash + 1));

  const std::size_t ledger_events =
      CountBefore(p.ledger_events, day, [](const TimelineLedgerEvent& event) { return event.day; });
  d.ledger_events.assign(p.ledger_events.begin(),
                         p.ledger_events.begin() + static_cast<std::ptrdiff_t>(ledger_events));
  int unpriced = 0;
  for (const TimelineLedgerEvent& event : d.ledger_events)
    unpriced = std::max(unpriced, event.unpriced + 1);
  d.ledger_unpriced.assign(p.ledger_unpriced.begin(), p.ledger_unpriced.begin() + unpriced);
  const std::size_t runs = CountBefore(p.ledger_runs.months, month, [](int m) { return m; });
  d.ledger_before.assign(p.ledger_before.begin(),
                         p.ledger_before.begin() + static_cast<std::ptrdiff_t>(runs));
  // The state at the start of the first later run is the state after every earlier month.
  CategoryLedger resume_ledger = p.ledger_before[runs];

  d.unpriced_states = p.unpriced_states;
  d.unpriced_states.DropFrom(day);
  d.unpriced_cash = p.unpriced_cash;
  d.unpriced_cash.DropFrom(day);
  d.unpriced_ledger = p.unpriced_ledger;
  d.unpriced_ledger.DropFrom(day);

  if (d.rates) {
    const std::size_t holding =
        CountBefore(p.holding, day, [](const auto& entry) { return entry.first; });
    d.holding.assign(p.holding.begin(), p.holding.begin() + static_cast<std::ptrdiff_t>(holding));
    for (const auto& checkpoint : p.lots_checkpoints) {
      if (checkpoint.first <= holding) d.lots_checkpoints.push_back(checkpoint);
    }
    for (const auto& state : p.holding_states) {
      if (state.first <= holding) d.holding_states.push_back(state);
    }
    d.holding_log_begin.assign(
        p.holding_log_begin.begin(),
        p.holding_log_begin.begin() + static_cast<std::ptrdiff_t>(holding + 1));
    d.holding_log.assign(
        p.holding_log.begin(),
        p.holding_log.begin() + static_cast<std::ptrdiff_t>(d.holding_log_begin.back()));
    d.holding_names = p.holding_names;
    for (const auto& entry : p.pricing) {
      if (entry.first < day) d.pricing.push_back(entry);
    }
  }

  TimelineBuilder(d).Run(resume->from, std::move(resume_ledger), p.envelopes);
}

BudgetTimeline::~BudgetTimeline() = default;

const std::shared_ptr<const RecordList>& BudgetTimeline::Records() const { return d_->records; }
const std::vector<AccountPath>& BudgetTimeline::Categories() const { return d_->categories; }
const QString& BudgetTimeline::Currency() const { return d_->currency; }
const std::shared_ptr<const IRateSource>& BudgetTimeline::Rates() const { return d_->rates; }
std::size_t BudgetTimeline::ReusedRecords() const { return d_->reused; }

namespace {

// The envelopes' figures for the month `asked` with the records up to `cutoff`, which lies in
// month `last` (never after `asked`): whole months before `last` come from the carried sums, the
// part of `last` up to the cutoff from its records. `envelopes` lists the positions wanted.
std::vector<EnvelopeFigures> Envelopes(const BudgetTimeline::Data& d, int asked, int last,
                                       std::int64_t cutoff, const std::vector<int>& envelopes) {
  std::vector<EnvelopeFigures> figures(envelopes.size());
  const auto at = std::lower_bound(d.months.begin(), d.months.end(), last);
  const std::size_t before = static_cast<std::size_t>(at - d.months.begin());
  const bool has_last = at != d.months.end() && *at == last;

  std::vector<Decimal> assigned_part;
  std::vector<Decimal> spent_part;
  const bool whole = cutoff >= LastDayOfMonthNumber(last);
  if (has_last && !whole) {
    std::size_t runs_before = 0;
    const int run = d.envelope_runs.Find(last, runs_before);
    assigned_part.assign(d.categories.size() + 1, Decimal());
    spent_part.assign(d.categories.size() + 1, Decimal());
    if (run >= 0) d.PartialSums(static_cast<std::size_t>(run), cutoff, assigned_part, spent_part);
  }

  for (std::size_t n = 0; n < envelopes.size(); ++n) {
    const int i = envelopes[n];
    EnvelopeFigures& f = figures[n];
    Decimal available = before > 0 ? d.carried[i][before - 1] : Decimal();
    if (has_last) {
      const Decimal a = whole ? d.assigned[i][before] : assigned_part[i];
      const Decimal s = whole ? d.spent[i][before] : spent_part[i];
      available += a - s;
      if (last < asked && available < Decimal()) available = Decimal();
      if (last == asked) {
        f.budgeted = a;
        f.spent = s;
      }
    }
    f.available = available;
  }
  return figures;
}

// The lots' report as far as the exposures read it (GainLossAccumulator::Report with the same
// figures): a row per commodity other than the reporting currency, valued at the market rate of
// `day` unless a lot came in without a cost.
GainLossReport HoldingsReport(const BudgetTimeline::Data& d,
                              const std::vector<HoldingFigures>& holdings, const QDate& day) {
  auto rows = std::make_shared<std::vector<CommodityGainLoss>>();
  for (std::size_t c = 0; c < holdings.size(); ++c) {
    const QString& commodity = d.holding_names[c];
    if (CurrencyEquivalence::AreSame(commodity, d.reporting)) continue;
    const HoldingFigures& figures = holdings[c];
    std::optional<Decimal> rate = d.rates->GetRate(commodity, d.reporting, day);
    if (figures.cost_missing) rate.reset();
    Valuation unrealized;
    if (rate) {
      unrealized = PricedValuation{Money(figures.held * *rate, d.reporting),
                                   Money(figures.basis, d.reporting)};
    } else {
      unrealized = UnpricedValuation{Money(figures.basis, d.reporting)};
    }
    rows->push_back(CommodityGainLoss{commodity, figures.held, Money(Decimal(), d.reporting),
                                      std::move(unrealized), false, nullptr, nullptr});
  }
  return GainLossReport{std::move(rows), Money(Decimal(), d.reporting),
                        Money(Decimal(), d.reporting)};
}

}  // namespace

BudgetState BudgetTimeline::GetBudgetState(const YearMonth& month,
                                           const std::optional<QDate>& as_of) const {
  const Data& d = *d_;
  const QDate cutoff_date = Cutoff(month, as_of);
  const std::int64_t cutoff = cutoff_date.toJulianDay();
  if (!d.exact || cutoff < d.envelopes_complete_from || !cutoff_date.isValid()) {
    return BudgetCalculator::GetBudgetState(*d.records, d.categories, month, d.currency,
                                            d.rates.get(), as_of);
  }
  const int asked = month.Year * 12 + month.Month - 1;
  const int last = MonthNumber(cutoff_date);
  const bool any_record = d.first_day <= cutoff;

  BudgetState state;
  state.Month = month;
  const Money zero(Decimal(), d.reporting);
  std::vector<int> wanted;
  for (std::size_t i = 0; i < d.categories.size(); ++i) {
    if (std::find_if(d.categories.begin(), d.categories.begin() + static_cast<std::ptrdiff_t>(i),
                     [&](const AccountPath& earlier) { return earlier == d.categories[i]; }) !=
        d.categories.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
    wanted.push_back(static_cast<int>(i));
  }
  if (!any_record) {
    for (const int i : wanted)
      state.Categories.insert(d.categories[i], {d.categories[i], zero, zero, zero});
  } else {
    const std::vector<EnvelopeFigures> figures = Envelopes(d, asked, last, cutoff, wanted);
    for (std::size_t n = 0; n < wanted.size(); ++n) {
      const AccountPath& path = d.categories[wanted[n]];
      state.Categories.insert(
          path, {path, Money(figures[n].budgeted, d.reporting),
                 Money(-figures[n].spent, d.reporting), Money(figures[n].available, d.reporting)});
    }
  }

  // Cash up to the cutoff.
  const std::size_t cash_count = static_cast<std::size_t>(
      std::upper_bound(d.cash_days.begin(), d.cash_days.end(), cutoff) - d.cash_days.begin());
  const Decimal& cash = d.cash_sums[cash_count];
  const Decimal& held_cash = d.held_sums[cash_count];

  // The ledger from the state at the start of the cutoff's month.
  std::size_t runs_before = 0;
  const int run = d.ledger_runs.Find(last, runs_before);
  CategoryLedger ledger = d.ledger_before[run >= 0 ? static_cast<std::size_t>(run) : runs_before];
  if (run >= 0) {
    const std::size_t begin = d.ledger_runs.begins[run];
    const std::size_t end = d.ledger_runs.begins[run + 1];
    for (const bool allocations : {true, false}) {
      for (std::size_t e = begin; e < end && d.ledger_events[e].day <= cutoff; ++e) {
        if (d.ledger_events[e].allocation == allocations) {
          TimelineBuilder::Apply(d, ledger, d.ledger_events[e]);
        }
      }
    }
    if (last < asked) ledger.FoldCompletedMonth();
  }
  const Decimal held = ledger.Held();
  state.ReadyToAssign = Money(cash - held, d.reporting);

  DistinctTexts unpriced;
  d.unpriced_states.CollectUpTo(cutoff, unpriced);
  d.unpriced_cash.CollectUpTo(cutoff, unpriced);
  d.unpriced_ledger.CollectUpTo(cutoff, unpriced);
  state.Unpriced = unpriced.List();

  if (d.rates) {
    const std::size_t holding_kept = static_cast<std::size_t>(
        std::upper_bound(d.holding.begin(), d.holding.end(), cutoff,
                         [](std::int64_t day, const auto& entry) { return day < entry.first; }) -
        d.holding.begin());
    if (holding_kept > 0) {
      std::vector<Record> pricing;
      for (const auto& [day, record] : d.pricing) {
        if (day <= cutoff) pricing.push_back((*d.records)[record]);
      }
      state.CurrencyExposures =
          ExposureRows(HoldingsReport(d, d.HoldingsAfter(holding_kept), cutoff_date),
                       RecordList(std::move(pricing)), d.reporting, held_cash);
    }
  }
  return state;
}

CategoryState BudgetTimeline::GetUncategorizedState(const YearMonth& month,
                                                    const std::optional<QDate>& as_of) const {
  const Data& d = *d_;
  const QDate cutoff_date = Cutoff(month, as_of);
  if (!d.exact || !cutoff_date.isValid()) {
    return BudgetCalculator::GetUncategorizedState(*d.records, month, d.currency, d.rates.get(),
                                                   as_of);
  }
  const std::int64_t cutoff = cutoff_date.toJulianDay();
  const AccountPath category(QStringLiteral("Expenses:Uncategorized"), false);
  EnvelopeFigures figures;
  if (d.first_day <= cutoff) {
    figures = Envelopes(d, month.Year * 12 + month.Month - 1, MonthNumber(cutoff_date), cutoff,
                        {static_cast<int>(d.categories.size())})
                  .front();
  }
  return {category, Money(Decimal(), d.reporting), Money(-figures.spent, d.reporting),
          Money(figures.available, d.reporting)};
}

}  // namespace quintavel
