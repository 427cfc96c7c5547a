#include "Ui/ViewModels/SplitLineViewModel.h"

#include <algorithm>
#include <utility>

#include "Application/Services/RecordRowEdit.h"
#include "Common/Exceptions.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/DecimalComma.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/SignedAmountText.h"

namespace quintavel {

namespace {

// The generic currency sign that number input may carry.
constexpr char16_t kCurrencySign = u'\u00A4';
// Beyond this many places an exponent only gives zero or a number out of range.
constexpr int kMaxExponent = 100;

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QStringView StripCurrencySign(QStringView text) {
  if (text.startsWith(kCurrencySign)) return text.mid(1).trimmed();
  if (text.endsWith(kCurrencySign)) return text.chopped(1).trimmed();
  return text;
}

// Digits with "," groups in the integer part and at most one ".", then an optional exponent, as
// invariant decimal text with the exponent applied by moving the point.
std::optional<QString> NumberText(QStringView text) {
  QStringView mantissa = text;
  int exponent = 0;
  const qsizetype e = std::max(text.indexOf(u'e'), text.indexOf(u'E'));
  if (e >= 0) {
    mantissa = text.first(e);
    QStringView power = text.mid(e + 1);
    bool negative_power = false;
    if (power.startsWith(u'+') || power.startsWith(u'-')) {
      negative_power = power.front() == u'-';
      power = power.mid(1);
    }
    if (power.isEmpty()) return std::nullopt;
    long long value = 0;
    for (const QChar c : power) {
      if (!IsAsciiDigit(c)) return std::nullopt;
      value = std::min<long long>(value * 10 + (c.unicode() - u'0'), 10 * kMaxExponent);
    }
    exponent = static_cast<int>(negative_power ? -value : value);
  }

  const bool comma_is_point = IsLoneDecimalComma(mantissa);
  QString integer;
  QString fraction;
  bool seen_point = false;
  for (const QChar c : mantissa) {
    if (IsAsciiDigit(c)) {
      (seen_point ? fraction : integer) += c;
    } else if (c == u',' && comma_is_point) {
      seen_point = true;
    } else if (c == u',' && !seen_point && !integer.isEmpty()) {
      continue;
    } else if (c == u'.' && !seen_point) {
      seen_point = true;
    } else {
      return std::nullopt;
    }
  }
  if (integer.isEmpty() && fraction.isEmpty()) return std::nullopt;
  if (integer.isEmpty()) integer = QStringLiteral("0");
  if (exponent == 0) return fraction.isEmpty() ? integer : integer + u'.' + fraction;

  QString digits = integer + fraction;
  bool all_zero = true;
  for (const QChar c : digits) all_zero = all_zero && c == u'0';
  if (all_zero) return QStringLiteral("0");
  if (exponent > kMaxExponent) return std::nullopt;
  if (exponent < -kMaxExponent) return QStringLiteral("0");
  const qsizetype point = integer.size() + exponent;
  if (point <= 0) return QStringLiteral("0.") + QString(-point, u'0') + digits;
  if (point >= digits.size()) return digits + QString(point - digits.size(), u'0');
  return digits.first(point) + u'.' + digits.mid(point);
}

}  // namespace

SplitLineViewModel::SplitLineViewModel(RemoveCallback remove, NamesProvider available_accounts,
                                       CanRemoveTest can_remove, NamesProvider available_currencies,
                                       QObject* parent)
    : ViewModelBase(parent),
      remove_(std::move(remove)),
      available_accounts_(std::move(available_accounts)),
      can_remove_(std::move(can_remove)),
      available_currencies_(std::move(available_currencies)),
      currency_(DefaultCurrency()),
      row_currency_(currency_) {}

QString SplitLineViewModel::DefaultCurrency() {
  const auto formatter = CurrencyFormatConverter::Formatter();
  if (formatter) {
    QString symbol = formatter->Config().Symbol;
    if (!symbol.isEmpty()) return symbol;
  }
  return QStringLiteral("$");
}

std::optional<Decimal> SplitLineViewModel::ParseAmountText(QStringView text) {
  text = StripCurrencySign(text.trimmed());
  bool negative = false;
  if (text.startsWith(u'(')) {
    if (!text.endsWith(u')') || text.size() < 2) return std::nullopt;
    negative = true;
    text = StripCurrencySign(text.mid(1).chopped(1).trimmed());
  } else if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.front() == u'-';
    text = StripCurrencySign(text.mid(1).trimmed());
  } else if (text.endsWith(u'-') || text.endsWith(u'+')) {
    negative = text.back() == u'-';
    text = StripCurrencySign(text.chopped(1).trimmed());
  }
  const std::optional<QString> number = NumberText(text);
  if (!number) return std::nullopt;
  const std::optional<Decimal> value = Decimal::TryParse(*number);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

void SplitLineViewModel::SetAccountName(const QString& name) {
  SetProperty(account_name_, name, QStringLiteral("AccountName"));
}

void SplitLineViewModel::SetMemo(const QString& memo) {
  SetProperty(memo_, memo, QStringLiteral("Memo"));
}

void SplitLineViewModel::SetAmount(Decimal amount) {
  if (amount_ == amount) return;
  OnPropertyChanging(QStringLiteral("Amount"));
  amount_ = amount;
  OnPropertyChanged(QStringLiteral("AmountDisplay"));
  OnPropertyChanged(QStringLiteral("AmountText"));
  OnPropertyChanged(QStringLiteral("DeclaredContribution"));
  OnPropertyChanged(QStringLiteral("Amount"));
}

void SplitLineViewModel::SetCurrency(const QString& currency) {
  if (currency_ == currency) return;
  OnPropertyChanging(QStringLiteral("Currency"));
  OnPropertyChanging(QStringLiteral("AmountDisplay"));
  OnPropertyChanging(QStringLiteral("DeclaredContribution"));
  currency_ = currency;
  OnPropertyChanged(QStringLiteral("Currency"));
  OnPropertyChanged(QStringLiteral("AmountDisplay"));
  OnPropertyChanged(QStringLiteral("DeclaredContribution"));
}

QString SplitLineViewModel::AmountText() const {
  return amount_.IsZero() ? QString() : amount_.ToString();
}

void SplitLineViewModel::SetAmountText(const QString& text) {
  if (text.trimmed().isEmpty()) {
    SetAmount(Decimal::Zero);
    return;
  }
  const std::optional<Decimal> amount = ParseAmountText(text);
  if (!amount) return;
  // An amount whose value in the row's currency cannot be held is refused like one that
  // cannot be read: the row could not add it up.
  try {
    (void)(*amount * conversion_rate_);
  } catch (const OverflowError&) {
    return;
  }
  SetAmount(*amount);
}

QString SplitLineViewModel::AmountDisplay() const {
  if (IsForeignCommodity()) {
    return (amount_.Sign() >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
           FormatN2(amount_.Abs()) + u' ' + currency_;
  }
  return FormatSignedAmount(amount_, currency_);
}

bool SplitLineViewModel::IsForeignCommodity() const {
  return !currency_.isEmpty() && !CurrencyEquivalence::AreSame(currency_, row_currency_);
}

Decimal SplitLineViewModel::DeclaredContribution() const {
  try {
    return amount_ * conversion_rate_;
  } catch (const OverflowError&) {
    // Only a rate set after the amount can get here; the sum saturates rather than throw
    // inside a change notification.
    return (amount_.Sign() < 0) != (conversion_rate_.Sign() < 0) ? Decimal::MinValue
                                                                 : Decimal::MaxValue;
  }
}

QStringList SplitLineViewModel::AvailableCurrencies() const {
  return available_currencies_ ? available_currencies_() : QStringList();
}

Command* SplitLineViewModel::RemoveCommand() {
  return EnsureCommand(
      remove_command_, [this] { remove_(this); }, [this] { return CanRemove(); });
}

void SplitLineViewModel::NotifyCanRemoveChanged() {
  RemoveCommand()->NotifyCanExecuteChanged();
  OnPropertyChanged(QStringLiteral("IsRemovable"));
}

AccountPath SplitLineViewModel::BuildCategoryPath(const QString& name, const QString& root_hint) {
  return RecordRowEditor::CategoryAccount(name, root_hint);
}

Posting SplitLineViewModel::ToPosting(SplitMode mode, const QString& root_hint,
                                      const AccountResolver& resolve_account) const {
  const SplitLineDraft draft{.AccountName = account_name_,
                             .Memo = memo_,
                             .Amount = amount_,
                             .Currency = currency_,
                             .Source = source_posting_};
  return RecordRowEditor::LinePosting(draft, mode == SplitMode::Balance, root_hint,
                                      resolve_account);
}

}  // namespace quintavel
