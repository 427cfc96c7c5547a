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
#include "Ui/Controls/DataGridController.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"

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

// Undo and redo reload the journal: the record under the pointer stays at the same height in
// the register, and stays selected.
TEST_F(UndoKeysTest, AfterUndoAndRedoTheRecordUnderThePointerStaysWhereItWasAndSelected) {
  auto records = root_.Resolve<RecordsViewModel>();
  main_->NavigateToRecords();
  QQuickItem* grid = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QQuickItem* item : view_->findChildren<QQuickItem*>(QStringLiteral("RecordGrid"))) {
      if (item->isVisible() && item->width() > 0) grid = item;
    }
    return grid != nullptr && records->Records().rowCount() > 60 && !records->IsQuerying();
  }));
  auto* list = grid->property("listView").value<QQuickItem*>();
  auto* controller = grid->property("controller").value<DataGridController*>();
  const double row_height = grid->property("rowHeight").toDouble();
  // Scrolled some way down; the pointer on the drag handle of a row in the middle, pressed to
  // select it.
  list->setProperty("contentY", 30 * row_height + 7);
  DrainEvents();
  const double header = list->y();
  const QPoint pointer =
      grid->mapToScene(QPointF(controller->columnX(0) + 5, header + 8.5 * row_height)).toPoint();
  const auto row_at_pointer = [&]() -> RecordRowViewModel* {
    const QPointF in_list = list->mapFromScene(pointer);
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index),
                              Q_ARG(qreal, in_list.x() + list->property("contentX").toReal()),
                              Q_ARG(qreal, in_list.y() + list->property("contentY").toReal()));
    return index >= 0 ? records->Records().At(index) : nullptr;
  };
  QTest::mouseMove(&Window(), pointer);
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, pointer);
  DrainEvents();
  RecordRowViewModel* hovered = row_at_pointer();
  ASSERT_NE(hovered, nullptr);
  ASSERT_EQ(records->SelectedRecord(), hovered);
  const RecordId id = hovered->Id();
  const int index = records->Records().IndexOf(hovered);
  ASSERT_GE(index, 35);

  // An edit of a row above it, written and committed.
  const QString tip = Tip();
  RecordRowViewModel* above = records->Records().At(index - 3);
  const QString memo = above->Memo();
  above->SetMemo(memo + QStringLiteral(" (changed)"));
  WaitFor(records->SaveRecordAsync(above));
  ASSERT_TRUE(WaitUntil([&] { return Tip() != tip && !records->IsSaving(); }));

  const auto stays = [&](const char* when) {
    SCOPED_TRACE(when);
    WaitFor(records->WaitForQueriesAsync());
    DrainEvents();
    RecordRowViewModel* now = row_at_pointer();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Id(), id) << now->Payee().toStdString();
    ASSERT_NE(records->SelectedRecord(), nullptr);
    EXPECT_EQ(records->SelectedRecord()->Id(), id);
    EXPECT_EQ(controller->CurrentItem(), records->SelectedRecord());
  };
  Key(Qt::Key_Z);
  ASSERT_TRUE(WaitUntil([&] {
    return git_->CanRedo() && !records->IsLoading() && records->Records().rowCount() > index &&
           records->Records().At(index - 3)->Memo() == memo;
  }));
  stays("undo");
  Key(Qt::Key_Y);
  ASSERT_TRUE(WaitUntil([&] {
    return !git_->CanRedo() && !records->IsLoading() && records->Records().rowCount() > index &&
           records->Records().At(index - 3)->Memo() != memo;
  }));
  stays("redo");
}

}  // namespace
}  // namespace quintavel::testing
