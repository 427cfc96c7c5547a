#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"

namespace quintavel {

class DailyBalances;

// How long the money on hand would last at the recent rate of spending.
struct BufferingResult {
  int DaysOfBuffering = 0;
  // In the reporting currency.
  Decimal TotalOutflow{};
  // The days the outflow is spread over.
  int TotalDays = 0;
  Decimal AverageDailyOutflow{};
  // The as-of day plus DaysOfBuffering.
  QDate DateOfBuffering{};
  // Commodities left out of the balance and the outflow, each once in the order first met: those
  // without a rate when converting, and, when not converting, every commodity other than the
  // reporting currency (shares are not money and other currencies are not dollars).
  QStringList Unconverted{};

  friend bool operator==(const BufferingResult&, const BufferingResult&) = default;
};

// Static functions over the records the caller passes; safe on any thread.
class BufferingCalculator {
 public:
  BufferingCalculator() = delete;

  // Longest answer: 100 years.
  static constexpr int kMaxDays = 36500;

  // The balance of the asset accounts (and of the declared credit cards unless excluded) divided
  // by the average daily expense outflow over the last `lookback_months` (0 or less: the whole
  // history). Nothing when the window has 14 or fewer days with records or no outflow.
  // `convert` values amounts in `currency` at `rates` (may be null); without it only amounts
  // already in `currency` count.
  static std::optional<BufferingResult> Calculate(const RecordList& records,
                                                  const std::vector<Account>& accounts,
                                                  const QDate& as_of, int lookback_months,
                                                  bool exclude_credit_cards, bool convert,
                                                  const QString& currency,
                                                  const IRateSource* rates);
  // The same with the balance read from the list's day totals.
  static std::optional<BufferingResult> Calculate(
      const RecordList& records, const DailyBalances& daily, const std::vector<Account>& accounts,
      const QDate& as_of, int lookback_months, bool exclude_credit_cards, bool convert,
      const QString& currency, const IRateSource* rates);

  // The balance of the buffer accounts on `as_of`; the commodities left out are added to
  // `unconverted` when given.
  static Decimal CalculateBalance(const RecordList& records, const std::vector<Account>& accounts,
                                  const QDate& as_of, bool exclude_credit_cards, bool convert,
                                  const QString& currency, const IRateSource* rates,
                                  QStringList* unconverted = nullptr);
  static Decimal CalculateBalance(const DailyBalances& daily, const std::vector<Account>& accounts,
                                  const QDate& as_of, bool exclude_credit_cards, bool convert,
                                  const QString& currency, const IRateSource* rates,
                                  QStringList* unconverted = nullptr);

  // Not virtual, carries an amount, and its account infers as Expense.
  static bool IsRealExpense(const Posting& posting);

 private:
  // The outflow over the window and the days it is spread over, given the balance.
  static std::optional<BufferingResult> WithOutflow(BufferingResult result, const Decimal& balance,
                                                    const RecordList& records, const QDate& as_of,
                                                    int lookback_months, bool convert,
                                                    const QString& currency,
                                                    const IRateSource* rates);
};

}  // namespace quintavel
