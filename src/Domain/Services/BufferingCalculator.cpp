#include "Domain/Services/BufferingCalculator.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/DailyBalances.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/ValuationResult.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/MixedAmount.h"

namespace quintavel {

namespace {

void AddOnce(QStringList* list, const QString& text) {
  if (list && !list->contains(text)) list->push_back(text);
}

// Whether an account's balance is money on hand: an asset, or a declared credit card unless
// they are left out.
std::function<bool(const AccountPath&)> CountedAccounts(const std::vector<Account>& accounts,
                                                        bool exclude_credit_cards) {
  QSet<QString> card_names;
  for (const Account& account : accounts) {
    if (account.Path.IsCreditCard()) card_names.insert(account.Path.ToString());
  }
  return [card_names = std::move(card_names), exclude_credit_cards](const AccountPath& path) {
    if (path.InferType().GetKind() == AccountType::Kind::Asset) return true;
    return !exclude_credit_cards && path.IsCreditCard() && card_names.contains(path.ToString());
  };
}

// The accounts' balances (in the order first met) in `currency`.
Decimal ValueOf(const std::vector<const MixedAmount::Map*>& balances, const QDate& as_of,
                bool convert, const QString& currency, const IRateSource* rates,
                QStringList* unconverted) {
  Decimal total;
  const HistoricalRates no_rates;
  for (const MixedAmount::Map* amounts : balances) {
    if (convert) {
      const ConversionResult value = ValuationResult::Convert(MixedAmount(*amounts), currency,
                                                              rates ? *rates : no_rates, as_of);
      total += value.Value.Amount;
      for (const QString& commodity : value.Unpriced) AddOnce(unconverted, commodity);
      continue;
    }
    for (auto it = amounts->begin(); it != amounts->end(); ++it) {
      if (CurrencyEquivalence::AreSame(it.key().Symbol, currency)) {
        total += it.value();
      } else if (!it.value().IsZero()) {
        AddOnce(unconverted, it.key().Symbol);
      }
    }
  }
  return total;
}

}  // namespace

bool BufferingCalculator::IsRealExpense(const Posting& posting) {
  return !posting.IsVirtual() && posting.Amount &&
         posting.Account.InferType().GetKind() == AccountType::Kind::Expense;
}

Decimal BufferingCalculator::CalculateBalance(const RecordList& records,
                                              const std::vector<Account>& accounts,
                                              const QDate& as_of, bool exclude_credit_cards,
                                              bool convert, const QString& currency,
                                              const IRateSource* rates, QStringList* unconverted) {
  const auto counts = CountedAccounts(accounts, exclude_credit_cards);

  // Per counted account, per commodity, up to the as-of day.
  QHash<QString, MixedAmount::Map> balances;
  QStringList order;
  for (const Record& record : records) {
    if (record.Date > as_of) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount || !counts(posting.Account)) continue;
      const QString key = posting.Account.ToString();
      if (!balances.contains(key)) order.push_back(key);
      balances[key][posting.Amount->Commodity] += posting.Amount->Amount;
    }
  }
  std::vector<const MixedAmount::Map*> in_order;
  in_order.reserve(order.size());
  for (const QString& key : order) in_order.push_back(&balances[key]);
  return ValueOf(in_order, as_of, convert, currency, rates, unconverted);
}

Decimal BufferingCalculator::CalculateBalance(const DailyBalances& daily,
                                              const std::vector<Account>& accounts,
                                              const QDate& as_of, bool exclude_credit_cards,
                                              bool convert, const QString& currency,
                                              const IRateSource* rates, QStringList* unconverted) {
  const auto counts = CountedAccounts(accounts, exclude_credit_cards);
  const DailyBalances::OrderedBalances balances = daily.InOrderMet(as_of);
  std::vector<const MixedAmount::Map*> in_order;
  for (const auto& [account, amounts] : balances) {
    if (counts(account)) in_order.push_back(&amounts);
  }
  return ValueOf(in_order, as_of, convert, currency, rates, unconverted);
}

std::optional<BufferingResult> BufferingCalculator::Calculate(
    const RecordList& records, const std::vector<Account>& accounts, const QDate& as_of,
    int lookback_months, bool exclude_credit_cards, bool convert, const QString& currency,
    const IRateSource* rates) {
  BufferingResult result;
  const Decimal balance = CalculateBalance(records, accounts, as_of, exclude_credit_cards, convert,
                                           currency, rates, &result.Unconverted);
  return WithOutflow(std::move(result), balance, records, as_of, lookback_months, convert, currency,
                     rates);
}

std::optional<BufferingResult> BufferingCalculator::Calculate(
    const RecordList& records, const DailyBalances& daily, const std::vector<Account>& accounts,
    const QDate& as_of, int lookback_months, bool exclude_credit_cards, bool convert,
    const QString& currency, const IRateSource* rates) {
  BufferingResult result;
  const Decimal balance = CalculateBalance(daily, accounts, as_of, exclude_credit_cards, convert,
                                           currency, rates, &result.Unconverted);
  return WithOutflow(std::move(result), balance, records, as_of, lookback_months, convert, currency,
                     rates);
}

std::optional<BufferingResult> BufferingCalculator::WithOutflow(
    BufferingResult result, const Decimal& balance, const RecordList& records, const QDate& as_of,
    int lookback_months, bool convert, const QString& currency, const IRateSource* rates) {
  const std::optional<QDate> window_start =
      lookback_months > 0 ? std::optional<QDate>(as_of.addMonths(-lookback_months)) : std::nullopt;
  QSet<QDate> days;
  QDate last_day;
  Decimal outflow;
  for (const Record& record : records) {
    if (record.Date > as_of || (window_start && record.Date < *window_start)) continue;
    // Records come mostly in date order: a day is looked up once per run of its records.
    if (record.Date != last_day || days.isEmpty()) days.insert(record.Date);
    last_day = record.Date;
    for (const Posting& posting : *record.Postings) {
      if (!IsRealExpense(posting)) continue;
      if (convert) {
        const ConversionResult value =
            FlowValuation::CalculateValue(record, posting, currency, rates);
        outflow += value.Value.Amount;
        for (const QString& commodity : value.Unpriced) AddOnce(&result.Unconverted, commodity);
      } else if (CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, currency)) {
        outflow += posting.Amount->Amount;
      } else {
        AddOnce(&result.Unconverted, posting.Amount->Commodity.Symbol);
      }
    }
  }
  if (days.size() <= 14 || outflow <= Decimal()) return std::nullopt;

  const auto [earliest, latest] = std::minmax_element(days.begin(), days.end());
  qint64 total_days = earliest->daysTo(*latest) + 1;
  if (window_start) total_days = std::min(total_days, window_start->daysTo(as_of));
  total_days = std::max<qint64>(total_days, 1);

  const Decimal average = outflow / Decimal(total_days);
  const Decimal quotient = balance / average;
  int buffered = 0;
  if (quotient >= Decimal(kMaxDays)) {
    buffered = kMaxDays;
  } else if (quotient > Decimal()) {
    buffered = static_cast<int>(quotient.Truncate().ToInt64());
  }

  result.DaysOfBuffering = buffered;
  result.TotalOutflow = outflow;
  result.TotalDays = static_cast<int>(total_days);
  result.AverageDailyOutflow = average;
  result.DateOfBuffering = as_of.addDays(buffered);
  return result;
}

}  // namespace quintavel
