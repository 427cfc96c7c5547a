#include "Domain/Services/GainLossCalculator.h"

#include <QHash>
#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/GainLossAccumulator.h"
#include "Domain/Services/LotInventory.h"
#include "Domain/Services/Pricing/PostingRates.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {
namespace {

// Real postings with an amount on an account the caller chose.
bool IsCounted(const Posting& posting, const GainLossCalculator::AccountFilter& account_filter) {
  return !posting.IsVirtual() && posting.Amount.has_value() && account_filter(posting.Account);
}

const QString& CommodityOf(const Posting& posting) { return posting.Amount->Commodity.Symbol; }

// The record's own prices before the market's, as a CompositeRateSource of PostingRates::From and
// the market would answer, without building the record's table until a rate is asked for.
class RecordRates final : public IRateSource {
 public:
  RecordRates(const Record& record, const IRateSource& market) : record_(record), market_(market) {}

  std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                 const QDate& date) const override {
    if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
    if (!own_) own_ = PostingRates::From(record_);
    if (auto rate = own_->GetRate(from, to, date)) return rate;
    return market_.GetRate(from, to, date);
  }

 private:
  const Record& record_;
  const IRateSource& market_;
  mutable std::optional<PostingRates> own_;
};

Decimal NetOf(const std::vector<std::pair<QString, Decimal>>& net, const QString& commodity) {
  for (const auto& [key, total] : net) {
    if (key == commodity) return total;
  }
  return Decimal::Zero;
}

// CalculateDisposalProceeds over the counted postings.
Decimal DisposalProceeds(const QString& commodity, Decimal quantity,
                         const std::vector<const Posting*>& postings,
                         const QString& reporting_currency, const IRateSource& rates,
                         const QDate& day) {
  Decimal proceeds;
  bool priced = false;
  for (const Posting* posting : postings) {
    if (!posting->Amount || !posting->Price() || posting->Amount->Commodity.Symbol != commodity ||
        posting->Amount->Amount >= Decimal::Zero) {
      continue;
    }
    priced = true;
    const auto& price = *posting->Price();
    const Decimal value =
        price.IsTotal ? price.Amount.Amount : price.Amount.Amount * posting->Amount->Amount.Abs();
    const auto rate = GainLossCalculator::ResolveReportingRate(price.Amount.Commodity.Symbol,
                                                               reporting_currency, rates, day);
    proceeds += value * rate.value_or(Decimal::Zero);
  }
  if (priced) return proceeds;
  const auto rate =
      GainLossCalculator::ResolveReportingRate(commodity, reporting_currency, rates, day);
  return quantity * rate.value_or(Decimal::Zero);
}

QSet<QString> CostBasedCommodities(const std::vector<const Record*>& records,
                                   const GainLossCalculator::AccountFilter& account_filter) {
  QSet<QString> commodities;
  for (const Record* record : records) {
    for (const auto& posting : *record->Postings) {
      // The cost first: few postings have one, and it is cheaper to ask than the account.
      if (posting.Cost() && IsCounted(posting, account_filter)) {
        commodities.insert(CommodityOf(posting));
      }
    }
  }
  return commodities;
}

}  // namespace

GainLossReport GainLossCalculator::Calculate(const RecordList& records,
                                             const QString& reporting_currency,
                                             const IRateSource& rates,
                                             const CostBasisMethod& method, const QDate& from,
                                             const QDate& to, const AccountFilter& account_filter) {
  // Everything up to the end of the period: lots bought before it must exist when it starts.
  std::vector<const Record*> kept;
  kept.reserve(records.size());
  for (const auto& record : records) {
    if (record.Date <= to) kept.push_back(&record);
  }
  const auto by_date = [](const Record* a, const Record* b) { return a->Date < b->Date; };
  // Journals mostly come in date order already.
  if (!std::is_sorted(kept.begin(), kept.end(), by_date)) {
    std::stable_sort(kept.begin(), kept.end(), by_date);
  }

  GainLossAccumulator accumulator(reporting_currency, method,
                                  CostBasedCommodities(kept, account_filter));
  for (const Record* record : kept) accumulator.Add(*record, rates, account_filter);
  return accumulator.Report(rates, from, to);
}

QSet<QString> GainLossCalculator::FindCostBasedCommodities(const RecordList& records,
                                                           const AccountFilter& account_filter) {
  std::vector<const Record*> all;
  all.reserve(records.size());
  for (const auto& record : records) all.push_back(&record);
  return CostBasedCommodities(all, account_filter);
}

std::optional<Money> GainLossCalculator::CalculateAcquisitionUnitCost(
    const Posting& posting, const QString& reporting_currency, const IRateSource& rates,
    const QDate& day) {
  if (!posting.Amount) return std::nullopt;
  if (posting.Cost()) {
    const Decimal quantity = posting.Amount->Amount;
    if (posting.Cost()->IsTotal && quantity.IsZero()) return std::nullopt;
    const Decimal per_unit = posting.Cost()->IsTotal ? posting.Cost()->Amount.Amount / quantity
                                                     : posting.Cost()->Amount.Amount;
    const auto rate = ResolveReportingRate(posting.Cost()->Amount.Commodity.Symbol,
                                           reporting_currency, rates, day);
    if (!rate) return std::nullopt;
    return Money(per_unit * *rate, reporting_currency);
  }
  const auto rate = ResolveReportingRate(CommodityOf(posting), reporting_currency, rates, day);
  if (!rate) return std::nullopt;
  return Money(*rate, reporting_currency);
}

std::optional<Decimal> GainLossCalculator::ResolveReportingRate(const QString& from,
                                                                const QString& to,
                                                                const IRateSource& rates,
                                                                const QDate& day) {
  if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
  return rates.GetRate(from, to, day);
}

Decimal GainLossCalculator::CalculateDisposalProceeds(const QString& commodity, Decimal quantity,
                                                      std::span<const Posting> postings,
                                                      const QString& reporting_currency,
                                                      const IRateSource& rates, const QDate& day) {
  std::vector<const Posting*> pointers;
  pointers.reserve(postings.size());
  for (const Posting& posting : postings) pointers.push_back(&posting);
  return DisposalProceeds(commodity, quantity, pointers, reporting_currency, rates, day);
}

GainLossAccumulator::GainLossAccumulator(QString reporting_currency, CostBasisMethod method,
                                         QSet<QString> cost_based, Options options)
    : reporting_currency_(std::move(reporting_currency)),
      method_(std::move(method)),
      cost_based_(std::move(cost_based)),
      options_(options) {}

std::size_t GainLossAccumulator::InventoryIndex(const QString& commodity) {
  const auto found = index_.constFind(commodity);
  if (found != index_.constEnd()) return *found;
  const std::size_t index = inventories_.size();
  index_.insert(commodity, index);
  // Without braces costs there are no lots to tell apart, so the holding is averaged.
  const CostBasisMethod& method =
      cost_based_.contains(commodity) ? method_ : CostBasisMethod::AverageCost();
  inventories_.emplace_back(commodity, LotInventory(method));
  if (options_.TrackHoldings) holdings_.push_back(Holding{commodity, {}, {}, false});
  return index;
}

bool GainLossAccumulator::IsUnreported(const QString& commodity) {
  // The holdings list every commodity, the reporting currency too.
  if (options_.TrackHoldings) return false;
  for (const auto& [known, same] : reporting_currency_likes_) {
    if (known == commodity) return same;
  }
  const bool same = CurrencyEquivalence::AreSame(commodity, reporting_currency_);
  reporting_currency_likes_.emplace_back(commodity, same);
  return same;
}

void GainLossAccumulator::NoteChanged(std::size_t index) {
  if (std::find(changed_.begin(), changed_.end(), index) == changed_.end()) {
    changed_.push_back(index);
  }
}

void GainLossAccumulator::Add(const Record& record, const IRateSource& rates,
                              const GainLossCalculator::AccountFilter& account_filter) {
  const QString& reporting_currency = reporting_currency_;
  const RecordRates record_rates(record, rates);
  const QDate& day = record.Date;
  changed_.clear();

  counted_.clear();
  net_.clear();
  for (const auto& posting : *record.Postings) {
    if (!IsCounted(posting, account_filter)) continue;
    counted_.push_back(&posting);
    const QString& commodity = CommodityOf(posting);
    const auto entry = std::find_if(net_.begin(), net_.end(),
                                    [&](const auto& item) { return item.first == commodity; });
    if (entry != net_.end()) {
      entry->second += posting.Amount->Amount;
    } else {
      net_.emplace_back(commodity, posting.Amount->Amount);
    }
  }
  if (counted_.empty()) return;

  // Each incoming posting is its own lot, even when another leg of the record takes some of
  // the same commodity out again.
  for (const Posting* posting : counted_) {
    const QString& commodity = CommodityOf(*posting);
    if (posting->Amount->Amount <= Decimal::Zero || NetOf(net_, commodity) <= Decimal::Zero) {
      continue;
    }
    if (IsUnreported(commodity)) continue;
    const auto unit_cost = GainLossCalculator::CalculateAcquisitionUnitCost(
        *posting, reporting_currency, record_rates, day);
    const std::size_t index = InventoryIndex(commodity);
    if (!unit_cost) missing_cost_.insert(commodity);
    const Decimal unit = unit_cost ? unit_cost->Amount : Decimal::Zero;
    inventories_[index].second.Buy(
        Lot{commodity, posting->Amount->Amount, Money(unit, reporting_currency), day});
    if (options_.TrackHoldings) {
      // As Report sums the lots: in order, quantity times unit cost.
      Holding& holding = holdings_[index];
      holding.Held += posting->Amount->Amount;
      holding.Basis += posting->Amount->Amount * unit;
      if (!unit_cost) holding.CostMissing = true;
      NoteChanged(index);
    }
  }

  const bool something_came_in = std::any_of(
      net_.begin(), net_.end(), [](const auto& entry) { return entry.second > Decimal::Zero; });
  for (const auto& [commodity, amount] : net_) {
    if (amount >= Decimal::Zero || IsUnreported(commodity)) continue;
    const Decimal quantity = -amount;
    const std::size_t index = InventoryIndex(commodity);
    auto& inventory = inventories_[index].second;
    if (!something_came_in) {
      // A transfer out, a fee or a write-off: the holding shrinks without a sale.
      inventory.Withdraw(commodity, quantity);
    } else {
      const Decimal proceeds =
          DisposalProceeds(commodity, quantity, counted_, reporting_currency, record_rates, day);
      std::vector<LotConsumption> consumed;
      const auto sale = inventory.Sell(commodity, quantity,
                                       Money(proceeds / quantity, reporting_currency), consumed);
      if (options_.RecordSales) {
        events_[commodity].push_back(
            RealizedEvent{day, sale.Quantity, sale.Cost, sale.Proceeds,
                          std::make_shared<const std::vector<LotConsumption>>(std::move(consumed)),
                          sale.Unmatched});
      }
    }
    if (options_.TrackHoldings) {
      Holding& holding = holdings_[index];
      holding.Held = Decimal();
      holding.Basis = Decimal();
      for (const Lot& lot : inventory.GetLots(commodity)) {
        holding.Held += lot.Quantity;
        holding.Basis += lot.Quantity * lot.UnitCost.Amount;
      }
      NoteChanged(index);
    }
  }
}

GainLossReport GainLossAccumulator::Report(const IRateSource& rates, const QDate& from,
                                           const QDate& to) const {
  const QString& reporting_currency = reporting_currency_;
  auto rows = std::make_shared<std::vector<CommodityGainLoss>>();
  Decimal total_realized;
  Decimal total_unrealized;
  for (const auto& [commodity, inventory] : inventories_) {
    if (CurrencyEquivalence::AreSame(commodity, reporting_currency)) continue;

    auto period_events = std::make_shared<std::vector<RealizedEvent>>();
    Decimal realized;
    for (const auto& event : events_.value(commodity)) {
      if (event.Date < from || event.Date > to) continue;
      realized += event.Gain().Amount;
      period_events->push_back(event);
    }

    const std::vector<Lot> lots = inventory.GetLots(commodity);
    const Decimal held = inventory.Quantity(commodity);
    Decimal basis;
    for (const auto& lot : lots) basis += lot.Quantity * lot.UnitCost.Amount;

    // Market rates only: a price written on some record is no valuation of the period's end.
    auto rate = rates.GetRate(commodity, reporting_currency, to);
    // A lot with an unknown cost would turn its whole value into gain.
    if (missing_cost_.contains(commodity)) rate.reset();

    auto open_lots = std::make_shared<std::vector<OpenLot>>();
    open_lots->reserve(lots.size());
    for (const auto& lot : lots) {
      std::optional<Money> market_value;
      if (rate) market_value = Money(lot.Quantity * *rate, reporting_currency);
      open_lots->push_back(OpenLot{lot.Acquired, lot.Quantity, lot.UnitCost, market_value});
    }

    Valuation unrealized;
    if (rate) {
      const Decimal market = held * *rate;
      unrealized =
          PricedValuation{Money(market, reporting_currency), Money(basis, reporting_currency)};
      total_unrealized += market - basis;
    } else {
      unrealized = UnpricedValuation{Money(basis, reporting_currency)};
    }

    total_realized += realized;
    rows->push_back(CommodityGainLoss{commodity, held, Money(realized, reporting_currency),
                                      std::move(unrealized), cost_based_.contains(commodity),
                                      std::move(open_lots), std::move(period_events)});
  }

  return GainLossReport{std::move(rows), Money(total_realized, reporting_currency),
                        Money(total_unrealized, reporting_currency)};
}

}  // namespace quintavel
