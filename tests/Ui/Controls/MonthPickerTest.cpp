#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/MonthPickerController.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"

namespace quintavel::testing {
namespace {

TEST(MonthPickerControllerTest, StepsYearsWithoutChangingTheSelectionAndPicksAMonth) {
  MonthPickerController picker;
  picker.SetSelectedMonth(YearMonth{2025, 3});
  EXPECT_EQ(picker.DisplayText(), "2025-03");
  picker.OnFlyoutOpened();
  EXPECT_EQ(picker.YearText(), "2025");
  EXPECT_EQ(picker.HighlightedMonth(), 3);

  picker.OnPrevYear();
  EXPECT_EQ(picker.YearText(), "2024");
  EXPECT_EQ(picker.HighlightedMonth(), 0);
  EXPECT_EQ(picker.SelectedMonth(), (YearMonth{2025, 3}));

  EXPECT_TRUE(picker.OnMonthClick(7));
  EXPECT_EQ(picker.SelectedMonth(), (YearMonth{2024, 7}));
  EXPECT_EQ(picker.DisplayText(), "2024-07");

  // The next opening starts again from the selected month's year.
  picker.OnNextYear();
  picker.OnNextYear();
  picker.OnFlyoutOpened();
  EXPECT_EQ(picker.DisplayedYear(), 2024);
  EXPECT_EQ(picker.HighlightedMonth(), 7);
}

TEST(MonthPickerControllerTest, IgnoresTagsThatAreNotMonthNumbers) {
  MonthPickerController picker;
  picker.SetSelectedMonth(YearMonth{2025, 3});
  picker.OnFlyoutOpened();
  for (const QVariant& tag :
       {QVariant(0), QVariant(13), QVariant(2.5), QVariant(QStringLiteral("7")), QVariant()}) {
    EXPECT_FALSE(picker.OnMonthClick(tag)) << tag.toString().toStdString();
  }
  EXPECT_EQ(picker.SelectedMonth(), (YearMonth{2025, 3}));
}

TEST(MonthPickerControllerTest, TheYearsStopWhereDatesStop) {
  MonthPickerController picker;
  picker.SetSelectedMonth(YearMonth{1, 1});
  picker.OnFlyoutOpened();
  EXPECT_FALSE(picker.CanShowPreviousYear());
  picker.OnPrevYear();
  EXPECT_EQ(picker.DisplayedYear(), 1);
  picker.SetSelectedMonth(YearMonth{9999, 12});
  picker.OnFlyoutOpened();
  picker.OnNextYear();
  EXPECT_EQ(picker.DisplayedYear(), 9999);
  // Out-of-range values from a binding are not taken.
  picker.SetSelectedMonthValue(QVariant::fromValue(YearMonth{10000, 1}));
  picker.SetSelectedMonthValue(QVariant::fromValue(YearMonth{2025, 13}));
  picker.SetSelectedMonthValue(QStringLiteral("2025-01"));
  EXPECT_EQ(picker.SelectedMonth(), (YearMonth{9999, 12}));
}

TEST(MonthPickerControllerTest, StartsAtTheCurrentMonth) {
  EXPECT_EQ(MonthPickerController().SelectedMonth(), YearMonth::Current());
  EXPECT_EQ(MonthPickerController::MonthNames().join(u' '),
            "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec");
}

class MonthPickerTest : public QmlViewTest {
 protected:
  ControlHostViewModel view_model_;
};

TEST_F(MonthPickerTest, OpensOnTheSelectedYearStepsBackAndPicksJuly) {
  QObject* view = LoadViewFromUrl(ControlFixture("MonthPickerHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  QQuickItem* picker = FindItem(view, "monthPicker");
  EXPECT_EQ(FindItem(picker, "DisplayText")->property("text").toString(), "2025-03");

  Click(FindItem(picker, "PickerButton"));
  auto* flyout = picker->property("flyout").value<QObject*>();
  ASSERT_TRUE(WaitUntil([&] { return flyout->property("opened").toBool(); }));
  EXPECT_EQ(FindItem(picker, "YearText")->property("text").toString(), "2025");
  EXPECT_TRUE(FindItem(picker, "Month3")->property("accent").toBool());
  EXPECT_FALSE(FindItem(picker, "Month7")->property("accent").toBool());

  Click(FindItem(picker, "PrevYearButton"));
  EXPECT_EQ(FindItem(picker, "YearText")->property("text").toString(), "2024");
  EXPECT_FALSE(FindItem(picker, "Month3")->property("accent").toBool());

  Click(FindItem(picker, "Month7"));
  EXPECT_EQ(view_model_.SelectedMonth(), (YearMonth{2024, 7}));
  EXPECT_EQ(FindItem(picker, "DisplayText")->property("text").toString(), "2024-07");
  EXPECT_TRUE(WaitUntil([&] { return !flyout->property("visible").toBool(); }));
}

TEST_F(MonthPickerTest, FollowsTheViewModel) {
  QObject* view = LoadViewFromUrl(ControlFixture("MonthPickerHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  view_model_.SetSelectedMonthValue(QVariant::fromValue(YearMonth{2023, 11}));
  EXPECT_EQ(FindItem(view, "DisplayText")->property("text").toString(), "2023-11");
}

}  // namespace
}  // namespace quintavel::testing
