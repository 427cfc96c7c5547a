/*
 * Tests the reports hub: the row of pills, the area that hosts the chosen report's view and the
 * strip for a failed load. The fixture fills the static ViewLocator with the application's views
 * plus two for FakeViewedReport, then builds the hub over fakes and one real cash-flow report.
 * Choosing a pill changes the hub's selected index, which loads that report and makes the host
 * look up its view, or show a placeholder when none is registered. Show must run before the
 * helpers that search view_.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <array>

#include "Common/Bus/LocalBus.h"
#include "Support/QmlViewTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/CashFlowScreen.h"
#include "Ui/Fixtures/ReportFixtures.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"

namespace quintavel::testing {
namespace {

// Places in the hub's pill order, counted from 0; they must match the order of the constructor's
// arguments.
constexpr int kIncomeExpense = 3;
constexpr int kCashFlow = 4;

QString ReportFixtureUrl(const char* name) {
  return QUrl::fromLocalFile(
             TestDataPath(QStringLiteral("Ui/Fixtures/Reports/") + QString::fromLatin1(name)))
      .toString();
}

// The hub over six fake reports and the real cash-flow report, with the application's view
// table; the income-versus-expense fake has a wide and a phone view of its own.
class ReflectViewTest : public QmlViewTest {
 protected:
  ReflectViewTest() {
    // The locator is static, so it is emptied first; the application's table is then registered
    // and the fake's own views added to it.
    ViewLocator::Reset();
    ViewRegistry::Register();
    ViewLocator::Register<FakeViewedReport>(ReportFixtureUrl("WideReportFixtureView.qml"));
    ViewLocator::RegisterMobile<FakeViewedReport>(ReportFixtureUrl("PhoneReportFixtureView.qml"));
    // The lambda reads phone_ when it is asked, so a test can switch layouts after construction.
    // It captures this, which is why the destructor resets the locator.
    ViewLocator::SetUseMobileViews([this] { return phone_; });
    for (std::size_t i = 0; i < fakes_.size(); ++i) {
      // Views are registered by type, so FakeViewedReport finds one while a plain FakeReport leads
      // to the placeholder.
      fakes_[i] = i == kIncomeExpense ? std::make_shared<FakeViewedReport>()
                                      : std::make_shared<FakeReport>();
    }
    EXPECT_TRUE(cash_flow_.journal.Load(kCashFlowJournal));
    // Place 4 takes the real cash-flow view model, to match kCashFlow.
    hub_ = std::make_unique<ReflectViewModel>(fakes_[0], fakes_[1], fakes_[2], fakes_[3],
                                              cash_flow_.vm, fakes_[5], fakes_[6], bus_);
  }
  ~ReflectViewTest() override { ViewLocator::Reset(); }

  QQuickItem* Show() {
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ReflectView"), hub_.get()));
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the tests assert
    // on the returned pointer.
    EXPECT_NE(view_, nullptr);
    return view_;
  }
  QList<QQuickItem*> Pills() { return FindItems(view_, "ReportPill"); }
  // QList::value gives nullptr for an index out of range.
  QQuickItem* Pill(int index) { return Pills().value(index); }
  QColor PillColor(int index) {
    // The fill belongs to a background item inside the pill, not to the pill itself.
    return FindItem(Pill(index), "ReportPillBackground")->property("color").value<QColor>();
  }
  // The view the content area shows, or nullptr.
  QQuickItem* ReportView() {
    return FindItem(view_, "ReportHost")->property("view").value<QQuickItem*>();
  }
  bool Visible(const char* name) {
    QQuickItem* item = FindItem(view_, name);
    return item != nullptr && item->isVisible();
  }
  void Resize(int width) {
    // The window and the view are both resized, with the height fixed, so that pills wrap because
    // of the width alone.
    Window().resize(width, 768);
    view_->setSize(QSizeF(width, 768));
    DrainEvents();
  }

  bool phone_ = false;
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  CashFlowScreen cash_flow_;
  std::array<std::shared_ptr<FakeReport>, 7> fakes_;
  // Declared after the reports and the bus it uses, so it is destroyed before them.
  std::unique_ptr<ReflectViewModel> hub_;
  QQuickItem* view_ = nullptr;
};

TEST_F(ReflectViewTest, SevenPillsWithTheFirstChosenAndAPillClickSwapsAndLoadsTheReport) {
  ASSERT_NE(Show(), nullptr);
  QStringList texts;
  for (QQuickItem* pill : Pills()) texts << pill->property("text").toString();
  EXPECT_EQ(texts, QStringList({"Net Worth", "Spending", "Trends", "Income vs Expense", "Cash Flow",
                                "Buffer", "Gain/Loss"}));
  const Theme theme;
  EXPECT_EQ(PillColor(0), theme.AccentPrimary());
  // An unchosen pill has a fully transparent background, so its alpha is checked and not its
  // colour.
  EXPECT_EQ(PillColor(1).alpha(), 0);
  EXPECT_EQ(FindItems(Pill(0), "ReportPillText").value(0)->property("color").value<QColor>(),
            theme.ContentOnColor());
  EXPECT_EQ(FindItems(Pill(1), "ReportPillText").value(0)->property("color").value<QColor>(),
            theme.ContentMuted());
  // Net worth has no view here: the area stays empty and neutral.
  EXPECT_TRUE(Visible("ReportPlaceholder"));
  EXPECT_EQ(ReportView(), nullptr);
  EXPECT_TRUE(
      FindItems(view_, "NotRegisteredText").value(0)->property("text").toString().isEmpty());

  Click(Pill(kCashFlow));
  EXPECT_EQ(hub_->SelectedReportIndex(), kCashFlow);
  EXPECT_EQ(hub_->ActiveReport(), cash_flow_.vm.get());
  // The total is zero until the journal has been read, so reaching 1200 proves that the click
  // started a load.
  ASSERT_TRUE(WaitUntil([&] { return cash_flow_.vm->TotalIncome() == Decimal(1200); }))
      << "choosing the report starts its load";
  DrainEvents();
  EXPECT_FALSE(Visible("ReportPlaceholder"));
  ASSERT_NE(ReportView(), nullptr);
  EXPECT_NE(FindItem(ReportView(), "SankeyChart"), nullptr);
  EXPECT_EQ(PillColor(kCashFlow), theme.AccentPrimary());
  EXPECT_EQ(PillColor(0).alpha(), 0);

  // Left and Right move the choice from the pill that has the focus.
  PressKey(Window(), Qt::Key_Left);
  EXPECT_EQ(hub_->SelectedReportIndex(), kIncomeExpense);
  // Exactly one load: moving there by key loads the report once.
  ASSERT_TRUE(WaitUntil([&] { return fakes_[kIncomeExpense]->loads == 1; }));
  ASSERT_NE(ReportView(), nullptr);
  EXPECT_EQ(ReportView()->property("kind").toString(), "wide");
  // Two steps, from 3 through 4 to 5, where a plain fake without a view brings the placeholder
  // back.
  PressKey(Window(), Qt::Key_Right);
  PressKey(Window(), Qt::Key_Right);
  EXPECT_EQ(hub_->SelectedReportIndex(), kCashFlow + 1);
  EXPECT_TRUE(Visible("ReportPlaceholder"));
}

TEST_F(ReflectViewTest, PillsWrapAtNarrowWidthsAndTheHeaderGrowsIntoTheReportArea) {
  ASSERT_NE(Show(), nullptr);
  QQuickItem* header = FindItem(view_, "Header");
  QQuickItem* host = FindItem(view_, "ReportHost");
  // Pills on one line share a top edge, so the number of distinct tops, rounded to whole pixels,
  // is the number of lines.
  const auto rows = [&] {
    QSet<int> tops;
    for (QQuickItem* pill : Pills()) tops.insert(qRound(pill->mapToScene(QPointF()).y()));
    return tops.size();
  };
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(header->height(), 56);
  const double wide_area = host->height();

  Resize(390);
  EXPECT_GE(rows(), 3);
  EXPECT_GT(header->height(), 56);
  // What the header gains the report area loses: a header of 120 would take 64 from it.
  EXPECT_EQ(host->height(), wide_area - (header->height() - 56));
  for (QQuickItem* pill : Pills()) {
    // The right edge of a pill may reach 374 at most, leaving 16 of padding.
    EXPECT_LE(pill->mapToScene(QPointF(pill->width(), 0)).x(), 390 - 16) << "inside the padding";
  }
}

TEST_F(ReflectViewTest, PointingAtAnUnchosenPillAddsNoHighlight) {
  ASSERT_NE(Show(), nullptr);
  const QColor before = PillColor(2);
  QQuickItem* pill = Pill(2);
  QTest::mouseMove(&Window(),
                   pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint());
  DrainEvents();
  // Confirms that the pointer registered; without this the unchanged colour would prove nothing.
  EXPECT_TRUE(pill->property("hovered").toBool());
  EXPECT_EQ(PillColor(2), before);
}

TEST_F(ReflectViewTest, AReportWhoseLoadFailedShowsItsMessageUntilAnotherReportIsChosen) {
  // Set before the report is chosen, so its first load is the one that fails.
  fakes_[1]->failure = QStringLiteral("The chart fell over");
  ASSERT_NE(Show(), nullptr);
  EXPECT_FALSE(Visible("ReportErrorStrip"));
  Click(Pill(1));
  ASSERT_TRUE(WaitUntil([&] { return !hub_->ActiveReportError().isEmpty(); }));
  DrainEvents();
  EXPECT_TRUE(Visible("ReportErrorStrip"));
  EXPECT_EQ(FindItem(view_, "ReportErrorText")->property("text").toString(), "The chart fell over");
  Click(Pill(2));
  // The strip goes away as soon as the choice changes, without waiting for a load.
  EXPECT_FALSE(Visible("ReportErrorStrip"));
}

TEST_F(ReflectViewTest, ThePhoneLayoutShowsAReportsPhoneView) {
  // Set before Show so that the first lookup of a view already uses the phone table.
  phone_ = true;
  hub_->SetSelectedReportIndex(kIncomeExpense);
  ASSERT_NE(Show(), nullptr);
  ASSERT_NE(ReportView(), nullptr);
  EXPECT_EQ(ReportView()->property("kind").toString(), "phone");
  // A report without a phone view gets its wide one.
  Click(Pill(kCashFlow));
  ASSERT_NE(ReportView(), nullptr);
  EXPECT_NE(FindItem(ReportView(), "SankeyChart"), nullptr);
}

}  // namespace
}  // namespace quintavel::testing
