#include "Domain/Services/BudgetCalculator.h"

#include <QSet>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

#include "Domain/Services/BudgetPassParts.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/Services/GainLossAccumulator.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

using namespace budget_pass;

// One query of the budget state, reading the records once. The figures take the postings in
// different orders (the category states and the cash in the records' order, the ledger month by
// month and by date), so the ledger's part is gathered during the pass and applied afterwards;
// the commodities without a rate are kept per figure, so they are listed in the order the figures
// meet them one after another.
class BudgetStateQuery {
 public:
  BudgetStateQuery(const std::vector<AccountPath>& categories, const YearMonth& month,
                   const QString& reporting, const IRateSource* rates, const QDate& cutoff)
      : categories_(categories),
        month_(month),
        reporting_(reporting),
        rates_(rates),
        cutoff_(cutoff.toJulianDay()),
        accounts_(categories),
        offsets_(month),
        commodities_(reporting),
        valuer_(commodities_, rates),
        assigned_(categories.size()),
        spent_(categories.size()),
        taken_(categories.size(), 0),
        mentions_(commodities_) {}

  BudgetState Run(const RecordList& records) {
    events_.reserve(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
      PrefetchAhead(records, r, cutoff_);
      if (records[r].Date.toJulianDay() > cutoff_) continue;
      Read(records[r]);
    }
    const Decimal held = RunLedger();

    BudgetState state;
    state.Month = month_;
    state.ReadyToAssign = Money(cash_ - held, reporting_);
    const Money zero(Decimal(), reporting_);
    for (std::size_t i = 0; i < categories_.size(); ++i) {
      const AccountPath& path = categories_[i];
      if (state.Categories.contains(path)) continue;
      if (!any_record_) {
        state.Categories.insert(path, {path, zero, zero, zero});
        continue;
      }
      const int asked = months_.Find(0);
      state.Categories.insert(
          path,
          {path, Money(assigned_[i].At(asked), reporting_), Money(-spent_[i].At(asked), reporting_),
           Money(Accumulate(assigned_[i], spent_[i], months_), reporting_)});
    }
    DistinctTexts unpriced = unpriced_states_;
    unpriced.Add(unpriced_cash_.List());
    unpriced.Add(unpriced_ledger_.List());
    state.Unpriced = unpriced.List();
    // Without a holding other than the reporting currency there is no row to show.
    if (rates_ && !holding_.empty()) {
      // The lots are worked out from these very postings, so each one's account is told by its
      // address.
      const GainLossCalculator::AccountFilter on_budget = [this](const AccountPath& path) {
        const auto found = holding_accounts_.find(&path);
        return found != holding_accounts_.end() ? found->second
                                                : BudgetCalculator::IsOnBudget(path);
      };
      const QDate as_of = QDate::fromJulianDay(cutoff_);
      // Exposure is about what is held, so the lots are averaged whatever the journal's method.
      std::stable_sort(holding_.begin(), holding_.end(),
                       [](const Record* a, const Record* b) { return a->Date < b->Date; });
      GainLossAccumulator lots(reporting_, CostBasisMethod::AverageCost(), {});
      for (const Record* record : holding_) lots.Add(*record, *rates_, on_budget);
      state.CurrencyExposures = ExposureRows(lots.Report(*rates_, QDate(1, 1, 1), as_of),
                                             Copies(pricing_), reporting_, held_cash_);
    }
    return state;
  }

 private:
  void Read(const Record& record) {
    const std::int64_t day = record.Date.toJulianDay();
    const int offset = offsets_.Of(record.Date);
    const int slot = months_.SlotOf(offset);
    if (any_record_ && day < last_day_) ledger_in_order_ = false;
    any_record_ = true;
    last_day_ = day;

    const auto [has_real, has_prices, holds_other, shows_currencies, credit_funded] =
        PrepareItems(record, accounts_, commodities_, items_, [](const Item&) {});
    valuer_.StartRecord(record, has_prices);

    // The category states.
    if (!categories_.empty()) {
      if (!has_real) {
        for (Item& item : items_) {
          const int i = item.facts->assigned_to;
          if (i >= 0) assigned_[i].Add(slot, Value(item, &unpriced_states_));
        }
      }
      // Each category's first real posting in the record, taken by category so that unpriced
      // commodities are met in a steady order.
      FirstRealPostingByCategory(items_, taken_, matches_);
      for (const auto& [i, p] : matches_) {
        spent_[i].Add(slot, Value(items_[p], &unpriced_states_));
      }
    }

    // The cash on the budget's accounts, valued, and as held in the reporting currency for the
    // exposures.
    for (Item& item : items_) {
      if (item.is_virtual || !item.has_amount || !item.facts->on_budget) continue;
      cash_ += Value(item, &unpriced_cash_);
      if (item.is_direct && rates_) held_cash_ += item.posting->Amount->Amount;
    }

    // The ledger's allocations and spending.
    for (Item& item : items_) {
      if (!item.has_amount) continue;
      const int key = item.is_virtual ? item.facts->allocation_key : item.facts->spending_key;
      if (key < 0) continue;
      LedgerEvent event{.day = day,
                        .value = Value(item, nullptr),
                        .offset = offset,
                        .key = key,
                        .allocation = item.is_virtual,
                        .credit_funded = credit_funded};
      if (!item.unpriced.isEmpty()) {
        event.unpriced = static_cast<int>(ledger_unpriced_.size());
        ledger_unpriced_.push_back(item.unpriced);
      }
      events_.push_back(event);
    }

    if (rates_) {
      if (holds_other) {
        holding_.push_back(&record);
        for (const Item& item : items_) {
          holding_accounts_.emplace(&item.posting->Account, item.facts->on_budget);
        }
      }
      if (shows_currencies && mentions_.AddsNew(record)) pricing_.push_back(&record);
    }
  }

  // The posting's value. Its unpriced commodities are added to `unpriced` (when given) at the
  // first valuation: a later figure meets them only after the one that valued it first.
  const Decimal& Value(Item& item, DistinctTexts* unpriced) {
    if (item.is_direct) return item.posting->Amount->Amount;
    if (!item.valued) {
      item.value = valuer_.Value(*item.posting, item.unpriced);
      item.valued = true;
      if (unpriced) unpriced->Add(item.unpriced);
    }
    return item.value;
  }

  // The amount the ledger holds after the month asked for: months in order, each record's
  // allocations and then its spending by date (the records' order among those of one day), and
  // every earlier month folded.
  Decimal RunLedger() {
    if (!ledger_in_order_) {
      std::stable_sort(events_.begin(), events_.end(),
                       [](const LedgerEvent& a, const LedgerEvent& b) { return a.day < b.day; });
    }
    envelopes_ = accounts_.SpendingEnvelopes();
    CategoryLedger ledger;
    std::size_t next = 0;
    for (int offset = months_.Earliest(); offset >= 0; --offset) {
      if (months_.Find(offset) < 0) continue;
      std::size_t end = next;
      while (end < events_.size() && events_[end].offset == offset) ++end;
      for (std::size_t e = next; e < end; ++e) {
        if (events_[e].allocation) Apply(ledger, events_[e]);
      }
      for (std::size_t e = next; e < end; ++e) {
        if (!events_[e].allocation) Apply(ledger, events_[e]);
      }
      next = end;
      if (offset > 0) ledger.FoldCompletedMonth();
    }
    return ledger.Held();
  }

  void Apply(CategoryLedger& ledger, const LedgerEvent& event) {
    if (event.unpriced >= 0) unpriced_ledger_.Add(ledger_unpriced_[event.unpriced]);
    if (event.allocation) {
      ledger.ApplyAllocation(event);
    } else {
      ledger.ApplySpending(event, envelopes_.empty() ? event.key : envelopes_[event.key]);
    }
  }

  const std::vector<AccountPath>& categories_;
  const YearMonth month_;
  const QString reporting_;
  const IRateSource* rates_;
  const std::int64_t cutoff_;

  AccountFactsTable accounts_;
  MonthOffsets offsets_;
  MonthSlots months_;
  CommodityTable commodities_;
  Valuer valuer_;
  std::vector<Item> items_;

  bool any_record_ = false;
  std::int64_t last_day_ = 0;
  bool ledger_in_order_ = true;

  std::vector<MonthSums> assigned_;
  std::vector<MonthSums> spent_;
  std::vector<char> taken_;
  std::vector<std::pair<int, std::size_t>> matches_;

  Decimal cash_;
  Decimal held_cash_;
  std::vector<LedgerEvent> events_;
  // By spending key, its envelope (AccountFactsTable::SpendingEnvelopes); empty: the key itself.
  std::vector<int> envelopes_;
  std::vector<QStringList> ledger_unpriced_;

  DistinctTexts unpriced_states_;
  DistinctTexts unpriced_cash_;
  DistinctTexts unpriced_ledger_;

  // The records that can hold a commodity other than the reporting currency on the budget's
  // accounts, and those that show which commodities are currencies (a price or a cost). No other
  // record changes an exposure.
  std::vector<const Record*> holding_;
  std::unordered_map<const AccountPath*, bool> holding_accounts_;
  std::vector<const Record*> pricing_;
  CurrencyMentions mentions_;
};

// One category on its own: its spending in the month and what is left in it.
struct SingleCategory {
  Decimal activity{};
  Decimal available{};
};

// The figures of one category over the records dated on or before `limit` (at most the month's
// last day).
SingleCategory ComputeSingleCategory(const RecordList& records, const AccountPath& category,
                                     const YearMonth& month, const QString& reporting,
                                     const IRateSource* rates, const QDate& limit) {
  struct Facts {
    bool belongs = false;
    bool assigns = false;
  };
  const QString text = category.ToString();
  const QString budget_text = BudgetCalculator::GetBudgetPath(category);
  AccountNumbers numbers;
  std::vector<Facts> facts;
  const auto facts_of = [&](const AccountPath& path) -> const Facts& {
    const auto [number, is_new] = numbers.Number(path);
    if (is_new) {
      const QString account = path.ToString();
      facts.push_back({!path.IsVirtual() && BudgetCalculator::BelongsToCategory(account, text),
                       account.compare(budget_text, Qt::CaseInsensitive) == 0});
    }
    return facts[number];
  };

  const std::int64_t last = limit.toJulianDay();
  MonthOffsets offsets(month);
  CommodityTable commodities(reporting);
  Valuer valuer(commodities, rates);
  QStringList ignored;
  const auto value = [&](const Posting& posting) -> Decimal {
    if (posting.Amount &&
        commodities.IsReporting(commodities.Id(posting.Amount->Commodity.Symbol))) {
      return posting.Amount->Amount;
    }
    ignored.clear();
    return valuer.Value(posting, ignored);
  };

  MonthSlots months;
  MonthSums assigned;
  MonthSums spent;
  Decimal activity;
  for (std::size_t r = 0; r < records.size(); ++r) {
    PrefetchAhead(records, r, last);
    const Record& record = records[r];
    if (record.Date.toJulianDay() > last) continue;
    const int offset = offsets.Of(record.Date);
    const int slot = months.SlotOf(offset);
    bool has_real = false;
    bool has_prices = false;
    const Posting* first_belonging = nullptr;
    for (const Posting& posting : *record.Postings) {
      has_prices = has_prices || posting.Price().has_value();
      if (posting.IsVirtual()) continue;
      has_real = true;
      if (!first_belonging && facts_of(posting.Account).belongs) first_belonging = &posting;
    }
    valuer.StartRecord(record, has_prices);
    if (!has_real) {
      for (const Posting& posting : *record.Postings) {
        if (facts_of(posting.Account).assigns) assigned.Add(slot, value(posting));
      }
    }
    if (first_belonging) {
      const Decimal v = value(*first_belonging);
      spent.Add(slot, v);
      if (offset == 0) activity += v;
    }
  }
  SingleCategory figures;
  figures.activity = -activity;
  if (months.Earliest() >= 0) figures.available = Accumulate(assigned, spent, months);
  return figures;
}

}  // namespace

QDate AsOf::Resolve(AsOfMode mode, const YearMonth& month, const QDate& today) {
  const QDate last = month.LastDay();
  const QDate day = mode == AsOfMode::Today ? today : last;
  return std::min(day, last);
}

QString BudgetCalculator::GetBudgetPath(const AccountPath& category) {
  static const QString kExpenses = QStringLiteral("Expenses:");
  QString text = category.ToString();
  if (text.size() > kExpenses.size() && text.startsWith(kExpenses, Qt::CaseInsensitive)) {
    text = text.mid(kExpenses.size());
  }
  return kBudgetPrefix + text + u']';
}

bool BudgetCalculator::BelongsToCategory(QStringView account, QStringView category) {
  if (account.size() == category.size()) {
    return account.compare(category, Qt::CaseInsensitive) == 0;
  }
  return account.size() > category.size() && account[category.size()] == u':' &&
         account.startsWith(category, Qt::CaseInsensitive);
}

BudgetState BudgetCalculator::GetBudgetState(const RecordList& records,
                                             const std::vector<AccountPath>& categories,
                                             const YearMonth& month, const QString& currency,
                                             const IRateSource* rates,
                                             const std::optional<QDate>& as_of) {
  BudgetStateQuery query(categories, month, CurrencyOrUsd(currency), rates, Cutoff(month, as_of));
  return query.Run(records);
}

CategoryState BudgetCalculator::GetUncategorizedState(const RecordList& records,
                                                      const YearMonth& month,
                                                      const QString& currency,
                                                      const IRateSource* rates,
                                                      const std::optional<QDate>& as_of) {
  const QString reporting = CurrencyOrUsd(currency);
  const AccountPath category(QStringLiteral("Expenses:Uncategorized"), false);
  const SingleCategory figures =
      ComputeSingleCategory(records, category, month, reporting, rates, Cutoff(month, as_of));
  return {category, Money(Decimal(), reporting), Money(figures.activity, reporting),
          Money(figures.available, reporting)};
}

Money BudgetCalculator::CalculateCategoryAvailable(const RecordList& records,
                                                   const AccountPath& category,
                                                   const YearMonth& month, const QString& currency,
                                                   const IRateSource* rates) {
  const QString reporting = CurrencyOrUsd(currency);
  return Money(
      ComputeSingleCategory(records, category, month, reporting, rates, month.LastDay()).available,
      reporting);
}

Money BudgetCalculator::CalculateMonthlyActivity(const RecordList& records,
                                                 const AccountPath& category,
                                                 const YearMonth& month, const QString& currency,
                                                 const IRateSource* rates) {
  const QString reporting = CurrencyOrUsd(currency);
  return Money(
      ComputeSingleCategory(records, category, month, reporting, rates, month.LastDay()).activity,
      reporting);
}

bool BudgetCalculator::IsOnBudget(const AccountPath& path) {
  const AccountType::Kind kind = path.InferType().GetKind();
  return kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability;
}

Decimal BudgetCalculator::SumHeldReportingCash(const RecordList& records,
                                               const QString& reporting_currency,
                                               const QDate& as_of) {
  Decimal sum;
  for (const Record& record : records) {
    if (record.Date > as_of) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount || !IsOnBudget(posting.Account)) continue;
      if (!CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, reporting_currency)) {
        continue;
      }
      sum += posting.Amount->Amount;
    }
  }
  return sum;
}

std::vector<CurrencyExposure> BudgetCalculator::CalculateCurrencyExposures(
    const RecordList& records, const QString& reporting_currency, const IRateSource& market_rates,
    const QDate& as_of) {
  const GainLossReport lots =
      HoldingLots(records, reporting_currency, market_rates, as_of, &BudgetCalculator::IsOnBudget);
  return ExposureRows(lots, records, reporting_currency,
                      SumHeldReportingCash(records, reporting_currency, as_of));
}

}  // namespace quintavel
