/*
 * Loads the mapping step's QML view over a real step model whose load, save and row-to-map
 * callbacks are lambdas in the fixture. The tests press and type in the window, then read the
 * result from the model or from item properties, letting queued events run in between. One test
 * goes from a blank target through the error banner to a save, and the other covers the cancel
 * button that needs two presses.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"

namespace quintavel::testing {
namespace {

// The mapping step's view over a step that keeps its maps in memory, driven by pointer and keys.
class AccountMappingStepViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    // The three callbacks load the stored maps (none here), save the finished maps, and turn a row
    // into a map.
    step_ = std::make_unique<AccountMappingStepViewModel>(
        []() -> QCoro::Task<std::vector<AccountMap>> { co_return std::vector<AccountMap>(); },
        [this](std::vector<AccountMap> maps) -> QCoro::Task<Result<Unit>> {
          // Only the number of maps is kept, which is enough to tell that both rows were saved.
          saved_ = maps.size();
          co_return Unit{};
        },
        [](const AccountMappingRowViewModel& row) {
          return AccountMap(
              AccountMap::Hledger{row.SourceKey(), row.SourceAccount(), row.TargetAccount()});
        });
    step_->SetNextButtonText(QStringLiteral("Next: Review"));
    // The second list holds the accounts that exist already. Assets:Bank is not in it, so row 0
    // starts with the New badge, while Liabilities:Card is, so row 1 has none.
    WaitFor(step_->InitializeAsync(
        {DiscoveredAccount{"Assets:Bank", "Assets:Bank", "Assets:Bank"},
         DiscoveredAccount{"Liabilities:Card", "Liabilities:Card", "Liabilities:Card"}},
        {"Assets:Checking", "Liabilities:Card"}));
    view_ =
        qobject_cast<QQuickItem*>(LoadView(QStringLiteral("AccountMappingStepView"), step_.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(900, 600);
    view_->setSize(QSizeF(900, 600));
    DrainEvents();
  }
  // GoogleTest runs TearDown before it destroys the fixture's members, so step_ still exists
  // during the base class's cleanup.
  void TearDown() override { QmlViewTest::TearDown(); }

  // The point is in the item's own coordinates and is mapped to the scene, because the click is
  // sent to the window and not to the item.
  void ClickAt(QQuickItem* item, QPointF where) {
    QTest::mouseClick(&Window(), Qt::LeftButton, {}, item->mapToScene(where).toPoint());
    DrainEvents();
  }
  void ClickCentre(QQuickItem* item) {
    ClickAt(item, QPointF(item->width() / 2, item->height() / 2));
  }

  std::unique_ptr<AccountMappingStepViewModel> step_;
  QQuickItem* view_ = nullptr;
  std::size_t saved_ = 0;
};

TEST_F(AccountMappingStepViewTest, TypingATargetFollowsTheNewBadgeAndNextSaves) {
  QQuickItem* badge = FindItem(view_, "NewBadge0");
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isVisible());
  EXPECT_FALSE(FindItem(view_, "NewBadge1")->isVisible());
  QQuickItem* next = FindItem(view_, "MappingNextButton");
  EXPECT_EQ(next->property("text").toString(), "Next: Review");

  QQuickItem* box = FindItem(view_, "TargetBox0");
  ClickCentre(box);
  QTest::keySequence(&Window(), QKeySequence::SelectAll);
  QTest::keyClick(&Window(), Qt::Key_Backspace);
  DrainEvents();
  EXPECT_EQ(step_->Accounts().At(0)->TargetAccount(), "");
  EXPECT_FALSE(badge->isVisible());

  // A blank target stops Next with the banner naming the account.
  ClickCentre(next);
  QQuickItem* error = FindItem(view_, "MappingError");
  ASSERT_TRUE(WaitUntil([&] { return error->isVisible(); }));
  EXPECT_EQ(step_->ErrorMessageText(), "Please set a target account for \"Assets:Bank\".");

  ClickCentre(box);
  // The known account is Assets:Checking, so this differs from it in case only: the text is kept
  // as typed, yet no New badge may appear.
  for (const char* c = "assets:checking"; *c != 0; ++c) QTest::keyClick(&Window(), *c);
  DrainEvents();
  EXPECT_EQ(step_->Accounts().At(0)->TargetAccount(), "assets:checking");
  EXPECT_FALSE(badge->isVisible());
  QTest::keyClick(&Window(), Qt::Key_Escape);
  DrainEvents();

  // The spy must exist before the click, or a signal sent during it would not be counted.
  QSignalSpy requested(step_.get(), &AccountMappingStepViewModel::NextRequested);
  ClickCentre(next);
  ASSERT_TRUE(WaitUntil([&] { return requested.count() == 1; }));
  EXPECT_EQ(saved_, 2u);
  EXPECT_FALSE(error->isVisible());
}

TEST_F(AccountMappingStepViewTest, CancelConfirmsOnTheSecondPressAndAPressElsewhereDisarms) {
  QSignalSpy confirmed(step_.get(), &AccountMappingStepViewModel::CancelConfirmed);
  QQuickItem* cancel = FindItem(view_, "MappingCancelButton");
  ClickCentre(cancel);
  EXPECT_TRUE(step_->IsCancelArmed());
  // Empty space of the page, right of the rows' title.
  ClickAt(view_, QPointF(view_->width() - 20, 30));
  EXPECT_FALSE(step_->IsCancelArmed());
  // The press elsewhere disarmed the button, so this one only arms it again and the next one
  // confirms.
  ClickCentre(cancel);
  EXPECT_EQ(confirmed.count(), 0);
  ClickCentre(cancel);
  EXPECT_EQ(confirmed.count(), 1);
}

}  // namespace
}  // namespace quintavel::testing
