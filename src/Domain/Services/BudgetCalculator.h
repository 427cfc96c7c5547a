#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Record.h"
#include "Domain/Services/CurrencyExposure.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// The budget's figures, as static functions over the records the caller passes; safe on any
// thread.
class BudgetCalculator {
 public:
  BudgetCalculator() = delete;

  // Money the budget manages: asset and liability accounts (credit cards included); tracking,
  // equity, income and expense accounts are not.
  static bool IsOnBudget(const AccountPath& path);

  // Per commodity the budget's accounts hold on `as_of`, valued at average cost and at
  // `market_rates`: the reporting currency's cash first, then the others by commodity
  // (ordinal). Empty when nothing but the reporting currency is held. `records` are already cut
  // off by the caller.
  static std::vector<CurrencyExposure> CalculateCurrencyExposures(
      const std::vector<Record>& records, const QString& reporting_currency,
      const IRateSource& market_rates, const QDate& as_of);

  // The reporting currency ("$" and "USD" alike) on the budget's accounts on `as_of`, without
  // conversion.
  static Decimal SumHeldReportingCash(const std::vector<Record>& records,
                                      const QString& reporting_currency, const QDate& as_of);
};

}  // namespace quintavel
