// The pass over the records that fills a budget timeline.
#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Domain/Services/BudgetTimelineData.h"

namespace quintavel::budget_timeline {

namespace {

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
      FirstRealPostingByCategory(items_, taken_, matches_);
      for (const auto& [i, p] : matches_) {
        d_.envelope_events.push_back({.value = Value(items_[p], &d_.unpriced_states, day),
                                      .day = day,
                                      .month = month,
                                      .category = i,
                                      .assigned = false});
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
          ApplyLedgerEvent(d_, ledger, event);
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

}  // namespace

void RunPass(BudgetTimeline::Data& d, std::size_t from, std::optional<CategoryLedger> resume_ledger,
             const std::vector<int>& previous_envelopes) {
  TimelineBuilder(d).Run(from, std::move(resume_ledger), previous_envelopes);
}

}  // namespace quintavel::budget_timeline
