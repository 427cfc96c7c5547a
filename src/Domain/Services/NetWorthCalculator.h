#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/MixedAmount.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

class DailyBalances;

// Account balances as of a day. Only real postings with an amount, of records dated on or before
// the day, count; balances run from the start of the journal. Stateless; any thread.
class NetWorthCalculator {
 public:
  NetWorthCalculator() = delete;

  // Keyed by the account's text (segments joined by ":", ordinal). Each commodity keeps its own
  // total: an account holding euros and shares is not one number.
  static QHash<QString, MixedAmount> CalculateBalances(const RecordList& records, const QDate& day);

  // Keyed by the account's path; an account has an entry even when its totals are zero.
  static QHash<AccountPath, MixedAmount> CalculateMixedBalances(const RecordList& records,
                                                                const QDate& day);
};

// Net worth without conversion. Every figure is kept per commodity, so a journal in one currency
// gets one entry per figure and a journal of several commodities never shows their plain sum.
struct NetWorthSnapshot {
  QDate Date{};
  MixedAmount Assets{};
  MixedAmount Tracking{};
  // Normally negative.
  MixedAmount Liabilities{};
  // Per commodity: assets + tracking - |liabilities|.
  MixedAmount NetWorth{};
  // Per commodity, the balances >= 0 of asset, liability and tracking accounts.
  MixedAmount PositiveBalances{};
  // Per commodity, the magnitudes of the negative balances of the same accounts.
  MixedAmount NegativeBalances{};

  static NetWorthSnapshot Calculate(const RecordList& records, const QDate& day);

  // One snapshot per month from `from`'s month to `to`'s, each at its month's last day (so the
  // last one also takes the records after `to` in that month). Empty when `from`'s month is later.
  static std::vector<NetWorthSnapshot> CalculateHistory(const RecordList& records,
                                                        const QDate& from, const QDate& to);
  // The same from the list's day totals.
  static std::vector<NetWorthSnapshot> CalculateHistory(const DailyBalances& daily,
                                                        const QDate& from, const QDate& to);

  friend bool operator==(const NetWorthSnapshot&, const NetWorthSnapshot&) = default;
};

// Net worth converted into one reporting commodity. A commodity without a rate that day counts 0
// in the converted figures and is named in `Unpriced`.
struct ItemizedNetWorthSnapshot {
  QDate Date{};
  QString ReportingCommodity{};
  Money NetWorth{};
  Money Assets{};
  Money Tracking{};
  Money Liabilities{};
  MixedAmount AssetsByCommodity{};
  MixedAmount TrackingByCommodity{};
  MixedAmount LiabilitiesByCommodity{};
  // Compared by identity.
  std::shared_ptr<const QStringList> Unpriced{};

  static ItemizedNetWorthSnapshot Calculate(const RecordList& records, const QDate& day,
                                            const QString& reporting_commodity,
                                            const IRateSource& rates);

  // As NetWorthSnapshot::CalculateHistory, converted.
  static std::vector<ItemizedNetWorthSnapshot> CalculateHistory(const RecordList& records,
                                                                const QDate& from, const QDate& to,
                                                                const QString& reporting_commodity,
                                                                const IRateSource& rates);
  static std::vector<ItemizedNetWorthSnapshot> CalculateHistory(const DailyBalances& daily,
                                                                const QDate& from, const QDate& to,
                                                                const QString& reporting_commodity,
                                                                const IRateSource& rates);

  friend bool operator==(const ItemizedNetWorthSnapshot& a, const ItemizedNetWorthSnapshot& b);
};

// How a change of net worth between two days splits into changed holdings and changed rates.
struct CurrencyChangeResult {
  Money FromHoldings{};
  Money FromRates{};
  Money Total{};

  friend bool operator==(const CurrencyChangeResult&, const CurrencyChangeResult&) = default;
};

class CurrencyChange {
 public:
  CurrencyChange() = delete;

  // FromHoldings = V(H1 at to) - V(H0 at to); FromRates = V(H0 at to) - V(H0 at from); their sum
  // is Total. All in `currency`.
  static CurrencyChangeResult Decompose(const RecordList& records, const QDate& from,
                                        const QDate& to, const QString& currency,
                                        const IRateSource& rates);
  static CurrencyChangeResult Decompose(const DailyBalances& daily, const QDate& from,
                                        const QDate& to, const QString& currency,
                                        const IRateSource& rates);

  // Asset, liability (own sign) and tracking balances on `day`, per commodity.
  static MixedAmount Holdings(const RecordList& records, const QDate& day);
};

}  // namespace quintavel
