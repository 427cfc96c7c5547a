#include <gtest/gtest.h>

#include <QLocale>
#include <QQuickItem>
#include <memory>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/BankFileImportScreen.h"

namespace quintavel::testing {
namespace bank_file_import_view_test {

constexpr char kJournal[] =
    "account Assets:Checking\n"
    "account Expenses:Food\n"
    "\n"
    "2024-03-02 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food    $12.50\n";

// The bank-file page over the real wizard, offscreen, driven by keys.
class BankFileImportViewTest : public QmlViewTest {
 protected:
  BankFileImportViewTest() { EXPECT_TRUE(screen_.Load(kJournal)); }
  void TearDown() override { QmlViewTest::TearDown(); }

  void Show() {
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("BankFileImportView"), &Wizard()));
    ASSERT_NE(view_, nullptr);
    Window().resize(1000, 700);
    view_->setSize(QSizeF(1000, 700));
    DrainEvents();
  }
  BankFileImportViewModel& Wizard() { return *screen_.wizard; }
  void PickChecking() {
    screen_.dialogs->next_file = screen_.Statement(
        QStringLiteral("checking.csv"), "Date,Description,Amount\n2024-03-01,Coffee,-4.50\n");
    WaitFor(Wizard().SelectFileCommand()->ExecuteAsync());
  }
  void Enter() {
    view_->forceActiveFocus();
    PressKey(Window(), Qt::Key_Return);
    DrainEvents();
  }

  review_fixtures::ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(BankFileImportViewTest, EnterGoesNextOnlyWhileNoReviewIsOpenAndNothingLoads) {
  Show();
  PickChecking();
  // After a file is picked the account box has the keys.
  ASSERT_TRUE(WaitUntil([&] {
    QQuickItem* focused = Window().activeFocusItem();
    QQuickItem* box = FindItem(view_, "AccountAutoComplete");
    return focused != nullptr && box != nullptr && box->isAncestorOf(focused);
  }));
  // Without an account nothing goes on.
  Enter();
  EXPECT_FALSE(Wizard().IsReviewOpen());

  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  // While a step is loading, Enter waits.
  screen_.dialogs->gate.emplace();
  Wizard().SelectFileCommand()->Execute();
  ASSERT_TRUE(Wizard().IsLoading());
  Enter();
  EXPECT_FALSE(Wizard().GoNextCommand()->IsRunning());
  EXPECT_FALSE(Wizard().IsReviewOpen());
  screen_.dialogs->gate->SetResult();
  screen_.dialogs->gate.reset();
  ASSERT_TRUE(WaitUntil([&] { return !Wizard().IsLoading(); }));

  Enter();
  ASSERT_TRUE(WaitUntil([&] { return Wizard().IsReviewOpen(); }));
  // The run ends once the review has read its settings; the journal must outlive it.
  ASSERT_TRUE(WaitUntil([&] { return !Wizard().GoNextCommand()->IsRunning(); }));
  ImportReviewViewModel* review = Wizard().ReviewViewModel();
  ASSERT_NE(review, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return FindItem(view_, "ImportReviewRoot") != nullptr; }));
  EXPECT_FALSE(FindItem(view_, "BankFileImportViewHeader")->isVisible());

  // A key the review leaves alone reaches the page, which no longer goes next: the review being
  // worked on stays.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(view_, &press);
  DrainEvents();
  EXPECT_EQ(Wizard().ReviewViewModel(), review);
  EXPECT_FALSE(Wizard().GoNextCommand()->IsRunning());
}

TEST_F(BankFileImportViewTest, EnterInAClosedDropDownGoesNextAndInAnOpenOnePicksTheRow) {
  Show();
  PickChecking();
  // The page hands the keys to the account box a turn after the file is picked: once it has,
  // the focus given below stays where it is put.
  ASSERT_TRUE(WaitUntil([&] {
    QQuickItem* focused = Window().activeFocusItem();
    QQuickItem* box = FindItem(view_, "AccountAutoComplete");
    return focused != nullptr && box != nullptr && box->isAncestorOf(focused);
  }));
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  ASSERT_TRUE(WaitUntil([&] { return Wizard().CanGoNext(); }));
  // An open drop-down takes Enter for the row it shows highlighted, and the page stays.
  QQuickItem* category = FindItem(view_, "CategoryColumnChoice");
  ASSERT_NE(category, nullptr);
  category->forceActiveFocus(Qt::TabFocusReason);
  PressKey(Window(), Qt::Key_Space);
  QObject* popup = category->property("popup").value<QObject*>();
  ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); }));
  EXPECT_EQ(Wizard().SelectedCategoryColumn(), 1);
  EXPECT_FALSE(Wizard().IsReviewOpen());
  EXPECT_FALSE(Wizard().GoNextCommand()->IsRunning());

  // Closed, each of the page's drop-downs goes next on Enter.
  for (const char* name : {"DelimiterChoice", "DateColumnChoice", "CategoryColumnChoice"}) {
    if (Wizard().IsReviewOpen()) {
      Wizard().CloseReview();
      ASSERT_TRUE(WaitUntil([&] { return !Wizard().IsReviewOpen(); }));
    }
    QQuickItem* choice = FindItem(view_, name);
    ASSERT_NE(choice, nullptr) << name;
    choice->forceActiveFocus(Qt::TabFocusReason);
    PressKey(Window(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return Wizard().IsReviewOpen(); })) << name;
    ASSERT_TRUE(WaitUntil([&] { return !Wizard().GoNextCommand()->IsRunning(); })) << name;
  }
}

TEST_F(BankFileImportViewTest, TheFormFollowsTheFileAndTheMode) {
  Show();
  PickChecking();
  QQuickItem* csv_card = FindItem(view_, "CsvCard");
  QQuickItem* ofx_line = FindItem(view_, "OfxLine");
  ASSERT_NE(csv_card, nullptr);
  ASSERT_NE(ofx_line, nullptr);
  EXPECT_TRUE(csv_card->isVisible());
  EXPECT_FALSE(ofx_line->isVisible());
  EXPECT_FALSE(FindItem(view_, "SettingsStack")->isEnabled());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  EXPECT_TRUE(FindItem(view_, "SettingsStack")->isEnabled());
  EXPECT_TRUE(FindItem(view_, "AmountColumnChoice")->isVisible());
  Wizard().SetUseSplitAmounts(true);
  EXPECT_FALSE(FindItem(view_, "AmountColumnChoice")->isVisible());
  EXPECT_TRUE(FindItem(view_, "InflowColumnChoice")->isVisible());
  EXPECT_NE(FindItem(view_, "ReviewButton"), nullptr);
  Wizard().SetNewJournalHandler(
      [](std::vector<BankRecord>, QString, QString) -> QCoro::Task<> { co_return; });
  EXPECT_NE(FindItem(view_, "CreateJournalButton"), nullptr);
}

// A second statement that starts part-way through 2 March lists the Grocer but not the cheque
// written that day, which the bank has not cleared: the cheque is offered for removal, unticked,
// and Apply keeps it while it adds the statement's new row.
TEST_F(BankFileImportViewTest, ARecordTheStatementLacksStartsUntickedAndApplyKeepsIt) {
  ASSERT_TRUE(screen_.Load(QByteArray(kJournal) + "\n2024-03-02 Cheque 104\n"
                                                  "    Assets:Checking    $-200.00\n"
                                                  "    Expenses:Food    $200.00\n"));
  Show();
  screen_.dialogs->next_file =
      screen_.Statement(QStringLiteral("march.csv"),
                        "Date,Description,Amount\n2024-03-02,Grocer,-12.50\n"
                        "2024-03-03,Bakery,-3.00\n");
  WaitFor(Wizard().SelectFileCommand()->ExecuteAsync());
  Wizard().SetDefaultAccount(QStringLiteral("Assets:Checking"));
  Enter();
  ASSERT_TRUE(WaitUntil([&] { return Wizard().IsReviewOpen(); }));
  ASSERT_TRUE(WaitUntil([&] { return !Wizard().GoNextCommand()->IsRunning(); }));
  ImportReviewViewModel* review = Wizard().ReviewViewModel();
  ASSERT_NE(review, nullptr);

  QQuickItem* cheque_check = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QQuickItem* row : FindItems(view_, "ReviewRow")) {
      auto* model = row->property("row").value<QObject*>();
      if (model == nullptr || model->property("payee").toString() != u"Cheque 104") continue;
      const QList<QQuickItem*> checks = FindItems(row, "AcceptCheck");
      if (!checks.isEmpty() && checks.first()->isVisible()) cheque_check = checks.first();
    }
    return cheque_check != nullptr;
  }));
  EXPECT_FALSE(cheque_check->property("checked").toBool());

  QQuickItem* apply = FindItem(view_, "NextOrApplyButton");
  ASSERT_NE(apply, nullptr);
  Click(apply);
  ASSERT_TRUE(WaitUntil([&] { return !Wizard().IsReviewOpen(); }));
  const QString written = QString::fromUtf8(screen_.Read(QStringLiteral("main.journal")));
  EXPECT_TRUE(written.contains(u"Cheque 104")) << written.toStdString();
  EXPECT_TRUE(written.contains(u"$-200.00")) << written.toStdString();
  EXPECT_TRUE(written.contains(u"Bakery")) << written.toStdString();
}

}  // namespace bank_file_import_view_test
}  // namespace quintavel::testing
