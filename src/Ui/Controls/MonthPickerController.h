#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Domain/ValueObjects/YearMonth.h"

namespace quintavel {

// The state behind MonthPicker.qml: the selected month, and the year its flyout shows. The
// displayed year is set from the selected month at each opening of the flyout; stepping years
// changes only it; choosing a month selects that month of the displayed year.
class MonthPickerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // A YearMonth.
  Q_PROPERTY(QVariant selectedMonth READ SelectedMonthValue WRITE SetSelectedMonthValue NOTIFY
                 selectedMonthChanged FINAL)
  Q_PROPERTY(QString displayText READ DisplayText NOTIFY selectedMonthChanged FINAL)
  Q_PROPERTY(int displayedYear READ DisplayedYear NOTIFY displayedYearChanged FINAL)
  Q_PROPERTY(QString yearText READ YearText NOTIFY displayedYearChanged FINAL)
  // The month (1 to 12) of the flyout's button that carries the accent, 0 for none.
  Q_PROPERTY(int highlightedMonth READ HighlightedMonth NOTIFY highlightedMonthChanged FINAL)
  Q_PROPERTY(bool canShowPreviousYear READ CanShowPreviousYear NOTIFY displayedYearChanged FINAL)
  Q_PROPERTY(bool canShowNextYear READ CanShowNextYear NOTIFY displayedYearChanged FINAL)
  Q_PROPERTY(QStringList monthNames READ MonthNames CONSTANT FINAL)

 public:
  // Dates cover the years 1 to 9999, so the year buttons stop there.
  static constexpr int kFirstYear = 1;
  static constexpr int kLastYear = 9999;

  explicit MonthPickerController(QObject* parent = nullptr);

  // The current month when the control type was first used in the process.
  static YearMonth DefaultMonth();
  static const QStringList& MonthNames();

  YearMonth SelectedMonth() const { return selected_month_; }
  void SetSelectedMonth(const YearMonth& month);
  QVariant SelectedMonthValue() const { return QVariant::fromValue(selected_month_); }
  // Anything but a YearMonth within the years 1 to 9999 is ignored.
  void SetSelectedMonthValue(const QVariant& value);

  // The selected month as YearMonth writes it ("2025-03").
  QString DisplayText() const { return selected_month_.ToString(); }
  int DisplayedYear() const { return displayed_year_; }
  QString YearText() const { return QString::number(displayed_year_); }
  int HighlightedMonth() const { return highlighted_month_; }
  bool CanShowPreviousYear() const { return displayed_year_ > kFirstYear; }
  bool CanShowNextYear() const { return displayed_year_ < kLastYear; }

  // The flyout opened: show the selected month's year, with its month highlighted.
  Q_INVOKABLE void OnFlyoutOpened();
  Q_INVOKABLE void OnPrevYear();
  Q_INVOKABLE void OnNextYear();
  // A month button was clicked; `tag` is its month number. Selects that month of the displayed
  // year and answers true (the flyout closes); anything but a month number answers false.
  Q_INVOKABLE bool OnMonthClick(const QVariant& tag);

 signals:
  void selectedMonthChanged();
  void displayedYearChanged();
  void highlightedMonthChanged();

 private:
  void SetDisplayedYear(int year);
  void UpdateMonthHighlight();

  YearMonth selected_month_;
  int displayed_year_;
  int highlighted_month_ = 0;
};

}  // namespace quintavel
