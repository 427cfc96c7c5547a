/*
 * Backs a dialog that turns typed text into a positive rate and a date, and ends with either a
 * price or none. The setters keep the raw text beside the parsed date and re-announce `CanConfirm`
 * when its inputs change. `Confirm` parses the rate again, then either completes at once or hands
 * the price to `SaveAsync`, which completes only after a successful save. While a save runs,
 * `saving_` blocks both a second confirm and a cancel.
 */
#include "Ui/ViewModels/Modals/AddPriceViewModel.h"

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// The suggestions that begin with `text`, ignoring letter case, in their own order.
QCoro::Task<QVariantList> StartingWith(QStringList items, QString text) {
  // Both arguments are taken by value, so the coroutine owns them. An empty `text` matches every
  // item, which lists all suggestions.
  QVariantList rows;
  for (const QString& item : items) {
    if (item.startsWith(text, Qt::CaseInsensitive)) rows.append(item);
  }
  co_return rows;
}

// Accepts ASCII digits only; `QChar::isDigit` would also let through digits of other scripts.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

AddPriceViewModel::AddPriceViewModel(SharedTextList suggested, QString reporting, PriceSaver saver,
                                     QObject* parent)
    : ModalViewModelOf<Option<Price>>(parent),
      suggestions_(suggested ? *suggested : QStringList()),
      reporting_(std::move(reporting)),
      saver_(std::move(saver)) {
  if (!suggestions_.isEmpty()) commodity_ = suggestions_.front();
  const QDate today = QDate::currentDate();
  date_ = today;
  date_text_ = today.toString(kDateFormat);
  // The lambda holds its own copy of the list, so a lookup never reaches back into this object.
  populator_ = new AutoCompletePopulator(
      [items = suggestions_](QString text, CancellationToken) {
        return StartingWith(items, std::move(text));
      },
      this);
}

void AddPriceViewModel::SetCommodity(QString commodity) {
  SetProperty(commodity_, std::move(commodity), QStringLiteral("Commodity"),
              {QStringLiteral("CanConfirm")});
}

void AddPriceViewModel::SetRate(QString rate) {
  SetProperty(rate_, std::move(rate), QStringLiteral("Rate"), {QStringLiteral("CanConfirm")});
}

void AddPriceViewModel::SetDate(std::optional<QDate> date) {
  // An invalid `QDate` counts as none, so `date_` never holds one.
  if (date && !date->isValid()) date.reset();
  date_ = date;
  SetProperty(date_text_, date ? date->toString(kDateFormat) : QString(),
              QStringLiteral("DateText"));
  // A date set from code is valid by definition, which also clears the mark left by earlier
  // mistyped text.
  if (SetProperty(date_valid_, true, QStringLiteral("IsDateValid"))) {
    OnPropertyChanged(QStringLiteral("CanConfirm"));
  }
}

void AddPriceViewModel::SetDateText(QString text) {
  if (!SetProperty(date_text_, text, QStringLiteral("DateText"))) return;
  const QString trimmed = text.trimmed();
  bool valid = true;
  if (trimmed.isEmpty()) {
    date_.reset();
  } else {
    const QDate parsed = QDate::fromString(trimmed, kDateFormat);
    if (parsed.isValid()) {
      date_ = parsed;
    } else {
      valid = false;
    }
  }
  if (SetProperty(date_valid_, valid, QStringLiteral("IsDateValid"))) {
    OnPropertyChanged(QStringLiteral("CanConfirm"));
  }
}

bool AddPriceViewModel::CanConfirm() const {
  const QString code = commodity_.trimmed();
  if (code.isEmpty()) return false;
  // A price of the reporting currency in itself is refused, also when the two codes differ but
  // count as equivalent.
  if (CurrencyEquivalence::AreSame(code, reporting_)) return false;
  return date_valid_ && ParseRate(rate_).has_value();
}

Command* AddPriceViewModel::ConfirmCommand() {
  return EnsureCommand(confirm_command_, [this] { Confirm(); });
}

Command* AddPriceViewModel::DismissCommand() {
  return EnsureCommand(
      dismiss_command_, [this] { Dismiss(); }, [this] { return !saving_; });
}

void AddPriceViewModel::Confirm() {
  const std::optional<Decimal> rate = ParseRate(rate_);
  if (!rate || saving_ || IsCompleted()) return;
  // An empty date becomes the day of confirming, which can be later than the day the dialog was
  // opened.
  Price price{date_.value_or(QDate::currentDate()), commodity_.trimmed(), reporting_, *rate};
  if (!saver_) {
    Complete(Option<Price>::Some(std::move(price)));
    return;
  }
  StartAsync(SaveAsync(std::move(price)));
}

QCoro::Task<> AddPriceViewModel::SaveAsync(Price price) {
  SetErrorMessage({});
  SetSaving(true);
  Result<int> saved = 0;
  try {
    // The local copy keeps the callable in the coroutine's frame for the length of the wait.
    PriceSaver saver = saver_;
    saved = co_await WhileAlive(saver(price));
  } catch (const OperationCancelled&) {
    // Cancellation is not shown as a failed save: it leaves here, before the dialog's state is
    // touched again.
    throw;
  } catch (...) {
    saved = Error::FromException(std::current_exception());
  }
  SetSaving(false);
  if (!saved.IsOk()) {
    SetErrorMessage(QStringLiteral("The price could not be saved: ") + saved.Error().Message);
    co_return;
  }
  saved_count_ = saved.Value();
  Complete(Option<Price>::Some(std::move(price)));
}

void AddPriceViewModel::SetSaving(bool saving) {
  SetProperty(saving_, saving, QStringLiteral("IsSaving"));
  // The command exists only once `DismissCommand` has been asked for. Its condition reads
  // `saving_`, so it must be told after the change.
  if (dismiss_command_) dismiss_command_->NotifyCanExecuteChanged();
}

void AddPriceViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

// Strips one sign, drops the commas and normalises the point before parsing: "1,234.5+" becomes
// "1234.5". A second sign, as in "+5-", reaches the loop and is rejected.
std::optional<Decimal> AddPriceViewModel::ParseRate(QStringView text) {
  QStringView body = text.trimmed();
  if (body.isEmpty()) return std::nullopt;
  QChar sign;
  const QChar first = body.front();
  const QChar last = body.back();
  if (first == QLatin1Char('+') || first == QLatin1Char('-')) {
    sign = first;
    body = body.mid(1);
  } else if (last == QLatin1Char('+') || last == QLatin1Char('-')) {
    sign = last;
    body = body.chopped(1);
  }
  // The digits without group separators, which stand only between digits of the whole part.
  QString plain;
  bool seen_point = false;
  bool seen_digit = false;
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (IsDigit(c)) {
      seen_digit = true;
      plain.append(c);
    } else if (c == QLatin1Char(',') && !seen_point && seen_digit) {
      continue;
    } else if (c == QLatin1Char('.') && !seen_point) {
      seen_point = true;
      plain.append(c);
    } else {
      return std::nullopt;
    }
  }
  if (!seen_digit) return std::nullopt;
  // Fills out a bare point at either end: ".5" becomes "0.5" and "5." becomes "5".
  if (plain.startsWith(QLatin1Char('.'))) plain.prepend(QLatin1Char('0'));
  if (plain.endsWith(QLatin1Char('.'))) plain.chop(1);
  std::optional<Decimal> value = Decimal::TryParse(plain);
  if (!value) return std::nullopt;
  if (sign == QLatin1Char('-')) return std::nullopt;
  // Zero is refused too, so "0.00" gives none although it parses.
  if (!(*value > Decimal::Zero)) return std::nullopt;
  return value;
}

}  // namespace quintavel
