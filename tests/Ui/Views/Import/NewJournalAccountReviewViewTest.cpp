/*
 * Edits the proposed accounts of a new journal by keyboard and presses Create, with a create
 * callback that records the paths it is given and then fails. This shows in one pass that edits
 * made in the view reach the callback, that the exception's text ends up in the banner, and that
 * the form stays usable afterwards.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"

namespace quintavel::testing {
namespace {

// The account review's view over its real model, where only the creation of the journal is faked.
class NewJournalAccountReviewViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    // The accounts go in as Card, then Bank, but the test finds Assets:Bank in row 0 and
    // Liabilities:Card in row 1: rows do not follow the order given.
    review_ = std::make_unique<NewJournalAccountReviewViewModel>(
        QStringList{"Liabilities:Card", "Assets:Bank"}, QStringLiteral("hledger"),
        [this](QStringList paths) -> QCoro::Task<> {
          // Recorded before the throw, so a failing call leaves its paths behind as well.
          handed_.push_back(paths);
          if (fail_) throw std::runtime_error("folder is read-only");
          co_return;
        });
    view_ = qobject_cast<QQuickItem*>(
        LoadView(QStringLiteral("NewJournalAccountReviewView"), review_.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(800, 600);
    view_->setSize(QSizeF(800, 600));
    DrainEvents();
  }
  void TearDown() override { QmlViewTest::TearDown(); }
  void ClickCentre(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }

  std::unique_ptr<NewJournalAccountReviewViewModel> review_;
  QQuickItem* view_ = nullptr;
  std::vector<QStringList> handed_;
  // Creation fails unless a test clears this first.
  bool fail_ = true;
};

TEST_F(NewJournalAccountReviewViewTest, EditsByKeyReachCreateJournalAndAFailureShowsInTheBanner) {
  QQuickItem* type = FindItem(view_, "TypeBox1");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->property("currentText").toString(), "Liabilities");
  // Up from Liabilities is Assets.
  type->forceActiveFocus();
  QTest::keyClick(&Window(), Qt::Key_Up);
  DrainEvents();
  EXPECT_EQ(review_->Accounts().At(1)->AccountType(), "Assets");

  ClickCentre(FindItem(view_, "NameBox0"));
  QTest::keySequence(&Window(), QKeySequence::SelectAll);
  // The name box holds the path below the account type, so typing Bank:Checking in a row of type
  // Assets gives Assets:Bank:Checking.
  for (const char* c = "Bank:Checking"; *c != 0; ++c) QTest::keyClick(&Window(), *c);
  DrainEvents();
  EXPECT_EQ(review_->Accounts().At(0)->FullPath(), "Assets:Bank:Checking");

  QQuickItem* banner = FindItem(view_, "AccountReviewError");
  EXPECT_FALSE(banner->isVisible());
  ClickCentre(FindItem(view_, "CreateJournalButton"));
  ASSERT_TRUE(WaitUntil([&] { return banner->isVisible(); }));
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(handed_.size(), 1u);
  // Both edits arrive: row 0 has its new name, and Liabilities:Card has become Assets:Card through
  // the change of type alone.
  EXPECT_EQ(handed_[0], QStringList({"Assets:Bank:Checking", "Assets:Card"}));
  EXPECT_EQ(review_->ErrorMessageText(), "Failed to create journal: folder is read-only");
  // The edits stay for the next try.
  EXPECT_EQ(FindItem(view_, "NameBox0")->property("text").toString(), "Bank:Checking");
  EXPECT_TRUE(FindItem(view_, "CreateJournalButton")->isEnabled());
}

}  // namespace
}  // namespace quintavel::testing
