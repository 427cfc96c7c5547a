/*
 * Keeps a chosen date, an optional minimum, a displayed month and a keyboard day, and builds the
 * calendar's cells from them. Text enters through `Parse`, while paging and keyboard moves end in
 * `SetDisplayedMonth` and `SetCursor`, which hold both to the minimum. Typed text goes straight to
 * `SetDateText`, which does not check the minimum; `choose` does so first.
 */
#include "Ui/Controls/DatePickerController.h"

#include <QLocale>
#include <QVariantMap>

namespace quintavel {

namespace {

QDate FirstOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }

}  // namespace

DatePickerController::DatePickerController(QObject* parent)
    : QObject(parent),
      displayed_(FirstOfMonth(QDate::currentDate())),
      cursor_(QDate::currentDate()) {}

QDate DatePickerController::Parse(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.size() != 10) return {};
  return QDate::fromString(trimmed, QLatin1String(kFormat));
}

void DatePickerController::SetDateText(const QString& text) {
  const QDate date = text.trimmed().isEmpty() ? QDate() : Parse(text);
  // Only blank text may clear the date; unreadable text leaves the old one in place.
  if (!date.isValid() && !text.trimmed().isEmpty()) return;
  if (date == date_) return;
  date_ = date;
  emit dateTextChanged();
  emit daysChanged();
}

QString DatePickerController::MinimumDateText() const {
  return minimum_.isValid() ? minimum_.toString(QLatin1String(kFormat)) : QString();
}

// Text that does not parse removes the limit. With 2024-03 displayed, a minimum of 2024-05-20
// moves the calendar to 2024-05.
void DatePickerController::SetMinimumDateText(const QString& text) {
  const QDate minimum = Parse(text);
  if (minimum == minimum_) return;
  minimum_ = minimum;
  emit minimumDateTextChanged();
  if (minimum_.isValid() && displayed_ < FirstOfMonth(minimum_)) {
    SetDisplayedMonth(FirstOfMonth(minimum_));
  } else {
    // The month stays, but whether paging back is possible and which days are selectable depend on
    // the minimum, so both are announced here.
    emit displayedMonthChanged();
    emit daysChanged();
  }
}

QString DatePickerController::MonthTitle() const {
  return QLocale(QLocale::English).standaloneMonthName(displayed_.month()) + u' ' +
         QString::number(displayed_.year());
}

bool DatePickerController::CanShowPreviousMonth() const {
  if (displayed_ <= QDate(1, 1, 1)) return false;
  return !minimum_.isValid() || displayed_ > FirstOfMonth(minimum_);
}

bool DatePickerController::CanShowNextMonth() const { return displayed_ < QDate(9999, 12, 1); }

QVariantList DatePickerController::Days() const {
  QVariantList days;
  // Monday is day 1: for May 2024, whose first is a Wednesday (3), the grid starts 2 days earlier,
  // on 29 April. At most 6 leading days plus 31 fit within the 42 cells.
  const QDate start = displayed_.addDays(-(displayed_.dayOfWeek() - 1));
  for (int i = 0; i < 42; ++i) {
    const QDate day = start.addDays(i);
    QVariantMap cell;
    cell.insert(QStringLiteral("text"), day.toString(QLatin1String(kFormat)));
    cell.insert(QStringLiteral("day"), day.day());
    cell.insert(QStringLiteral("inMonth"), day.month() == displayed_.month());
    cell.insert(QStringLiteral("selectable"), !minimum_.isValid() || day >= minimum_);
    cell.insert(QStringLiteral("selected"), day == date_);
    cell.insert(QStringLiteral("cursor"), day == cursor_);
    days.append(cell);
  }
  return days;
}

QStringList DatePickerController::WeekdayNames() {
  return {QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"), QStringLiteral("Th"),
          QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};
}

bool DatePickerController::isAcceptable(const QString& text) const {
  return text.trimmed().isEmpty() || Parse(text).isValid();
}

// `first` must be the first day of a month, since it is compared directly with `displayed_`.
void DatePickerController::SetDisplayedMonth(QDate first) {
  if (minimum_.isValid() && first < FirstOfMonth(minimum_)) first = FirstOfMonth(minimum_);
  if (first == displayed_) return;
  displayed_ = first;
  emit displayedMonthChanged();
  emit daysChanged();
}

void DatePickerController::showSelectedMonth() {
  const QDate day = date_.isValid() ? date_ : QDate::currentDate();
  SetDisplayedMonth(FirstOfMonth(day));
  SetCursor(day);
}

void DatePickerController::SetCursor(QDate day) {
  if (!day.isValid()) return;
  if (minimum_.isValid() && day < minimum_) day = minimum_;
  // The month is tested too because paging moves `displayed_` but not `cursor_`; setting the same
  // day must still bring its month back.
  if (day == cursor_ && FirstOfMonth(day) == displayed_) return;
  // Set before the month changes, so that handlers of its signals already read the new day.
  cursor_ = day;
  if (FirstOfMonth(day) != displayed_) {
    SetDisplayedMonth(FirstOfMonth(day));
  }
  emit daysChanged();
}

void DatePickerController::moveCursor(int days) { SetCursor(cursor_.addDays(days)); }

// `addMonths` shortens the day to fit: 31 January 2024 plus one month is 29 February.
void DatePickerController::moveCursorMonths(int months) { SetCursor(cursor_.addMonths(months)); }

bool DatePickerController::chooseCursor() { return choose(CursorText()); }

void DatePickerController::showPreviousMonth() {
  if (CanShowPreviousMonth()) SetDisplayedMonth(displayed_.addMonths(-1));
}

void DatePickerController::showNextMonth() {
  if (CanShowNextMonth()) SetDisplayedMonth(displayed_.addMonths(1));
}

bool DatePickerController::choose(const QString& text) {
  const QDate date = Parse(text);
  // Blank text fails here as an invalid date, so `choose` cannot clear the date. Choosing the date
  // already set still answers true, though no signal follows.
  if (!date.isValid() || (minimum_.isValid() && date < minimum_)) return false;
  SetDateText(text);
  return true;
}

}  // namespace quintavel
