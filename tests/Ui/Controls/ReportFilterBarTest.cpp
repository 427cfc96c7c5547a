#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "Support/FakeClock.h"
#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/Themes/Theme.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace report_filter_bar_test {

constexpr char kJournal[] =
    "2026-11-02 Grocer\n"
    "    Expenses:Food    $40.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-12-01 Salary\n"
    "    Assets:Savings    $500.00\n"
    "    Income:Salary\n";

class ReportFilterBarTest : public QmlViewTest {
 protected:
  ReportFilterBarTest() : saved_locale_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  ~ReportFilterBarTest() override { QLocale::setDefault(saved_locale_); }

  // Loads the journal and the bar's choices, then the control over the bar.
  QObject* Load() {
    EXPECT_TRUE(journal_.Load(kJournal));
    WaitFor(bar_.LoadFilterOptionsAsync());
    QObject* view = LoadViewFromUrl(ControlFixture("ReportFilterBarHost.qml"), &bar_);
    EXPECT_NE(view, nullptr);
    return view;
  }

  static QString Text(QQuickItem* item) { return item->property("text").toString(); }
  static bool Opened(QQuickItem* button, const char* popup_name) {
    auto* popup = button->findChild<QObject*>(QString::fromLatin1(popup_name));
    return popup != nullptr && popup->property("opened").toBool();
  }
  static bool Closed(QQuickItem* button, const char* popup_name) {
    auto* popup = button->findChild<QObject*>(QString::fromLatin1(popup_name));
    return popup != nullptr && !popup->property("visible").toBool();
  }

  QLocale saved_locale_;
  LoadedJournal journal_;
  int owner_calls_ = 0;
  ReportFilterBarViewModel bar_{journal_.Records(), journal_.Accounts(),
                                [this]() -> QCoro::Task<> {
                                  ++owner_calls_;
                                  co_return;
                                },
                                std::make_shared<FakeClock>(DateTimeOffset(
                                    QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)))};
};

TEST_F(ReportFilterBarTest, TheArrowsShiftTheRangeTheLabelShows) {
  QObject* view = Load();
  QQuickItem* range = FindItem(view, "RangeButton");
  EXPECT_EQ(Text(range), "Last 12 Months");

  Click(FindItem(view, "BackButton"));
  EXPECT_EQ(Text(range), "Dec 2024 - Dec 2025");
  // A custom range of thirteen months moves by thirteen.
  Click(FindItem(view, "ForwardButton"));
  EXPECT_EQ(Text(range), "Jan 2026 - Jan 2027");
  EXPECT_EQ(bar_.SelectedPreset(), DateRangePreset::Custom);
}

TEST_F(ReportFilterBarTest, APresetClosesTheMenuAndTheSamePresetAgainReloadsNothing) {
  QObject* view = Load();
  QQuickItem* range = FindItem(view, "RangeButton");
  Click(range);
  ASSERT_TRUE(WaitUntil([&] { return Opened(range, "PresetMenu"); }));
  Click(FindItem(view, "Preset_ThisMonth"));
  EXPECT_EQ(Text(range), "December 2026");
  EXPECT_TRUE(WaitUntil([&] { return Closed(range, "PresetMenu"); }));

  for (int expected_calls : {2, 2}) {
    Click(range);
    ASSERT_TRUE(WaitUntil([&] { return Opened(range, "PresetMenu"); }));
    Click(FindItem(view, "Preset_AllDates"));
    EXPECT_TRUE(WaitUntil([&] { return Closed(range, "PresetMenu"); }));
    EXPECT_EQ(Text(range), "All Dates");
    EXPECT_EQ(owner_calls_, expected_calls);
  }
}

TEST_F(ReportFilterBarTest, AMonthPickedInTheMenuMakesTheRangeCustom) {
  QObject* view = Load();
  QQuickItem* range = FindItem(view, "RangeButton");
  Click(range);
  ASSERT_TRUE(WaitUntil([&] { return Opened(range, "PresetMenu"); }));
  // Opening the menu wrote nothing back.
  EXPECT_EQ(bar_.SelectedPreset(), DateRangePreset::Last12Months);
  EXPECT_EQ(owner_calls_, 0);

  QQuickItem* start = FindItem(view, "StartMonthPicker");
  Click(FindItem(start, "PickerButton"));
  ASSERT_TRUE(WaitUntil([&] { return Opened(start, "Flyout"); }));
  Click(FindItem(start, "Month3"));
  EXPECT_EQ(bar_.CustomStartDate(), QDate(2025, 3, 1));
  EXPECT_EQ(bar_.SelectedPreset(), DateRangePreset::Custom);
  EXPECT_EQ(Text(range), "Mar 2025 - Dec 2026");
  EXPECT_EQ(owner_calls_, 1);
}

TEST_F(ReportFilterBarTest, TickingAnAccountReloadsTheOwnerAndSelectAllTicksItAgain) {
  QObject* view = Load();
  QQuickItem* accounts = FindItem(view, "AccountsButton");
  Click(accounts);
  ASSERT_TRUE(WaitUntil([&] { return Opened(accounts, "Flyout"); }));
  QQuickItem* bank = FindItem(accounts, "Item_Bank");
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(Text(bank), "Bank");
  EXPECT_NE(FindItem(accounts, "Item_Savings"), nullptr);

  Click(bank);
  EXPECT_FALSE(bar_.AvailableAccounts().At(0)->IsSelected());
  EXPECT_FALSE(bank->property("checked").toBool());
  EXPECT_EQ(owner_calls_, 1);

  Click(FindItem(accounts, "SelectAllButton"));
  EXPECT_TRUE(bar_.AllAccountsSelected());
  EXPECT_TRUE(bank->property("checked").toBool());
  EXPECT_EQ(owner_calls_, 2);

  Click(FindItem(accounts, "UnselectAllButton"));
  EXPECT_FALSE(bank->property("checked").toBool());
  EXPECT_EQ(owner_calls_, 3);

  PressKey(Window(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return Closed(accounts, "Flyout"); }));
}

TEST_F(ReportFilterBarTest, OptionalPartsShowOnlyForOwnersThatAskForThem) {
  bar_.SetGroupModeOptions({QStringLiteral("Category"), QStringLiteral("Group")});
  bar_.SetShowTableViewToggle(true);
  QObject* view = Load();
  EXPECT_TRUE(FindItem(view, "CategoriesButton")->isVisible());
  QQuickItem* group = FindItem(view, "GroupModeBox");
  EXPECT_TRUE(group->isVisible());
  QQuickItem* table = FindItem(view, "TableViewBox");
  EXPECT_TRUE(table->isVisible());

  group->forceActiveFocus();
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(bar_.SelectedGroupModeIndex(), 1);
  EXPECT_TRUE(bar_.GroupByGroup());
  EXPECT_EQ(owner_calls_, 1);

  Click(table);
  EXPECT_TRUE(bar_.IsTableView());
  EXPECT_EQ(owner_calls_, 1);

  bar_.SetShowCategoryFilter(false);
  bar_.SetShowTableViewToggle(false);
  DrainEvents();
  EXPECT_FALSE(FindItem(view, "CategoriesButton")->isVisible());
  EXPECT_FALSE(table->isVisible());
  EXPECT_TRUE(FindItem(view, "AccountsButton")->isVisible());

  Click(FindItem(view, "OwnerAction"));
  EXPECT_EQ(view->property("actionClicks").toInt(), 1);
}

TEST_F(ReportFilterBarTest, WithoutGroupingOrTableSwitchNeitherIsShown) {
  QObject* view = Load();
  EXPECT_FALSE(FindItem(view, "GroupModeBox")->isVisible());
  EXPECT_FALSE(FindItem(view, "TableViewBox")->isVisible());
  // Options that arrive after the view read them stay hidden: they are never re-announced.
  bar_.SetGroupModeOptions({QStringLiteral("Category")});
  DrainEvents();
  EXPECT_FALSE(FindItem(view, "GroupModeBox")->isVisible());
}

TEST_F(ReportFilterBarTest, EscapeClosesEachOfTheBarsPopups) {
  QObject* view = Load();
  QQuickItem* range = FindItem(view, "RangeButton");
  Click(range);
  ASSERT_TRUE(WaitUntil([&] { return Opened(range, "PresetMenu"); }));
  // The month picker inside the range's menu first, then the menu itself.
  QQuickItem* start = FindItem(view, "StartMonthPicker");
  Click(FindItem(start, "PickerButton"));
  ASSERT_TRUE(WaitUntil([&] { return Opened(start, "Flyout"); }));
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return Closed(start, "Flyout"); }));
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return Closed(range, "PresetMenu"); }));
  // Nothing was chosen on the way.
  EXPECT_EQ(bar_.SelectedPreset(), DateRangePreset::Last12Months);
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarTest, TheTableViewBoxIsDrawnInTheThemesColoursInBothVariants) {
  bar_.SetShowTableViewToggle(true);
  QObject* view = Load();
  QQuickItem* box = FindItem(view, "TableViewBox");
  QQuickItem* indicator = FindItem(box, "TableViewIndicator");
  ASSERT_NE(indicator, nullptr);
  const Theme theme;
  for (const char* name : {"Breeze", "Roastwood"}) {
    ThemeService::Current().ApplyTheme(QString::fromLatin1(name));
    DrainEvents();
    EXPECT_EQ(indicator->property("color").value<QColor>(), theme.SurfaceRaised()) << name;
    auto* label = box->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("color").value<QColor>(), theme.ContentPrimary()) << name;
  }
  ThemeService::Current().ApplyTheme(QStringLiteral("Roastwood"));
}

}  // namespace report_filter_bar_test
}  // namespace quintavel::testing
