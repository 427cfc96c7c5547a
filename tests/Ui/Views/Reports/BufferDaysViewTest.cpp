/*
 * Drives BufferDaysView with mouse and combo box input over a live BufferDaysViewModel, and checks
 * what it draws, stores and how wide it lays itself out. The usual path is journal into the
 * fixture, model load, view on top of the model, then reading items by object name. Expected day
 * counts are worked out apart from the model, by running BufferingCalculator on the same records.
 * Model and view share one settings service with the test, so choices can be stored before a load
 * or read back after a click.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <memory>

#include "Infrastructure/Settings/SettingsService.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/ViewModels/Reports/BalanceReportFixture.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/Views/Reports/ReportViewInput.h"

namespace quintavel::testing {
namespace buffer_days_view_test {

// $20,000 in the bank; $300 of rent every ten days all year, and $100 a day on the credit card
// in the last month before 15 December 2026, so a short look-back sees faster spending and the
// card's debt is worth a number of days.
QByteArray SpendingJournal() {
  QByteArray text =
      "2026-01-01 Opening\n"
      "    Assets:Bank:Checking    $20000.00\n"
      "    Equity:Opening\n\n";
  // Runs from 5 January to 11 November, 32 entries or $9,600, which leaves $10,400 in the bank
  // account.
  for (QDate day(2026, 1, 5); day < QDate(2026, 11, 15); day = day.addDays(10)) {
    text += day.toString(Qt::ISODate).toUtf8() +
            " Rent share\n    Expenses:Rent    $300.00\n    Assets:Bank:Checking\n\n";
  }
  // Both ends are included: 30 days at $100 leave $3,000 owed on the card. No rent falls in this
  // stretch, since the loop above stops before 15 November.
  for (QDate day(2026, 11, 16); day <= QDate(2026, 12, 15); day = day.addDays(1)) {
    text += day.toString(Qt::ISODate).toUtf8() +
            " Shop\n    Expenses:Food    $100.00\n    Liabilities:CreditCard:Visa\n\n";
  }
  return text;
}

// Two bases: one hosts the QML views, the other supplies the records, accounts, currency and clock
// that the model below is built from.
class BufferDaysViewTest : public QmlViewTest, protected BalanceReportFixture {
 protected:
  // Deletes the views while vm_ and hub_, members of this class, are still alive, so no binding is
  // left pointing at a destroyed model.
  void TearDown() override { QmlViewTest::TearDown(); }

  // Returns void because the ASSERT macros need it. The model finishes loading before the view is
  // created, so the first frame already has the result. A second call within a test loads the next
  // journal and points view_ at a new view.
  void Show(const QByteArray& journal) {
    ASSERT_TRUE(Load(journal));
    WaitFor(vm_->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("BufferDaysView"), vm_.get()));
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }
  // A missing item counts as not visible, and so does one whose parent is hidden, because
  // isVisible() gives the effective state.
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  // Only for names that are in the view; Visible() is the helper that accepts a missing one.
  QString TextOf(const char* name) { return FindItem(view_, name)->property("text").toString(); }
  // The recalculations the view's input started have ended and been drawn.
  void WaitForRecalculation() {
    // This condition also holds while the model is idle, so call it after the input has been sent,
    // not before. The events are drained afterwards because bindings and layout may still be
    // pending when the model is done.
    ASSERT_TRUE(WaitUntil([&] { return vm_->ChangesInFlight() == 0 && !vm_->IsLoading(); }));
    DrainEvents();
  }
  // Calculates the answer from the stored records as of 15 December 2026, the journal's last day.
  // A months value of 0 stands for the whole history. Without a result the test is marked as
  // failed and -1 is returned, since a function with a return value cannot use ASSERT.
  int ExpectedDays(int months, bool exclude) {
    auto records = WaitFor(records_->GetAllAsync()).Value();
    auto accounts = WaitFor(accounts_->GetAllAsync());
    const auto result =
        BufferingCalculator::Calculate(*records, *accounts, QDate(2026, 12, 15), months, exclude,
                                       false, QStringLiteral("USD"), nullptr);
    EXPECT_TRUE(result);
    return result ? result->DaysOfBuffering : -1;
  }
  Settings Stored() { return WaitFor(settings_->LoadAsync()); }

  // Must be declared before vm_: members are initialized in order of declaration, and the model's
  // constructor takes this pointer.
  std::shared_ptr<SettingsService> settings_ =
      std::make_shared<SettingsService>(QDir(FolderPath()).filePath(QStringLiteral("app")));
  std::shared_ptr<BufferDaysViewModel> vm_ =
      std::make_shared<BufferDaysViewModel>(records_, accounts_, settings_, currency_, clock_);
  QQuickItem* view_ = nullptr;
  // Outlives the views, which TearDown deletes.
  std::unique_ptr<HubWithReport> hub_;
};

// Both journals end in the same picture: with no outflow there is no daily rate to divide the
// money by, so $500 gives no day count, just like an empty journal. The explanation and the
// settings must stay usable all the same.
TEST_F(BufferDaysViewTest, WithoutAResultTheCardStaysEmptyAndTheNoDataLineShows) {
  const QByteArray journals[] = {
      "",
      // Money but no outflow.
      "2026-01-01 Opening\n    Assets:Bank:Checking    $500.00\n    Equity:Opening\n",
  };
  for (const QByteArray& journal : journals) {
    SCOPED_TRACE(journal.toStdString());
    Show(journal);
    ASSERT_FALSE(vm_->HasBufferingData());
    QQuickItem* card = FindItem(view_, "ResultCard");
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->height(), 32) << "an empty raised panel of its padding";
    EXPECT_FALSE(Visible("Result"));
    EXPECT_TRUE(Visible("NoDataText"));
    EXPECT_EQ(TextOf("NoDataText"), "Not enough data to calculate buffer days.");
    EXPECT_TRUE(Visible("Explanation"));
    EXPECT_FALSE(Visible("DetailCard"));
    EXPECT_TRUE(Visible("SettingsTitle"));
    EXPECT_TRUE(Visible("LookbackBox"));
    EXPECT_TRUE(Visible("ExcludeCreditCardsBox"));
  }
}

TEST_F(BufferDaysViewTest, AResultShowsTheNumberAndItsFourLinesOfDetail) {
  Show(SpendingJournal());
  ASSERT_TRUE(vm_->HasBufferingData());
  EXPECT_TRUE(Visible("Result"));
  EXPECT_EQ(TextOf("DaysText"), QString::number(ExpectedDays(0, false)));
  EXPECT_EQ(TextOf("DaysCaption"), "buffer days");
  EXPECT_FALSE(Visible("NoDataText"));
  EXPECT_TRUE(Visible("DetailCard"));
  QQuickItem* detail = FindItem(view_, "DetailText");
  EXPECT_EQ(detail->property("text").toString(), vm_->BufferingDetail());
  // lineCount counts lines as laid out, so a line of detail that wrapped would raise it above 4.
  EXPECT_EQ(detail->property("lineCount").toInt(), 4);
  EXPECT_TRUE(detail->property("text").toString().startsWith("Total outflow: $"));
  // The detail card holds its four lines.
  EXPECT_GE(FindItem(view_, "DetailCard")->height(), detail->implicitHeight() + 16);
}

TEST_F(BufferDaysViewTest, ChoosingALookbackOrTickingTheBoxStoresItAndRecalculates) {
  Show(SpendingJournal());
  // Taken before any input, as the baseline that the later figures must differ from.
  const QString all_time_days = TextOf("DaysText");
  const QString all_time_detail = TextOf("DetailText");
  const double card_height = FindItem(view_, "ResultCard")->height();

  ASSERT_TRUE(ChooseInComboBox(FindItem(view_, "LookbackBox"), QStringLiteral("3 Months")));
  WaitForRecalculation();
  // The model holds a position in the list, the settings a number of months; for this choice both
  // are 3.
  EXPECT_EQ(vm_->SelectedLookbackIndex(), 3);
  EXPECT_EQ(Stored().BufferingLookbackMonths, 3);
  EXPECT_EQ(FindItem(view_, "LookbackBox")->property("currentText").toString(), "3 Months");
  const QString three_months_days = TextOf("DaysText");
  EXPECT_EQ(three_months_days, QString::number(ExpectedDays(3, false)));
  // By the journal, the three months from 15 September hold six rents and 30 shops, $4,800 or
  // about $53 a day, against $12,600 or about $36 a day since January. The faster rate gives a
  // different number of days.
  EXPECT_NE(three_months_days, all_time_days);
  EXPECT_NE(TextOf("DetailText"), all_time_detail);
  EXPECT_EQ(FindItem(view_, "ResultCard")->height(), card_height) << "nothing else moves";

  Click(FindItem(view_, "ExcludeCreditCardsBox"));
  WaitForRecalculation();
  EXPECT_TRUE(vm_->ExcludeCreditCards());
  EXPECT_TRUE(Stored().BufferingExcludeCreditCards);
  EXPECT_TRUE(FindItem(view_, "ExcludeCreditCardsBox")->property("checked").toBool());
  EXPECT_EQ(TextOf("DaysText"), QString::number(ExpectedDays(3, true)));
  // The figures can differ only because the journal leaves a debt on the card.
  EXPECT_NE(TextOf("DaysText"), three_months_days);

  // And back: the box keeps following the report after the user's click.
  Click(FindItem(view_, "ExcludeCreditCardsBox"));
  WaitForRecalculation();
  EXPECT_FALSE(vm_->ExcludeCreditCards());
  EXPECT_EQ(TextOf("DaysText"), three_months_days);
}

TEST_F(BufferDaysViewTest, TheStoredChoicesShowInTheControls) {
  // Starts from the loaded settings and changes two fields, so that the others are saved back as
  // they were.
  Settings settings = Stored();
  settings.BufferingLookbackMonths = 6;
  settings.BufferingExcludeCreditCards = true;
  // Has to be finished before Show(), whose load is where the already constructed model gets to
  // see these choices.
  WaitFor(settings_->SaveAsync(settings));
  Show(SpendingJournal());
  EXPECT_EQ(FindItem(view_, "LookbackBox")->property("currentText").toString(), "6 Months");
  EXPECT_TRUE(FindItem(view_, "ExcludeCreditCardsBox")->property("checked").toBool());
  EXPECT_EQ(TextOf("DaysText"), QString::number(ExpectedDays(6, true)));
}

TEST_F(BufferDaysViewTest, TheColumnIs480WideAndCentredOrTheWidthLess16ASide) {
  Show(SpendingJournal());
  QQuickItem* column = FindItem(view_, "Column");
  struct Case {
    double width;
    double column_width;
  };
  // The width is the smaller of 480 and the view's width less 32. At 512 both give 480; at 511 the
  // margins win with 479, and at 390 with 358. At 1200 the column is capped and starts at 360.
  for (const Case& c : {Case{1200, 480}, Case{512, 480}, Case{511, 479}, Case{390, 358}}) {
    SCOPED_TRACE(c.width);
    view_->setWidth(c.width);
    DrainEvents();
    const double left = column->mapToItem(view_, QPointF()).x();
    EXPECT_EQ(column->width(), c.column_width);
    // The tolerances here and below leave room for rounding to whole pixels.
    EXPECT_NEAR(left, (c.width - c.column_width) / 2, 1);
    EXPECT_GE(left, 16 - 0.5);
    // Cards and settings span the column.
    EXPECT_EQ(FindItem(view_, "ResultCard")->width(), c.column_width);
    EXPECT_EQ(FindItem(view_, "LookbackBox")->width(), c.column_width);
  }
}

TEST_F(BufferDaysViewTest, TheReportsHubShowsItWhenBufferIsChosenOnTheDesktopAndThePhone) {
  // Calls Load() and not Show(): the journal is filled but the model has not loaded, so in the
  // first pass the result can come only from choosing the report in the hub.
  ASSERT_TRUE(Load(SpendingJournal()));
  // Kept in a member because a local would be destroyed at the end of the test body, before
  // TearDown deletes the views bound to it.
  hub_ = std::make_unique<HubWithReport>(5, vm_);
  for (const bool phone : {false, true}) {
    SCOPED_TRACE(phone ? "phone" : "desktop");
    // Set before the view is loaded, so that the hub's view is built for this form factor from the
    // start.
    hub_->phone = phone;
    auto* hub_view =
        qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ReflectView"), hub_->hub.get()));
    ASSERT_NE(hub_view, nullptr);
    QQuickItem* shown = HubWithReport::Choose(hub_view, QStringLiteral("Buffer"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), "BufferDaysView");
    // Choosing it loaded the report.
    ASSERT_TRUE(WaitUntil([&] { return vm_->HasBufferingData(); }));
    DrainEvents();
    EXPECT_EQ(FindItem(shown, "DaysText")->property("text").toString(),
              QString::number(vm_->DaysOfBuffering()));
  }
}

}  // namespace buffer_days_view_test
}  // namespace quintavel::testing
