#include "Domain/Services/NetWorthCalculator.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/DailyBalances.h"
#include "Domain/Services/Pricing/ValuationResult.h"

namespace quintavel {

namespace {

using Balances = DailyBalances::Balances;

bool Counts(const Posting& posting) { return !posting.IsVirtual() && posting.Amount.has_value(); }

void AddRecord(const Record& record, Balances& balances) {
  for (const Posting& posting : *record.Postings) {
    if (!Counts(posting)) continue;
    balances[posting.Account][posting.Amount->Commodity] += posting.Amount->Amount;
  }
}

Balances BalancesOn(const RecordList& records, const QDate& day) {
  Balances balances;
  for (const Record& record : records) {
    if (record.Date <= day) AddRecord(record, balances);
  }
  return balances;
}

bool IsHoldingKind(AccountType::Kind kind) {
  return kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability ||
         kind == AccountType::Kind::Tracking;
}

// The last day of each month from `from`'s to `to`'s, inclusive.
std::vector<QDate> MonthEnds(const QDate& from, const QDate& to) {
  std::vector<QDate> ends;
  QDate month(from.year(), from.month(), 1);
  const QDate last(to.year(), to.month(), 1);
  while (month <= last) {
    ends.emplace_back(month.year(), month.month(), month.daysInMonth());
    month = month.addMonths(1);
    if (!month.isValid()) break;
  }
  return ends;
}

// Calls `take(day, balances)` at each month end, carrying the balances forward instead of
// rebuilding them from every record for each month.
template <class Take>
void WalkMonthEnds(const DailyBalances& daily, const QDate& from, const QDate& to, Take take) {
  const std::vector<QDate> ends = MonthEnds(from, to);
  if (ends.empty()) return;
  const std::vector<Balances> balances = daily.OnEach(ends);
  for (std::size_t i = 0; i < ends.size(); ++i) take(ends[i], balances[i]);
}

void AddTo(MixedAmount::Map& map, const Commodity& commodity, Decimal amount) {
  map[commodity] += amount;
}

NetWorthSnapshot SnapshotOf(const QDate& day, const Balances& balances) {
  MixedAmount::Map assets, tracking, liabilities, positive, negative;
  for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
    const AccountType::Kind kind = it.key().InferType().GetKind();
    if (!IsHoldingKind(kind)) continue;
    MixedAmount::Map& target = kind == AccountType::Kind::Asset       ? assets
                               : kind == AccountType::Kind::Liability ? liabilities
                                                                      : tracking;
    for (auto amount = it->cbegin(); amount != it->cend(); ++amount) {
      AddTo(target, amount.key(), amount.value());
      if (amount.value() < Decimal::Zero) {
        AddTo(negative, amount.key(), amount.value().Abs());
      } else {
        AddTo(positive, amount.key(), amount.value());
      }
    }
  }
  MixedAmount::Map net;
  for (auto it = assets.cbegin(); it != assets.cend(); ++it) AddTo(net, it.key(), it.value());
  for (auto it = tracking.cbegin(); it != tracking.cend(); ++it) AddTo(net, it.key(), it.value());
  for (auto it = liabilities.cbegin(); it != liabilities.cend(); ++it) {
    AddTo(net, it.key(), -it.value().Abs());
  }
  return NetWorthSnapshot{day,
                          MixedAmount(std::move(assets)),
                          MixedAmount(std::move(tracking)),
                          MixedAmount(std::move(liabilities)),
                          MixedAmount(std::move(net)),
                          MixedAmount(std::move(positive)),
                          MixedAmount(std::move(negative))};
}

struct HoldingSums {
  MixedAmount::Map Assets, Tracking, Liabilities;
};

HoldingSums SumHoldings(const Balances& balances) {
  HoldingSums sums;
  for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
    const AccountType::Kind kind = it.key().InferType().GetKind();
    if (!IsHoldingKind(kind)) continue;
    MixedAmount::Map& target = kind == AccountType::Kind::Asset       ? sums.Assets
                               : kind == AccountType::Kind::Liability ? sums.Liabilities
                                                                      : sums.Tracking;
    for (auto amount = it->cbegin(); amount != it->cend(); ++amount) {
      AddTo(target, amount.key(), amount.value());
    }
  }
  return sums;
}

ItemizedNetWorthSnapshot ItemizedOf(const QDate& day, const Balances& balances,
                                    const QString& reporting, const IRateSource& rates) {
  HoldingSums sums = SumHoldings(balances);
  MixedAmount assets(std::move(sums.Assets));
  MixedAmount tracking(std::move(sums.Tracking));
  MixedAmount liabilities(std::move(sums.Liabilities));
  const ConversionResult assets_value = ValuationResult::Convert(assets, reporting, rates, day);
  const ConversionResult tracking_value = ValuationResult::Convert(tracking, reporting, rates, day);
  const ConversionResult liabilities_value =
      ValuationResult::Convert(liabilities, reporting, rates, day);
  auto unpriced = std::make_shared<QStringList>();
  for (const ConversionResult* part : {&assets_value, &tracking_value, &liabilities_value}) {
    for (const QString& commodity : part->Unpriced) {
      if (!unpriced->contains(commodity)) unpriced->append(commodity);
    }
  }
  // Liabilities keep their own sign: an overpaid debt adds to net worth.
  const Decimal net =
      assets_value.Value.Amount + tracking_value.Value.Amount + liabilities_value.Value.Amount;
  return ItemizedNetWorthSnapshot{day,
                                  reporting,
                                  Money(net, reporting),
                                  assets_value.Value,
                                  tracking_value.Value,
                                  liabilities_value.Value,
                                  std::move(assets),
                                  std::move(tracking),
                                  std::move(liabilities),
                                  std::move(unpriced)};
}

}  // namespace

QHash<QString, MixedAmount> NetWorthCalculator::CalculateBalances(const RecordList& records,
                                                                  const QDate& day) {
  QHash<QString, MixedAmount::Map> sums;
  for (const Record& record : records) {
    if (record.Date > day) continue;
    for (const Posting& posting : *record.Postings) {
      if (!Counts(posting)) continue;
      // The text without brackets: only real postings get here.
      sums[posting.Account.Segments().join(u':')][posting.Amount->Commodity] +=
          posting.Amount->Amount;
    }
  }
  QHash<QString, MixedAmount> balances;
  balances.reserve(sums.size());
  for (auto it = sums.begin(); it != sums.end(); ++it) {
    balances.insert(it.key(), MixedAmount(std::move(it.value())));
  }
  return balances;
}

QHash<AccountPath, MixedAmount> NetWorthCalculator::CalculateMixedBalances(
    const RecordList& records, const QDate& day) {
  Balances sums = BalancesOn(records, day);
  QHash<AccountPath, MixedAmount> balances;
  balances.reserve(sums.size());
  for (auto it = sums.begin(); it != sums.end(); ++it) {
    balances.insert(it.key(), MixedAmount(std::move(it.value())));
  }
  return balances;
}

NetWorthSnapshot NetWorthSnapshot::Calculate(const RecordList& records, const QDate& day) {
  return SnapshotOf(day, BalancesOn(records, day));
}

std::vector<NetWorthSnapshot> NetWorthSnapshot::CalculateHistory(const RecordList& records,
                                                                 const QDate& from,
                                                                 const QDate& to) {
  if (MonthEnds(from, to).empty()) return {};
  return CalculateHistory(DailyBalances(records), from, to);
}

std::vector<NetWorthSnapshot> NetWorthSnapshot::CalculateHistory(const DailyBalances& daily,
                                                                 const QDate& from,
                                                                 const QDate& to) {
  std::vector<NetWorthSnapshot> history;
  WalkMonthEnds(daily, from, to, [&](const QDate& end, const Balances& balances) {
    history.push_back(SnapshotOf(end, balances));
  });
  return history;
}

ItemizedNetWorthSnapshot ItemizedNetWorthSnapshot::Calculate(const RecordList& records,
                                                             const QDate& day,
                                                             const QString& reporting_commodity,
                                                             const IRateSource& rates) {
  return ItemizedOf(day, BalancesOn(records, day), reporting_commodity, rates);
}

std::vector<ItemizedNetWorthSnapshot> ItemizedNetWorthSnapshot::CalculateHistory(
    const RecordList& records, const QDate& from, const QDate& to,
    const QString& reporting_commodity, const IRateSource& rates) {
  if (MonthEnds(from, to).empty()) return {};
  return CalculateHistory(DailyBalances(records), from, to, reporting_commodity, rates);
}

std::vector<ItemizedNetWorthSnapshot> ItemizedNetWorthSnapshot::CalculateHistory(
    const DailyBalances& daily, const QDate& from, const QDate& to,
    const QString& reporting_commodity, const IRateSource& rates) {
  std::vector<ItemizedNetWorthSnapshot> history;
  WalkMonthEnds(daily, from, to, [&](const QDate& end, const Balances& balances) {
    history.push_back(ItemizedOf(end, balances, reporting_commodity, rates));
  });
  return history;
}

bool operator==(const ItemizedNetWorthSnapshot& a, const ItemizedNetWorthSnapshot& b) {
  return a.Date == b.Date && a.ReportingCommodity == b.ReportingCommodity &&
         a.NetWorth == b.NetWorth && a.Assets == b.Assets && a.Tracking == b.Tracking &&
         a.Liabilities == b.Liabilities && a.AssetsByCommodity == b.AssetsByCommodity &&
         a.TrackingByCommodity == b.TrackingByCommodity &&
         a.LiabilitiesByCommodity == b.LiabilitiesByCommodity && a.Unpriced == b.Unpriced;
}

namespace {

MixedAmount HoldingsOf(const Balances& balances) {
  HoldingSums sums = SumHoldings(balances);
  MixedAmount holdings(std::move(sums.Assets));
  return holdings.Add(MixedAmount(std::move(sums.Tracking)))
      .Add(MixedAmount(std::move(sums.Liabilities)));
}

CurrencyChangeResult DecomposeHoldings(const MixedAmount& before, const MixedAmount& after,
                                       const QDate& from, const QDate& to, const QString& currency,
                                       const IRateSource& rates) {
  const Decimal v0 = ValuationResult::Convert(before, currency, rates, from).Value.Amount;
  const Decimal v1 = ValuationResult::Convert(after, currency, rates, to).Value.Amount;
  const Decimal vh = ValuationResult::Convert(before, currency, rates, to).Value.Amount;
  return CurrencyChangeResult{Money(v1 - vh, currency), Money(vh - v0, currency),
                              Money(v1 - v0, currency)};
}

}  // namespace

MixedAmount CurrencyChange::Holdings(const RecordList& records, const QDate& day) {
  return HoldingsOf(BalancesOn(records, day));
}

CurrencyChangeResult CurrencyChange::Decompose(const RecordList& records, const QDate& from,
                                               const QDate& to, const QString& currency,
                                               const IRateSource& rates) {
  return DecomposeHoldings(Holdings(records, from), Holdings(records, to), from, to, currency,
                           rates);
}

CurrencyChangeResult CurrencyChange::Decompose(const DailyBalances& daily, const QDate& from,
                                               const QDate& to, const QString& currency,
                                               const IRateSource& rates) {
  return DecomposeHoldings(HoldingsOf(daily.On(from)), HoldingsOf(daily.On(to)), from, to, currency,
                           rates);
}

}  // namespace quintavel
