#include "Domain/Services/BudgetTimeline.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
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

// An assignment to or a spending from one envelope, by its position in the category list (the
// position after the last one is the uncategorized envelope).
struct EnvelopeEvent {
  std::int64_t day = 0;
  int month = 0;
  int category = 0;
  bool assigned = false;
  Decimal value{};
};

// A record's change to the cash on the budget's accounts, valued and as held in the reporting
// currency.
struct CashChange {
  std::int64_t day = 0;
  Decimal cash{};
  Decimal held{};
};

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

struct BudgetTimeline::Data {
  std::shared_ptr<const std::vector<Record>> records;
  std::vector<AccountPath> categories;
  QString currency;
  QString reporting;
  std::shared_ptr<const IRateSource> rates;

  // Dates that do not read make months meaningless: such a journal is answered by the plain
  // calculation.
  bool exact = true;
  // A budget account that is no declared category becomes an envelope from the day it is first
  // met; a cutoff before that day sees other envelopes than the whole journal does, and is
  // answered by the plain calculation.
  std::int64_t envelopes_complete_from = std::numeric_limits<std::int64_t>::min();
  std::int64_t first_day = kNoLimit;

  // The envelopes' sums, by category position (the uncategorized envelope last) and by month
  // with records (`months`, ascending): whole-month sums, and the carry into the next month.
  std::vector<int> months;
  std::vector<EnvelopeEvent> envelope_events;  // by month, in the records' order
  MonthRuns envelope_runs;
  std::vector<std::vector<Decimal>> assigned;
  std::vector<std::vector<Decimal>> spent;
  std::vector<std::vector<Decimal>> carried;

  // The cash by day: prefix sums over the changes sorted by day.
  std::vector<std::int64_t> cash_days;
  std::vector<Decimal> cash_sums{Decimal()};
  std::vector<Decimal> held_sums{Decimal()};

  // The ledger's events by day, its state at the start of each month with events (every earlier
  // month folded), and one more state after the last month, folded.
  std::vector<LedgerEvent> ledger_events;
  std::vector<QStringList> ledger_unpriced;
  std::vector<int> envelopes;
  MonthRuns ledger_runs;
  std::vector<CategoryLedger> ledger_before;

  UnpricedLog unpriced_states;
  UnpricedLog unpriced_cash;
  UnpricedLog unpriced_ledger;

  // The exposures: the records that can hold another commodity on the budget's accounts, by day,
  // the lots after a few evenly spaced numbers of them (copying the lots at every month would cost
  // more than the whole pass: every purchase is a lot of its own), and for each role a commodity
  // can play in the currency catalog, the first record showing it.
  std::vector<std::pair<std::int64_t, const Record*>> holding;
  std::vector<std::pair<std::size_t, GainLossAccumulator>> lots_checkpoints;
  std::unordered_map<const AccountPath*, bool> holding_accounts;
  std::vector<std::pair<std::int64_t, const Record*>> pricing;

  // Sums of each envelope over the records of month run `k` dated on or before `cutoff`.
  void PartialSums(std::size_t k, std::int64_t cutoff, std::vector<Decimal>& assigned_part,
                   std::vector<Decimal>& spent_part) const {
    for (std::size_t e = envelope_runs.begins[k]; e < envelope_runs.begins[k + 1]; ++e) {
      const EnvelopeEvent& event = envelope_events[e];
      if (event.day > cutoff) continue;
      (event.assigned ? assigned_part : spent_part)[event.category] += event.value;
    }
  }

  GainLossCalculator::AccountFilter OnBudget() const {
    return [this](const AccountPath& path) {
      const auto found = holding_accounts.find(&path);
      return found != holding_accounts.end() ? found->second : BudgetCalculator::IsOnBudget(path);
    };
  }
};

namespace {

// The one pass over the records that fills the timeline.
class TimelineBuilder {
 public:
  explicit TimelineBuilder(BudgetTimeline::Data& d)
      : d_(d),
        accounts_(d.categories),
        commodities_(d.reporting),
        valuer_(commodities_, d.rates.get()),
        taken_(d.categories.size(), 0),
        uncategorized_(QStringLiteral("Expenses:Uncategorized")),
        uncategorized_budget_(QStringLiteral("[Budget:Uncategorized]")) {}

  void Run() {
    const std::vector<Record>& records = *d_.records;
    d_.envelope_events.reserve(records.size() * 2);
    d_.ledger_events.reserve(records.size() * 2);
    cash_.reserve(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
      PrefetchAhead(records, r, kNoLimit);
      if (!records[r].Date.isValid()) {
        d_.exact = false;
        return;
      }
      Read(records[r]);
    }
    FinishEnvelopes();
    FinishCash();
    FinishLedger();
    FinishHoldings();
  }

 private:
  struct SingleFacts {
    bool belongs = false;
    bool assigns = false;
  };

  void Read(const Record& record) {
    const std::int64_t day = record.Date.toJulianDay();
    const int month = MonthNumber(record.Date);
    d_.first_day = std::min(d_.first_day, day);
    if (month_list_.empty() || month_list_.back() != month) month_list_.push_back(month);

    const auto [has_real, has_prices, holds_other, shows_currencies, credit_funded] =
        PrepareItems(record, accounts_, commodities_, items_, [&](const Item& item) {
          if (item.facts->allocation_key >= 0) MeetEnvelope(item.facts->allocation_key, day);
        });
    valuer_.StartRecord(record, has_prices);

    const int count = static_cast<int>(d_.categories.size());
    if (count > 0) {
      if (!has_real) {
        for (Item& item : items_) {
          const int i = item.facts->assigned_to;
          if (i >= 0) {
            d_.envelope_events.push_back(
                {day, month, i, true, Value(item, &d_.unpriced_states, day)});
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
        d_.envelope_events.push_back(
            {day, month, i, false, Value(items_[p], &d_.unpriced_states, day)});
        taken_[i] = 0;
      }
    }

    CashChange change{day, {}, {}};
    bool moves_cash = false;
    for (Item& item : items_) {
      if (item.is_virtual || !item.has_amount || !item.facts->on_budget) continue;
      moves_cash = true;
      change.cash += Value(item, &d_.unpriced_cash, day);
      if (item.is_direct && d_.rates) change.held += item.posting->Amount->Amount;
    }
    if (moves_cash) cash_.push_back(change);

    for (Item& item : items_) {
      if (!item.has_amount) continue;
      const int key = item.is_virtual ? item.facts->allocation_key : item.facts->spending_key;
      if (key < 0) continue;
      LedgerEvent event{.day = day,
                        .value = Value(item, nullptr, day),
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

    ReadUncategorized(record, day, month, has_real);

    if (d_.rates) {
      if (holds_other) {
        d_.holding.emplace_back(day, &record);
        for (const Item& item : items_) {
          d_.holding_accounts.emplace(&item.posting->Account, item.facts->on_budget);
        }
      }
      if (shows_currencies) NotePricing(record, day);
    }
  }

  // The uncategorized envelope on its own, as a category list of that one category would have it:
  // every assigning posting counts, and the first real posting below it.
  void ReadUncategorized(const Record& record, std::int64_t day, int month, bool has_real) {
    const int position = static_cast<int>(d_.categories.size());
    const Item* first_belonging = nullptr;
    for (const Item& item : items_) {
      if (item.is_virtual) continue;
      if (SingleFactsOf(item.posting->Account).belongs) {
        first_belonging = &item;
        break;
      }
    }
    if (!has_real) {
      for (const Item& item : items_) {
        if (SingleFactsOf(item.posting->Account).assigns) {
          d_.envelope_events.push_back({day, month, position, true, PlainValue(item)});
        }
      }
    }
    if (first_belonging) {
      d_.envelope_events.push_back({day, month, position, false, PlainValue(*first_belonging)});
    }
    (void)record;
  }

  const SingleFacts& SingleFactsOf(const AccountPath& path) {
    const auto [number, is_new] = single_numbers_.Number(path);
    if (is_new) {
      const QString account = path.ToString();
      single_facts_.push_back(
          {!path.IsVirtual() && BudgetCalculator::BelongsToCategory(account, uncategorized_),
           account.compare(uncategorized_budget_, Qt::CaseInsensitive) == 0});
    }
    return single_facts_[number];
  }

  // The posting's value without counting its unpriced commodities against any figure.
  Decimal PlainValue(const Item& item) {
    if (item.is_direct) return item.posting->Amount->Amount;
    if (item.valued) return item.value;
    scratch_.clear();
    return valuer_.Value(*item.posting, scratch_);
  }

  // As the one-month query values a posting: once, its unpriced commodities counted against the
  // figure that values it first.
  const Decimal& Value(Item& item, UnpricedLog* log, std::int64_t day) {
    if (item.is_direct) return item.posting->Amount->Amount;
    if (!item.valued) {
      item.value = valuer_.Value(*item.posting, item.unpriced);
      item.valued = true;
      if (log) log->Add(item.unpriced, day);
    }
    return item.value;
  }

  void MeetEnvelope(int key, std::int64_t day) {
    if (key < accounts_.DeclaredEnvelopeCount()) return;
    if (static_cast<std::size_t>(key) >= envelope_first_day_.size()) {
      envelope_first_day_.resize(key + 1, kNoLimit);
    }
    envelope_first_day_[key] = std::min(envelope_first_day_[key], day);
  }

  // The currency catalog depends only on which commodities appear in which roles, so for each
  // role and commodity the earliest record showing it is enough.
  void NotePricing(const Record& record, std::int64_t day) {
    bool earliest = false;
    const auto note = [&](int role, const QString& symbol) {
      const std::pair<int, int> key{role, commodities_.Id(symbol)};
      const auto found = first_shown_.find(key);
      if (found == first_shown_.end() || day < found->second) {
        first_shown_[key] = day;
        earliest = true;
      }
    };
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      if (posting.Price) {
        note(0, posting.Price->Amount.Commodity.Symbol);
        if (posting.Amount) note(1, posting.Amount->Commodity.Symbol);
      }
      if (posting.Cost) {
        note(0, posting.Cost->Amount.Commodity.Symbol);
        if (posting.Amount) note(2, posting.Amount->Commodity.Symbol);
      }
    }
    if (earliest) d_.pricing.emplace_back(day, &record);
  }

  void FinishEnvelopes() {
    std::vector<int>& months = d_.months;
    months = month_list_;
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());

    std::stable_sort(
        d_.envelope_events.begin(), d_.envelope_events.end(),
        [](const EnvelopeEvent& a, const EnvelopeEvent& b) { return a.month < b.month; });
    d_.envelope_runs = MonthRuns::Of(d_.envelope_events,
                                     [](const EnvelopeEvent& event) { return event.month; });

    const std::size_t envelopes = d_.categories.size() + 1;
    const std::size_t count = months.size();
    d_.assigned.assign(envelopes, std::vector<Decimal>(count));
    d_.spent.assign(envelopes, std::vector<Decimal>(count));
    d_.carried.assign(envelopes, std::vector<Decimal>(count));
    for (std::size_t run = 0; run + 1 < d_.envelope_runs.begins.size(); ++run) {
      const std::size_t k = static_cast<std::size_t>(
          std::lower_bound(months.begin(), months.end(), d_.envelope_runs.months[run]) -
          months.begin());
      for (std::size_t e = d_.envelope_runs.begins[run]; e < d_.envelope_runs.begins[run + 1];
           ++e) {
        const EnvelopeEvent& event = d_.envelope_events[e];
        (event.assigned ? d_.assigned : d_.spent)[event.category][k] += event.value;
      }
    }
    for (std::size_t i = 0; i < envelopes; ++i) {
      Decimal available;
      for (std::size_t k = 0; k < count; ++k) {
        available += d_.assigned[i][k] - d_.spent[i][k];
        if (available < Decimal()) available = Decimal();
        d_.carried[i][k] = available;
      }
    }

    for (const std::int64_t day : envelope_first_day_) {
      if (day != kNoLimit) d_.envelopes_complete_from = std::max(d_.envelopes_complete_from, day);
    }
  }

  void FinishCash() {
    std::stable_sort(cash_.begin(), cash_.end(),
                     [](const CashChange& a, const CashChange& b) { return a.day < b.day; });
    d_.cash_days.reserve(cash_.size());
    for (const CashChange& change : cash_) {
      d_.cash_days.push_back(change.day);
      d_.cash_sums.push_back(d_.cash_sums.back() + change.cash);
      d_.held_sums.push_back(d_.held_sums.back() + change.held);
    }
  }

  void FinishLedger() {
    std::vector<LedgerEvent>& events = d_.ledger_events;
    std::stable_sort(events.begin(), events.end(),
                     [](const LedgerEvent& a, const LedgerEvent& b) { return a.day < b.day; });
    d_.envelopes = accounts_.SpendingEnvelopes();
    d_.ledger_runs = MonthRuns::Of(events, [](const LedgerEvent& event) { return event.offset; });
    CategoryLedger ledger;
    for (std::size_t run = 0; run + 1 < d_.ledger_runs.begins.size(); ++run) {
      d_.ledger_before.push_back(ledger);
      const std::size_t begin = d_.ledger_runs.begins[run];
      const std::size_t end = d_.ledger_runs.begins[run + 1];
      for (const bool allocations : {true, false}) {
        for (std::size_t e = begin; e < end; ++e) {
          const LedgerEvent& event = events[e];
          if (event.allocation != allocations) continue;
          if (event.unpriced >= 0) {
            d_.unpriced_ledger.Add(d_.ledger_unpriced[event.unpriced], event.day);
          }
          Apply(d_, ledger, event);
        }
      }
      ledger.FoldCompletedMonth();
    }
    d_.ledger_before.push_back(ledger);
  }

  void FinishHoldings() {
    if (!d_.rates) return;
    std::stable_sort(d_.holding.begin(), d_.holding.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    constexpr std::size_t kCheckpoints = 16;
    const std::size_t stride = std::max<std::size_t>(64, d_.holding.size() / kCheckpoints);
    GainLossAccumulator lots(d_.reporting, CostBasisMethod::AverageCost(), {});
    const GainLossCalculator::AccountFilter on_budget = d_.OnBudget();
    for (std::size_t h = 0; h < d_.holding.size(); ++h) {
      if (h % stride == 0) d_.lots_checkpoints.emplace_back(h, lots);
      lots.Add(*d_.holding[h].second, *d_.rates, on_budget);
    }
    d_.lots_checkpoints.emplace_back(d_.holding.size(), std::move(lots));
  }

 public:
  static void Apply(const BudgetTimeline::Data& d, CategoryLedger& ledger,
                    const LedgerEvent& event) {
    if (event.allocation) {
      ledger.ApplyAllocation(event);
    } else {
      ledger.ApplySpending(event, d.envelopes.empty() ? event.key : d.envelopes[event.key]);
    }
  }

 private:
  BudgetTimeline::Data& d_;
  AccountFactsTable accounts_;
  CommodityTable commodities_;
  Valuer valuer_;
  std::vector<Item> items_;
  std::vector<char> taken_;
  std::vector<std::pair<int, std::size_t>> matches_;
  std::vector<int> month_list_;
  std::vector<CashChange> cash_;
  std::vector<std::int64_t> envelope_first_day_;
  std::map<std::pair<int, int>, std::int64_t> first_shown_;

  const QString uncategorized_;
  const QString uncategorized_budget_;
  AccountNumbers single_numbers_;
  std::vector<SingleFacts> single_facts_;
  QStringList scratch_;
};

// One envelope's figures for a month.
struct EnvelopeFigures {
  Decimal budgeted{};
  Decimal spent{};
  Decimal available{};
};

}  // namespace

BudgetTimeline::BudgetTimeline(std::shared_ptr<const std::vector<Record>> records,
                               std::vector<AccountPath> categories, QString currency,
                               std::shared_ptr<const IRateSource> rates)
    : d_(std::make_unique<Data>()) {
  d_->records = records ? std::move(records) : std::make_shared<const std::vector<Record>>();
  d_->categories = std::move(categories);
  d_->currency = std::move(currency);
  d_->reporting = CurrencyOrUsd(d_->currency);
  d_->rates = std::move(rates);
  TimelineBuilder(*d_).Run();
}

BudgetTimeline::~BudgetTimeline() = default;

const std::shared_ptr<const std::vector<Record>>& BudgetTimeline::Records() const {
  return d_->records;
}
const std::vector<AccountPath>& BudgetTimeline::Categories() const { return d_->categories; }
const QString& BudgetTimeline::Currency() const { return d_->currency; }
const std::shared_ptr<const IRateSource>& BudgetTimeline::Rates() const { return d_->rates; }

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
    for (const int i : wanted) state.Categories.insert(d.categories[i], {d.categories[i], zero, zero, zero});
  } else {
    const std::vector<EnvelopeFigures> figures = Envelopes(d, asked, last, cutoff, wanted);
    for (std::size_t n = 0; n < wanted.size(); ++n) {
      const AccountPath& path = d.categories[wanted[n]];
      state.Categories.insert(path, {path, Money(figures[n].budgeted, d.reporting),
                                     Money(-figures[n].spent, d.reporting),
                                     Money(figures[n].available, d.reporting)});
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
      // The last checkpoint at or before the kept records, then the rest of them.
      const auto checkpoint =
          std::prev(std::upper_bound(d.lots_checkpoints.begin(), d.lots_checkpoints.end(),
                                     holding_kept, [](std::size_t kept, const auto& entry) {
                                       return kept < entry.first;
                                     }));
      GainLossAccumulator lots = checkpoint->second;
      const GainLossCalculator::AccountFilter on_budget = d.OnBudget();
      for (std::size_t h = checkpoint->first; h < holding_kept; ++h) {
        lots.Add(*d.holding[h].second, *d.rates, on_budget);
      }
      std::vector<Record> pricing;
      for (const auto& [day, record] : d.pricing) {
        if (day <= cutoff) pricing.push_back(*record);
      }
      state.CurrencyExposures =
          ExposureRows(lots.Report(*d.rates, QDate(1, 1, 1), cutoff_date), pricing, d.reporting,
                       held_cash);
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
