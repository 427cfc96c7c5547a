#include "Ui/Controls/MonthPickerController.h"

#include <cmath>

namespace quintavel {

MonthPickerController::MonthPickerController(QObject* parent)
    : QObject(parent), selected_month_(DefaultMonth()), displayed_year_(selected_month_.Year) {}

YearMonth MonthPickerController::DefaultMonth() {
  static const YearMonth first_use = YearMonth::Current();
  return first_use;
}

const QStringList& MonthPickerController::MonthNames() {
  static const QStringList names = {
      QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
      QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
      QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
  };
  return names;
}

void MonthPickerController::SetSelectedMonth(const YearMonth& month) {
  if (month == selected_month_) return;
  selected_month_ = month;
  emit selectedMonthChanged();
  UpdateMonthHighlight();
}

void MonthPickerController::SetSelectedMonthValue(const QVariant& value) {
  if (value.metaType() != QMetaType::fromType<YearMonth>()) return;
  const YearMonth month = value.value<YearMonth>();
  if (month.Month < 1 || month.Month > 12 || month.Year < kFirstYear || month.Year > kLastYear) {
    return;
  }
  SetSelectedMonth(month);
}

void MonthPickerController::OnFlyoutOpened() {
  SetDisplayedYear(selected_month_.Year);
  UpdateMonthHighlight();
}

void MonthPickerController::OnPrevYear() {
  if (!CanShowPreviousYear()) return;
  SetDisplayedYear(displayed_year_ - 1);
  UpdateMonthHighlight();
}

void MonthPickerController::OnNextYear() {
  if (!CanShowNextYear()) return;
  SetDisplayedYear(displayed_year_ + 1);
  UpdateMonthHighlight();
}

bool MonthPickerController::OnMonthClick(const QVariant& tag) {
  bool ok = false;
  const double number = tag.toDouble(&ok);
  const bool numeric = tag.metaType().id() == QMetaType::Int ||
                       tag.metaType().id() == QMetaType::Double ||
                       tag.metaType().id() == QMetaType::LongLong;
  if (!numeric || !ok || number != std::floor(number) || number < 1 || number > 12) return false;
  SetSelectedMonth(YearMonth{displayed_year_, static_cast<int>(number)});
  return true;
}

void MonthPickerController::SetDisplayedYear(int year) {
  if (year == displayed_year_) return;
  displayed_year_ = year;
  emit displayedYearChanged();
}

void MonthPickerController::UpdateMonthHighlight() {
  const int month = displayed_year_ == selected_month_.Year ? selected_month_.Month : 0;
  if (month == highlighted_month_) return;
  highlighted_month_ = month;
  emit highlightedMonthChanged();
}

}  // namespace quintavel
