// Control+Z and Control+Y in the whole program: the main view over the composition root with the
// demo journal, whose folder has its git history.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "Application/Contracts/IGitService.h"
#include "Composition/CompositionModules.h"
#include "Composition/UiComposition.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel::testing {
namespace {

class UndoKeysTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ViewRegistry::Register();
    root_.Add<ApplicationFolder>([folder = home_.filePath(QStringLiteral("app"))](UiComposition&) {
      return std::make_shared<ApplicationFolder>(ApplicationFolder{folder});
    });
    main_ = root_.Resolve<MainViewModel>();
    QQmlEngine::setObjectOwnership(main_.get(), QQmlEngine::CppOwnership);
    WaitFor(main_->InitializeAsync());
    main_->SetIsTermsAccepted(true);
    WaitFor(main_->AcceptTermsAsync());
    WaitFor(main_->Journals()->LoadDemoAsync());
    ASSERT_TRUE(WaitUntil([&] { return main_->IsJournalLoaded(); }));
    git_ = root_.Resolve<IGitService>();
    ASSERT_TRUE(git_->CanUndo());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("MainView"), main_.get()));
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    main_.reset();
    root_.Dispose();
    ViewLocator::Reset();
  }

  QString Tip() {
    auto history = WaitFor(git_->GetHistoryAsync(0, 1));
    return history.IsOk() && !history.Value().empty() ? history.Value().front().Sha : QString();
  }
  // The register's search box on show (a view being replaced may still hold its own).
  QQuickItem* SearchBox() {
    for (QQuickItem* item : view_->findChildren<QQuickItem*>(QStringLiteral("SearchBox"))) {
      if (item->isVisible() && item->window() == &Window() && item->width() > 0) return item;
    }
    return nullptr;
  }
  void Key(Qt::Key key) {
    QTest::keyClick(&Window(), key, Qt::ControlModifier);
    DrainEvents();
  }

  QTemporaryDir home_;
  UiComposition root_;
  std::shared_ptr<MainViewModel> main_;
  std::shared_ptr<IGitService> git_;
  QQuickItem* view_ = nullptr;
};

TEST_F(UndoKeysTest, TheKeysUndoAndRedoFromTheRegisterAndThePlanAndEditTextInATextBox) {
  const QString tip = Tip();
  main_->NavigateToRecords();
  DrainEvents();
  Key(Qt::Key_Z);
  ASSERT_TRUE(WaitUntil([&] { return git_->CanRedo() && Tip() != tip; }));

  main_->NavigateToPlan();
  DrainEvents();
  Key(Qt::Key_Y);
  ASSERT_TRUE(WaitUntil([&] { return !git_->CanRedo(); }));
  EXPECT_EQ(Tip(), tip);

  // In the register's search box the keys are the box's own.
  main_->NavigateToRecords();
  QQuickItem* box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = SearchBox()) != nullptr; }));
  const QPointF centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  DrainEvents();
  ASSERT_TRUE(box->hasActiveFocus());
  for (const char key : {'a', 'b'}) QTest::keyClick(&Window(), key);
  DrainEvents();
  ASSERT_EQ(box->property("text").toString(), "ab");
  Key(Qt::Key_Z);
  EXPECT_NE(box->property("text").toString(), "ab") << "undone in the box";
  EXPECT_FALSE(git_->CanRedo());
  EXPECT_EQ(Tip(), tip);
}

}  // namespace
}  // namespace quintavel::testing
