/*
 * Answers a register row's questions about one record by walking its postings, keeping no state
 * between calls. Postings are classed by the type inferred from their account, and most of the
 * walks pass over virtual ones. SplitLines builds on LineRate, which in turn falls back on
 * CostRate; the other methods stand alone and can be called in any order. The record's Postings
 * pointer is dereferenced without a check, so it must be set.
 */
#include "Application/Services/RecordRowRules.h"

#include <algorithm>

#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

// Gives a rate only when the cost is stated in `currency`, so that LineRate can choose its own
// fallback. Abs keeps the rate positive whatever the signs of cost and quantity.
std::optional<Decimal> CostRate(const Posting& posting, const QString& currency) {
  if (!posting.Cost() ||
      !CurrencyEquivalence::AreSame(posting.Cost()->Amount.Commodity.Symbol, currency)) {
    return std::nullopt;
  }
  if (!posting.Cost()->IsTotal) return posting.Cost()->Amount.Amount.Abs();
  // A total cost has to be spread over the quantity, and a missing or zero quantity would leave
  // nothing to divide by.
  if (!posting.Amount || posting.Amount->Amount.IsZero()) return std::nullopt;
  // A total cost of 110 on a posting of -100 gives 110 / 100 = 1.1.
  return posting.Cost()->Amount.Amount.Abs() / posting.Amount->Amount.Abs();
}

}  // namespace

bool RecordRowRules::IsSplitRecord(const Record& record) {
  int others = 0;
  int holdings = 0;
  bool any_asset = false;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    if (posting.IsAssetOrLiability()) {
      any_asset = true;
    } else {
      ++others;
    }
    if (posting.IsHolding()) ++holdings;
  }
  if (any_asset) return others > 1;
  // With no asset or liability, two other postings of which one is a holding count 2 - 1 = 1, not
  // a split; if both are holdings nothing is deducted and 2 > 1 makes it one.
  return others - (holdings == 1 ? 1 : 0) > 1;
}

bool RecordRowRules::IsAllocation(std::span<const Posting> postings) {
  return std::any_of(postings.begin(), postings.end(), [](const Posting& p) {
    return !p.IsVirtual() && IsCategoryType(p.Account.InferType());
  });
}

int RecordRowRules::PickCategoryPosting(std::span<const Posting> postings, const Posting* primary) {
  if (primary && primary->Account.InferType() == AccountType::Tracking()) return -1;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    const AccountType type = postings[i].Account.InferType();
    if (!postings[i].IsVirtual() && (IsCategoryType(type) || type == AccountType::Equity())) {
      // The index counts virtual postings too, so it is valid only against the same span.
      return static_cast<int>(i);
    }
  }
  return -1;
}

Decimal RecordRowRules::HeadlineAmount(const Record& record, const Posting* primary, bool balance,
                                       const QString& currency) {
  // The posting's own amount is returned as it stands, without rounding.
  if (primary && primary->Amount) return primary->Amount->Amount;
  Decimal sum;
  if (balance) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      // Amounts in other currencies are left out, not converted; if none match, the result is
      // zero.
      if (CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, currency)) {
        sum += posting.Amount->Amount;
      }
    }
    return sum.Round(2, MidpointRounding::AwayFromZero);
  }
  for (const Posting& posting : *record.Postings) {
    if (&posting == primary || (primary && posting == *primary)) continue;
    if (posting.IsVirtual() || !posting.Amount) continue;
    const Decimal rate =
        record.GetInlinePrice(posting.Amount->Commodity.Symbol, currency).value_or(Decimal::One);
    sum += posting.Amount->Amount * rate;
  }
  // The row takes what balances the others: postings of 30 and 12.50 at rate one give -42.50.
  return (-sum).Round(2, MidpointRounding::AwayFromZero);
}

Decimal RecordRowRules::LineRate(const Record& record, const Posting& posting,
                                 const QString& line_currency, const QString& currency) {
  if (CurrencyEquivalence::AreSame(line_currency, currency)) return Decimal::One;
  if (std::optional<Decimal> inline_rate = record.GetInlinePrice(line_currency, currency)) {
    return *inline_rate;
  }
  return CostRate(posting, currency).value_or(Decimal::One);
}

QString RecordRowRules::Payee(const Record& record, const Posting* primary,
                              const QString& account_name,
                              const std::function<bool(const QString&)>& is_credit_card) {
  // The direction is read from the sign of the primary amount, so without one the record's own
  // payee is kept.
  if (!record.IsTransfer() || !primary || !primary->Amount) return record.Payee;
  for (const Posting& posting : *record.Postings) {
    if (!posting.IsAssetOrLiability()) continue;
    const QString other = posting.Account.DisplayName();
    if (other == account_name) continue;
    // Calling an empty std::function throws, hence the test before either call.
    const bool card = is_credit_card && (is_credit_card(account_name) || is_credit_card(other));
    return (card ? QStringLiteral("Payment") : QStringLiteral("Transfer")) +
           (primary->Amount->Amount.Sign() < 0 ? QStringLiteral(" To: ")
                                               : QStringLiteral(" From: ")) +
           other;
  }
  return record.Payee;
}

std::optional<QString> RecordRowRules::CounterpartAccount(const Record& record,
                                                          const QString& account_name) {
  // Every posting is considered here, virtual and category ones included.
  for (const Posting& posting : *record.Postings) {
    QString name = posting.Account.DisplayName();
    if (name != account_name) return name;
  }
  return std::nullopt;
}

QStringList RecordRowRules::TransferAccounts(const Record& record) {
  QStringList names;
  for (const Posting& posting : *record.Postings) {
    if (!posting.IsAssetOrLiability()) continue;
    const QString name = posting.Account.DisplayName();
    // A list rather than a set, so that the order of first appearance survives.
    if (!names.contains(name)) names.append(name);
  }
  return names;
}

QStringList RecordRowRules::CategoryNames(const Record& record) {
  QStringList names;
  for (const Posting& posting : *record.Postings) {
    const AccountType type = posting.Account.InferType();
    if (posting.IsVirtual() || (type != AccountType::Income() && type != AccountType::Expense())) {
      continue;
    }
    const QString name = posting.Account.DisplayName();
    if (!names.contains(name)) names.append(name);
  }
  return names;
}

bool RecordRowRules::IsLinked(const Record& record) {
  // A tag that is present but empty does not count as a link.
  return std::any_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& p) { return p.ImportTag() && !p.ImportTag()->isEmpty(); });
}

std::vector<RecordRowRules::SplitLine> RecordRowRules::SplitLines(const Record& record,
                                                                  bool balance,
                                                                  const QString& currency) {
  const PostingSpan& postings = *record.Postings;
  std::vector<SplitLine> lines;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    const Posting& posting = postings[i];
    if (posting.IsVirtual()) continue;
    // Only asset and liability postings are dropped, so any other real posting still gives a line,
    // not just income and expense.
    if (!balance && posting.IsAssetOrLiability()) continue;
    SplitLine line;
    // Skipped postings make a line's place differ from its posting's, so the record position is
    // stored to lead back to it.
    line.Posting = static_cast<int>(i);
    line.AccountName = posting.Account.DisplayName();
    line.Memo = posting.Comment().value_or(QString());
    if (posting.Amount) {
      line.HasAmount = true;
      line.Currency = posting.Amount->Commodity.Symbol;
      // Filled in before LineRate is called, so an amount without a symbol is compared as the
      // row's own currency.
      if (line.Currency.isEmpty()) line.Currency = currency;
      line.Rate = LineRate(record, posting, line.Currency, currency);
      const AccountType type = posting.Account.InferType();
      const bool category = type == AccountType::Income() || type == AccountType::Expense();
      // A category posting of 25 is shown as -25 and one of -100 as 100; other postings keep their
      // sign. The amount stays in the line's currency, with Rate held beside it and not applied.
      line.Amount = category ? -posting.Amount->Amount : posting.Amount->Amount;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace quintavel
