#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quintavel {

// The state behind DatePicker.qml: the chosen date as the text "yyyy-MM-dd" (empty for none),
// the month its calendar shows, and the earliest date the calendar offers. The calendar opens on
// the chosen date's month (today's when none), pages a month at a time and never before the
// month of the earliest date; days before the earliest date cannot be picked.
class DatePickerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString dateText READ DateText WRITE SetDateText NOTIFY dateTextChanged FINAL)
  // "yyyy-MM-dd", or empty for no limit.
  Q_PROPERTY(QString minimumDateText READ MinimumDateText WRITE SetMinimumDateText NOTIFY
                 minimumDateTextChanged FINAL)
  Q_PROPERTY(QString monthTitle READ MonthTitle NOTIFY displayedMonthChanged FINAL)
  Q_PROPERTY(bool canShowPreviousMonth READ CanShowPreviousMonth NOTIFY displayedMonthChanged FINAL)
  Q_PROPERTY(bool canShowNextMonth READ CanShowNextMonth NOTIFY displayedMonthChanged FINAL)
  // Six weeks from the Monday on or before the displayed month's first day; each day a map of
  // "text" (yyyy-MM-dd), "day" (its number), "inMonth", "selectable", "selected" and "cursor".
  Q_PROPERTY(QVariantList days READ Days NOTIFY daysChanged FINAL)
  Q_PROPERTY(QStringList weekdayNames READ WeekdayNames CONSTANT FINAL)
  // The day the keyboard is on while the calendar is open ("yyyy-MM-dd"); its cell has "cursor".
  Q_PROPERTY(QString cursorText READ CursorText NOTIFY daysChanged FINAL)

 public:
  static constexpr const char* kFormat = "yyyy-MM-dd";

  explicit DatePickerController(QObject* parent = nullptr);

  QString DateText() const {
    return date_.isValid() ? date_.toString(QLatin1String(kFormat)) : QString();
  }
  // Text that is not a date in the format is ignored; empty text clears the date.
  void SetDateText(const QString& text);
  QString MinimumDateText() const;
  void SetMinimumDateText(const QString& text);
  QDate Date() const { return date_; }
  QDate DisplayedMonth() const { return displayed_; }

  QString MonthTitle() const;
  bool CanShowPreviousMonth() const;
  bool CanShowNextMonth() const;
  QVariantList Days() const;
  static QStringList WeekdayNames();

  // Whether `text` is a date in the format, or empty (no date). A typed date may lie before the
  // earliest date: the limit is the calendar's, and a record of an earlier year keeps its date.
  Q_INVOKABLE bool isAcceptable(const QString& text) const;
  // The calendar opened: it shows the chosen date's month (today's without one).
  Q_INVOKABLE void showSelectedMonth();
  Q_INVOKABLE void showPreviousMonth();
  Q_INVOKABLE void showNextMonth();
  // A day of the calendar was clicked: chosen when the calendar offers it (answers true).
  Q_INVOKABLE bool choose(const QString& text);
  // The keyboard's day moves by days or months (never before the earliest date); the calendar
  // follows it to its month.
  Q_INVOKABLE void moveCursor(int days);
  Q_INVOKABLE void moveCursorMonths(int months);
  // Chooses the keyboard's day (answers as choose does).
  Q_INVOKABLE bool chooseCursor();
  QString CursorText() const { return cursor_.toString(QLatin1String(kFormat)); }

 signals:
  void dateTextChanged();
  void minimumDateTextChanged();
  void displayedMonthChanged();
  void daysChanged();

 private:
  static QDate Parse(const QString& text);
  void SetDisplayedMonth(QDate first);
  void SetCursor(QDate day);

  QDate date_;
  QDate minimum_;
  // The first day of the month the calendar shows.
  QDate displayed_;
  QDate cursor_;
};

}  // namespace quintavel
