#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/CurrencyExposure.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

// How far into a month the budget looks.
enum class AsOfMode {
  EndOfMonth = 0,  // the whole month
  Today = 1,       // the records up to today
};

class AsOf {
 public:
  AsOf() = delete;

  // The month's last day, or `today` for Today; never later than the month's last day. A Today
  // query for a month that has not begun yet gives today, before the month's first day.
  static QDate Resolve(AsOfMode mode, const YearMonth& month, const QDate& today);
};

// The envelope of one category in one month, in the reporting currency. Activity is negative for
// spending.
struct CategoryState {
  AccountPath Path{};
  Money Budgeted{};
  Money Activity{};
  Money Available{};

  friend bool operator==(const CategoryState&, const CategoryState&) = default;
};

// The budget of one month.
struct BudgetState {
  YearMonth Month{};
  Money ReadyToAssign{};
  QHash<AccountPath, CategoryState> Categories{};
  // Commodities that had no rate, each once, in the order first met.
  QStringList Unpriced{};
  std::vector<CurrencyExposure> CurrencyExposures{};
};

// The budget's figures, as static functions over the records the caller passes; safe on any
// thread.
class BudgetCalculator {
 public:
  BudgetCalculator() = delete;

  // Money the budget manages: asset and liability accounts (credit cards included); tracking,
  // equity, income and expense accounts are not.
  static bool IsOnBudget(const AccountPath& path);

  // "[Budget:" + the category without a leading "Expenses:" (any case) + "]".
  static QString GetBudgetPath(const AccountPath& category);
  // The account is the category or below it, ignoring case.
  static bool BelongsToCategory(QStringView account, QStringView category);

  // The budget of `month` from all of the journal's `records`: assignments are records with only
  // virtual postings to the categories' budget accounts, spending is any real posting to a
  // category's expense account or below it. `currency` defaults to "USD"; `rates` (the market
  // rates) may be null, and then no exposures are computed. `as_of` cuts the month short.
  //
  // A category listed twice gets one state: the first entry's, the one that receives the
  // allocations.
  static BudgetState GetBudgetState(const RecordList& records,
                                    const std::vector<AccountPath>& categories,
                                    const YearMonth& month, const QString& currency = {},
                                    const IRateSource* rates = nullptr,
                                    const std::optional<QDate>& as_of = std::nullopt);

  // The state of "Expenses:Uncategorized" (never budgeted); commodities without a rate add
  // nothing and are not reported.
  static CategoryState GetUncategorizedState(const RecordList& records, const YearMonth& month,
                                             const QString& currency = {},
                                             const IRateSource* rates = nullptr,
                                             const std::optional<QDate>& as_of = std::nullopt);

  // What is left in one category in `month`, carried over from the earlier months.
  static Money CalculateCategoryAvailable(const RecordList& records, const AccountPath& category,
                                          const YearMonth& month, const QString& currency = {},
                                          const IRateSource* rates = nullptr);

  // Minus what one category spent in `month` (one posting per record).
  static Money CalculateMonthlyActivity(const RecordList& records, const AccountPath& category,
                                        const YearMonth& month, const QString& currency = {},
                                        const IRateSource* rates = nullptr);

  // Per commodity the budget's accounts hold on `as_of`, valued at average cost and at
  // `market_rates`: the reporting currency's cash first, then the others by commodity
  // (ordinal). Empty when nothing but the reporting currency is held. `records` are already cut
  // off by the caller.
  static std::vector<CurrencyExposure> CalculateCurrencyExposures(const RecordList& records,
                                                                  const QString& reporting_currency,
                                                                  const IRateSource& market_rates,
                                                                  const QDate& as_of);

  // The reporting currency ("$" and "USD" alike) on the budget's accounts on `as_of`, without
  // conversion.
  static Decimal SumHeldReportingCash(const RecordList& records, const QString& reporting_currency,
                                      const QDate& as_of);
};

}  // namespace quintavel
