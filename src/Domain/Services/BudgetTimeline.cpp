/*
 * Precomputes running sums over a list of dated records so that a month's budget can be answered
 * up to a cutoff day without rereading the list. RunPass fills a shared Data object, either from
 * the first record or, when built from an earlier timeline, from a resume point after the parts
 * that still hold have been copied. The queries are const: they find the cutoff by binary search
 * in day and month lists, take the sums before it and replay just the cutoff's own month where
 * needed. When the data is not marked exact or the cutoff is unsuitable, they hand the whole
 * record list to BudgetCalculator. The lists must stay sorted by day or month, since both the
 * copying and the lookups cut them at a position.
 */
#include "Domain/Services/BudgetTimeline.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "Domain/Services/BudgetTimelineData.h"

namespace quintavel {

using namespace budget_timeline;

namespace {

// One envelope's figures for a month.
struct EnvelopeFigures {
  Decimal budgeted{};
  // Outflow is positive here because it is subtracted from the available amount; both queries
  // negate it for the result.
  Decimal spent{};
  Decimal available{};
};

}  // namespace

BudgetTimeline::BudgetTimeline(std::shared_ptr<const RecordList> records,
                               std::vector<AccountPath> categories, QString currency,
                               std::shared_ptr<const IRateSource> rates)
    : d_(std::make_unique<Data>()) {
  // A null list becomes an empty one, so the queries can dereference the records without a check.
  d_->records = records ? std::move(records) : std::make_shared<const RecordList>();
  d_->categories = std::move(categories);
  d_->currency = std::move(currency);
  d_->reporting = CurrencyOrUsd(d_->currency);
  d_->rates = std::move(rates);
  // Built after the fields above are filled, because the parameters have been moved from by now.
  // It receives a raw rate pointer, which the shared pointer in Data keeps alive.
  d_->reader = std::make_unique<Reader>(d_->categories, d_->reporting, d_->rates.get());
  RunPass(*d_, 0, std::nullopt, {});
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
  // Without a common start there is nothing to keep, so the caller runs a full pass.
  if (same == 0) return std::nullopt;
  int later = std::numeric_limits<int>::max();
  // Records that were removed or replaced count too: the old sums from their months on contain
  // them and must be recomputed.
  for (std::size_t r = same; r < previous.size(); ++r) later = std::min(later, previous_months[r]);
  for (std::size_t r = same; r < records.size(); ++r) {
    if (!records[r].Date.isValid()) return std::nullopt;
    later = std::min(later, MonthNumber(records[r].Date));
  }
  // highest[k] is the latest month among the first k records. The list need not be in date order,
  // so the last kept record alone would not tell this.
  std::vector<int> highest(same + 1, std::numeric_limits<int>::min());
  for (std::size_t r = 0; r < same; ++r) highest[r + 1] = std::max(highest[r], previous_months[r]);
  std::size_t from = same;
  // Moves back until every kept month is below every later one; a record given up joins the later
  // side and may lower its minimum. With kept months 10, 11, 12 and a changed record in month 11,
  // the index drops from 3 to 1, because months 12 and 11 both reach 11, and the result is index
  // 1, month 11. If the lists are identical, nothing is given up.
  while (from > 0 && highest[from] >= later) {
    --from;
    later = std::min(later, previous_months[from]);
  }
  if (from == 0) return std::nullopt;
  return ResumePoint{from, highest[from] + 1};
}

// Reverses the year * 12 + month - 1 numbering: 24290 gives year 2024 and remainder 2, hence 1
// March 2024.
std::int64_t FirstDayOfMonthNumber(int month) {
  return QDate(month / 12, month % 12 + 1, 1).toJulianDay();
}

}  // namespace

// Builds the timeline for a changed list by copying what the previous one holds from before the
// resume month and running the pass over the rest. The previous timeline is only read, so it stays
// usable. Categories, currency and rates are taken over unchanged, which is what makes the old
// sums valid here.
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
  // Figures of a pass that was not exact are not reused; such a timeline leads to a full pass, as
  // does a missing resume point.
  const std::optional<ResumePoint> resume =
      p.exact ? FindResumePoint(*p.records, p.record_months, *d.records) : std::nullopt;
  if (!resume) {
    d.reader = std::make_unique<Reader>(d.categories, d.reporting, d.rates.get());
    RunPass(d, 0, std::nullopt, {});
    return;
  }

  // Everything the records before the resume point made: the parts of the lists dated before
  // its month.
  const int month = resume->month;
  const std::int64_t day = FirstDayOfMonthNumber(month);
  d.reused = resume->from;
  d.reader = std::make_unique<Reader>(*p.reader);
  // Still the earliest day: at least one record is kept, and all kept records lie in earlier
  // months than the others.
  d.first_day = p.first_day;
  d.record_months.assign(p.record_months.begin(),
                         p.record_months.begin() + static_cast<std::ptrdiff_t>(resume->from));
  // Filtered entry by entry instead of cut at a position, so this list needs no date order.
  for (const auto& meet : p.envelope_meets) {
    if (meet.first < day) d.envelope_meets.push_back(meet);
  }

  // The count serves as a prefix length, which relies on ascending months: for months 10, 11, 13
  // and resume month 12 it is 2. The same count cuts the columns of the per-envelope sums below,
  // keeping them aligned with the month list.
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
  // The sums have one more entry than the days, since entry k is the total after the first k days.
  // Two kept days therefore need three sums.
  d.cash_sums.assign(p.cash_sums.begin(),
                     p.cash_sums.begin() + static_cast<std::ptrdiff_t>(cash + 1));
  d.held_sums.assign(p.held_sums.begin(),
                     p.held_sums.begin() + static_cast<std::ptrdiff_t>(cash + 1));

  const std::size_t ledger_events =
      CountBefore(p.ledger_events, day, [](const TimelineLedgerEvent& event) { return event.day; });
  d.ledger_events.assign(p.ledger_events.begin(),
                         p.ledger_events.begin() + static_cast<std::ptrdiff_t>(ledger_events));
  // Events refer to this list by index, so it is cut after the highest index a kept event uses:
  // indexes -1, 0 and 2 keep three entries. An index of -1 adds nothing.
  int unpriced = 0;
  for (const TimelineLedgerEvent& event : d.ledger_events)
    unpriced = std::max(unpriced, event.unpriced + 1);
  d.ledger_unpriced.assign(p.ledger_unpriced.begin(), p.ledger_unpriced.begin() + unpriced);
  const std::size_t runs = CountBefore(p.ledger_runs.months, month, [](int m) { return m; });
  d.ledger_before.assign(p.ledger_before.begin(),
                         p.ledger_before.begin() + static_cast<std::ptrdiff_t>(runs));
  // The state at the start of the first later run is the state after every earlier month.
  CategoryLedger resume_ledger = p.ledger_before[runs];

  // Copied whole and then trimmed from the resume day on, so that the pass can add the later
  // entries anew without finding stale ones.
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
    // The key is a number of holding entries, not a day. One equal to the kept count covers kept
    // entries alone and therefore remains valid.
    for (const auto& checkpoint : p.lots_checkpoints) {
      if (checkpoint.first <= holding) d.lots_checkpoints.push_back(checkpoint);
    }
    for (const auto& state : p.holding_states) {
      if (state.first <= holding) d.holding_states.push_back(state);
    }
    // Entry k is where the log of holding entry k begins, and one more offset closes the last.
    // With offsets 0, 2, 5, 9 and two kept entries, 0, 2, 5 remain, and the final 5 is the length
    // of log to keep.
    d.holding_log_begin.assign(
        p.holding_log_begin.begin(),
        p.holding_log_begin.begin() + static_cast<std::ptrdiff_t>(holding + 1));
    d.holding_log.assign(
        p.holding_log.begin(),
        p.holding_log.begin() + static_cast<std::ptrdiff_t>(d.holding_log_begin.back()));
    // Kept whole because figures are matched to names by position; removing a name would shift
    // those after it.
    d.holding_names = p.holding_names;
    // Each entry holds a record's index. Entries before the resume day point into the unchanged
    // start of the list, so their indexes fit the new list as well.
    for (const auto& entry : p.pricing) {
      if (entry.first < day) d.pricing.push_back(entry);
    }
  }

  RunPass(d, resume->from, std::move(resume_ledger), p.envelopes);
}

// Defined here, where Data is a complete type, as the unique_ptr needs in order to delete it.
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
  // False when no figures exist for the cutoff's month; the amount carried from the month before
  // then stands as the available amount.
  const bool has_last = at != d.months.end() && *at == last;

  std::vector<Decimal> assigned_part;
  std::vector<Decimal> spent_part;
  const bool whole = cutoff >= LastDayOfMonthNumber(last);
  if (has_last && !whole) {
    std::size_t runs_before = 0;
    const int run = d.envelope_runs.Find(last, runs_before);
    // One slot more than there are categories: the last position holds the uncategorized spending
    // that GetUncategorizedState asks for.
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
      // Overspending does not pass into a later month. With 20 carried, 100 assigned and 150
      // spent, available is -30 when this month is the one asked for, but 0 when a later one is.
      if (last < asked && available < Decimal()) available = Decimal();
      // If the cutoff lies before the asked month, that month has no activity yet, and its
      // budgeted and spent figures stay zero.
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
    // The rate source is dereferenced unchecked, so a caller must have tested that there is one,
    // as GetBudgetState does.
    std::optional<Decimal> rate = d.rates->GetRate(commodity, d.reporting, day);
    // Without a full cost a gain would be meaningless, so the row is reported as unpriced even if
    // a rate exists.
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
  // Besides inexact data and an invalid date, a cutoff earlier than the day from which the
  // envelopes are complete goes to the full calculation.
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
  // A path listed twice is answered once, from its first position. Positions rather than paths are
  // collected because the sums are indexed by them.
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
  // The upper bound counts days equal to the cutoff as well: for days 5, 8, 12 and cutoff 8 the
  // count is 2, and entry 2 is the total of the first two days.
  const Decimal& cash = d.cash_sums[cash_count];
  const Decimal& held_cash = d.held_sums[cash_count];

  // The ledger from the state at the start of the cutoff's month.
  std::size_t runs_before = 0;
  const int run = d.ledger_runs.Find(last, runs_before);
  // If the month has no events, the state before the next run is the right one, as nothing
  // happened in between. The state is copied, so replaying events leaves the stored one untouched.
  CategoryLedger ledger = d.ledger_before[run >= 0 ? static_cast<std::size_t>(run) : runs_before];
  if (run >= 0) {
    const std::size_t begin = d.ledger_runs.begins[run];
    const std::size_t end = d.ledger_runs.begins[run + 1];
    // Allocations go first, then the other events, so money assigned on the 20th is in place
    // before spending of the 3rd is applied. Each round stops at the first event past the cutoff,
    // which needs events in day order.
    for (const bool allocations : {true, false}) {
      for (std::size_t e = begin; e < end && d.ledger_events[e].day <= cutoff; ++e) {
        if (d.ledger_events[e].allocation == allocations) {
          ApplyLedgerEvent(d, ledger, d.ledger_events[e]);
        }
      }
    }
    // Closes the replayed month when a later one is asked for. Without a run there was nothing to
    // replay, and the stored state already follows the earlier months.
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
    // With no holding entries up to the cutoff, the exposures are left as default-constructed.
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
  // Stays all zero when no record is dated up to the cutoff.
  EnvelopeFigures figures;
  if (d.first_day <= cutoff) {
    figures = Envelopes(d, month.Year * 12 + month.Month - 1, MonthNumber(cutoff_date), cutoff,
                        {static_cast<int>(d.categories.size())})
                  .front();
  }
  // The budgeted amount is fixed at zero, while available still includes what was carried from
  // earlier months.
  return {category, Money(Decimal(), d.reporting), Money(-figures.spent, d.reporting),
          Money(figures.available, d.reporting)};
}

}  // namespace quintavel
