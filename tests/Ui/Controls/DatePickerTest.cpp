#include <gtest/gtest.h>

#include "Ui/Controls/DatePickerController.h"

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

}  // namespace
}  // namespace quintavel::testing
