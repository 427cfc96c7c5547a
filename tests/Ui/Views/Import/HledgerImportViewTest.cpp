/*
 * Walks the hledger import page through its start, mapping and review panels, with one test that
 * carries its state from step to step. Files are written by the screen fixture and handed over
 * through the fake dialog's next_file, which must be set before the button that opens the dialog
 * is pressed. The page works after each press on its own time, so the test waits for a panel or
 * message to show before it goes on.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QQuickItem>
#include <QTest>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/BankFileImportScreen.h"

namespace quintavel::testing {
namespace {

// The hledger page over the real page model and journal, walked by pointer from the file choice
// to the review.
class HledgerImportViewTest : public QmlViewTest {
 protected:
  HledgerImportViewTest() {
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
    // hence EXPECT.
    EXPECT_TRUE(screen_.Load(
        "account Assets:Checking\n\n2024-03-02 Grocer\n    Assets:Checking    $-12.50\n"
        "    Expenses:Food    $12.50\n"));
  }
  void TearDown() override { QmlViewTest::TearDown(); }

  void Show() {
    view_ = qobject_cast<QQuickItem*>(
        LoadView(QStringLiteral("HledgerImportView"), screen_.hledger.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(1000, 700);
    view_->setSize(QSizeF(1000, 700));
    DrainEvents();
  }
  void ClickCentre(QQuickItem* item) {
    // A failed ASSERT leaves only this helper: the test is marked as failed but carries on after
    // the call.
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }

  // Declared before screen_, so it is constructed before the screen and destroyed after it.
  review_fixtures::ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(HledgerImportViewTest, TheFileChoiceLeadsThroughTheMapToTheReview) {
  Show();
  // The three panels can all be found from the start, so visibility, not existence, tells which
  // step is showing.
  QQuickItem* start = FindItem(view_, "HledgerStartPanel");
  QQuickItem* mapping = FindItem(view_, "HledgerMappingPanel");
  QQuickItem* review = FindItem(view_, "HledgerReviewPanel");
  EXPECT_TRUE(start->isVisible());
  EXPECT_FALSE(mapping->isVisible());
  EXPECT_FALSE(review->isVisible());

  // A journal without transactions: the error box, and the page stays usable.
  screen_.dialogs->next_file =
      screen_.Statement(QStringLiteral("empty.journal"), "account Assets:Bank\n");
  ClickCentre(FindItem(view_, "SelectJournalButton"));
  QQuickItem* error = FindItem(view_, "HledgerError");
  ASSERT_TRUE(WaitUntil([&] { return error->isVisible(); }));

  // Rules: the count shows with the notice of a second import beside it.
  const QString rules =
      screen_.Statement(QStringLiteral("bank.rules"), "if COFFEE\n  account2 Expenses:Food\n");
  screen_.dialogs->next_file = rules;
  ClickCentre(FindItem(view_, "SelectRulesButton"));
  QQuickItem* count = FindItem(view_, "RulesCount");
  ASSERT_TRUE(WaitUntil([&] { return count->isVisible(); }));
  EXPECT_EQ(count->property("text").toString(), "1 rules imported.");
  // next_file still names the same rules file, so its one rule is met a second time: the note
  // reports it and the count stays on show.
  ClickCentre(FindItem(view_, "SelectRulesButton"));
  QQuickItem* note = FindItem(view_, "RulesNote");
  ASSERT_TRUE(WaitUntil([&] { return note->isVisible(); }));
  EXPECT_EQ(note->property("text").toString(), "All 1 rules already exist.");
  EXPECT_TRUE(count->isVisible());

  // The second posting has no amount, which hledger's format allows: it balances the first and
  // stands for $3.00.
  screen_.dialogs->next_file =
      screen_.Statement(QStringLiteral("books.journal"),
                        "2024-03-04 Bakery\n    Assets:Bank    $-3.00\n    Expenses:Food\n");
  ClickCentre(FindItem(view_, "SelectJournalButton"));
  ASSERT_TRUE(WaitUntil([&] { return mapping->isVisible(); }));
  EXPECT_FALSE(start->isVisible());
  // A journal that can be read also clears the error left by the empty one.
  EXPECT_FALSE(error->isVisible());

  QQuickItem* next = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    // Looked up again on each try, since the button may not be there yet when the panel first
    // shows.
    next = FindItem(mapping, "MappingNextButton");
    return next != nullptr && next->isVisible();
  }));
  ClickCentre(next);
  ASSERT_TRUE(WaitUntil([&] { return review->isVisible(); }));
  EXPECT_FALSE(mapping->isVisible());
  EXPECT_FALSE(start->isVisible());
  ImportReviewViewModel* model = screen_.hledger->ReviewViewModel();
  ASSERT_NE(model, nullptr);
  // The outcome is not checked. The wait gives the review time to finish its work before the test
  // ends and the fixture is destroyed.
  WaitUntil([model] { return !model->IsBusy(); });
  DrainEvents();
}

}  // namespace
}  // namespace quintavel::testing
