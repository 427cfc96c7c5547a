#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/DatePickerController.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"

namespace quintavel::testing {
namespace {

TEST(DatePickerControllerTest, TakesWholeDatesOnlyAndPagesTheCalendarByMonth) {
  DatePickerController picker;
  picker.SetDateText("2025-03-14");
  EXPECT_EQ(picker.DateText(), "2025-03-14");
  for (const char* text : {"2025-02-30", "2025-3-14", "14.03.2025", "tomorrow"}) {
    picker.SetDateText(text);
    EXPECT_EQ(picker.DateText(), "2025-03-14") << text;
    EXPECT_FALSE(picker.isAcceptable(text)) << text;
  }
  EXPECT_TRUE(picker.isAcceptable(""));
  picker.showSelectedMonth();
  EXPECT_EQ(picker.MonthTitle(), "March 2025");
  const QVariantList days = picker.Days();
  ASSERT_EQ(days.size(), 42);
  // Weeks start on Monday: 24 February 2025 is the first cell.
  EXPECT_EQ(days.front().toMap().value("text").toString(), "2025-02-24");
  int selected = 0;
  for (const QVariant& day : days) selected += day.toMap().value("selected").toBool() ? 1 : 0;
  EXPECT_EQ(selected, 1);
  picker.showNextMonth();
  EXPECT_EQ(picker.MonthTitle(), "April 2025");
  EXPECT_TRUE(picker.choose("2025-04-02"));
  EXPECT_EQ(picker.DateText(), "2025-04-02");
  picker.SetDateText("");
  EXPECT_EQ(picker.DateText(), "");
}

// The register's calendar starts in January 2020: it cannot be paged before it and offers no
// earlier day; a record of an earlier year keeps its typed date.
TEST(DatePickerControllerTest, TheCalendarStopsAtTheEarliestDate) {
  DatePickerController picker;
  picker.SetMinimumDateText("2020-01-01");
  picker.SetDateText("2020-02-10");
  picker.showSelectedMonth();
  EXPECT_TRUE(picker.CanShowPreviousMonth());
  picker.showPreviousMonth();
  EXPECT_EQ(picker.MonthTitle(), "January 2020");
  EXPECT_FALSE(picker.CanShowPreviousMonth());
  picker.showPreviousMonth();
  EXPECT_EQ(picker.MonthTitle(), "January 2020");
  for (const QVariant& day : picker.Days()) {
    const QVariantMap cell = day.toMap();
    EXPECT_EQ(cell.value("selectable").toBool(), cell.value("text").toString() >= "2020-01-01")
        << cell.value("text").toString().toStdString();
  }
  EXPECT_FALSE(picker.choose("2019-12-31"));
  EXPECT_EQ(picker.DateText(), "2020-02-10");

  picker.SetDateText("2018-06-01");
  EXPECT_EQ(picker.DateText(), "2018-06-01");
  picker.showSelectedMonth();
  EXPECT_EQ(picker.MonthTitle(), "January 2020");
}

// The keyboard's day follows the arrows across months and never goes before the earliest date.
TEST(DatePickerControllerTest, TheKeyboardDayMovesAcrossMonthsAndStopsAtTheEarliestDate) {
  DatePickerController picker;
  picker.SetMinimumDateText("2020-01-01");
  picker.SetDateText("2020-01-30");
  picker.showSelectedMonth();
  EXPECT_EQ(picker.CursorText(), "2020-01-30");
  picker.moveCursor(7);
  EXPECT_EQ(picker.CursorText(), "2020-02-06");
  EXPECT_EQ(picker.MonthTitle(), "February 2020");
  picker.moveCursorMonths(-2);
  EXPECT_EQ(picker.CursorText(), "2020-01-01");
  EXPECT_EQ(picker.MonthTitle(), "January 2020");
  EXPECT_TRUE(picker.chooseCursor());
  EXPECT_EQ(picker.DateText(), "2020-01-01");
}

class DatePickerViewTest : public QmlViewTest {
 protected:
  QQuickItem* Picker() {
    QObject* view = LoadViewFromUrl(ControlFixture("DatePickerHost.qml"), &view_model_);
    return view != nullptr ? FindItem(view, "picker") : nullptr;
  }
  void Type(const char* text) {
    for (const char* c = text; *c != 0; ++c) QTest::keyClick(&Window(), *c);
    DrainEvents();
  }
  ControlHostViewModel view_model_;
};

TEST_F(DatePickerViewTest, AnUnreadableTypedDateIsRefusedWithAMessage) {
  QQuickItem* picker = Picker();
  ASSERT_NE(picker, nullptr);
  QQuickItem* field = FindItem(picker, "DateText");
  Click(field);
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type("2024-02-30");
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(picker->property("dateText").toString(), "2024-03-10");
  EXPECT_EQ(field->property("text").toString(), "2024-03-10");
  EXPECT_EQ(picker->property("refusalText").toString(),
            "\"2024-02-30\" is not a date: type it as yyyy-mm-dd");
  auto* tip = picker->findChild<QObject*>(QStringLiteral("DateRefusal"));
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return tip->property("visible").toBool(); }));

  // A whole date is taken and the message goes.
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type("2024-04-01");
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(picker->property("dateText").toString(), "2024-04-01");
  EXPECT_EQ(picker->property("refusalText").toString(), "");
}

TEST_F(DatePickerViewTest, KeyboardAndMouseChooseADayInTheCalendar) {
  QQuickItem* picker = Picker();
  ASSERT_NE(picker, nullptr);
  Click(FindItem(picker, "DateText"));
  QTest::keyClick(&Window(), Qt::Key_Down, Qt::AltModifier);
  DrainEvents();
  auto* calendar = picker->property("calendar").value<QObject*>();
  ASSERT_TRUE(WaitUntil([&] { return calendar->property("opened").toBool(); }));
  // From the 10th: one week on, one day back, Enter.
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Left);
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(picker->property("dateText").toString(), "2024-03-16");
  EXPECT_TRUE(WaitUntil([&] { return !calendar->property("visible").toBool(); }));

  // The mouse: the calendar button, the next month, a day.
  Click(FindItem(picker, "CalendarButton"));
  ASSERT_TRUE(WaitUntil([&] { return calendar->property("opened").toBool(); }));
  Click(FindItem(picker, "NextMonthButton"));
  EXPECT_EQ(FindItem(picker, "MonthTitle")->property("text").toString(), "April 2024");
  Click(FindItem(picker, "Day_2024-04-09"));
  EXPECT_EQ(picker->property("dateText").toString(), "2024-04-09");
  EXPECT_TRUE(WaitUntil([&] { return !calendar->property("visible").toBool(); }));
}

}  // namespace
}  // namespace quintavel::testing
