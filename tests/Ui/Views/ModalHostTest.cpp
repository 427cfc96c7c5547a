/*
 * Drives the main view's modal layer with key events over a real modal service. Tests push dialogs
 * through Show(), drain the event queue, then read back the layer's visibility, the title of the
 * hosted view and the blur radius of the shell behind it. A test keeps its own copy of the
 * completion source it hands to a dialog, so it can await the answer after the dialog has left the
 * stack. The task from Show() stays pending until the dialog is answered, so a test answers or
 * cancels what it opened before it ends.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Common/Bus/LocalBus.h"
#include "Support/QmlViewTest.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/FixtureModals.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Services/ModalService.h"
#include "Ui/Services/ViewLocator.h"

namespace quintavel::testing {
namespace {

// The main view's modal layer over a real modal service.
class ModalHostTest : public QmlViewTest {
 protected:
  ModalHostTest() {
    // The locator's registrations are static state, so they are cleared before and after a test;
    // otherwise one fixture's views would still be registered in the next.
    ViewLocator::Reset();
    ViewLocator::Register<TitledModal>(
        QUrl::fromLocalFile(TestDataPath(QStringLiteral("Ui/Fixtures/ModalFixtureView.qml")))
            .toString());
  }
  ~ModalHostTest() override { ViewLocator::Reset(); }

  void SetUp() override {
    QObject* view = LoadView(QStringLiteral("MainView"), shell_.Make().get());
    ASSERT_NE(view, nullptr);
    layer_ = view->findChild<QQuickItem*>(QStringLiteral("ModalLayer"));
    host_ = view->findChild<QQuickItem*>(QStringLiteral("ModalHost"));
    shell_container_ = view->findChild<QQuickItem*>(QStringLiteral("ShellContainer"));
    ASSERT_NE(shell_container_, nullptr);
    ASSERT_NE(layer_, nullptr);
    ASSERT_NE(host_, nullptr);
    // Key clicks and focus checks need an active window, and activation arrives asynchronously, so
    // it is awaited here.
    Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  }

  // Shows a dialog the way the command handlers do: until it answers, then off the stack.
  QCoro::Task<> Show(std::shared_ptr<TitledModal> modal,
                     TaskCompletionSource<StorageChoice> reply) {
    return modals_.ShowModalAsync<StorageChoice>(std::move(modal), std::move(reply));
  }

  QString ShownTitle() const {
    auto* view = host_->property("view").value<QQuickItem*>();
    return view ? view->property("title").toString() : QStringLiteral("<none>");
  }

  // The order matters: the shell works in folder_, and modals_ is a reference reached through
  // shell_, so both must be built before it.
  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  ModalService& modals_ = *shell_.modals;
  QQuickItem* layer_ = nullptr;
  QQuickItem* host_ = nullptr;
  QQuickItem* shell_container_ = nullptr;
};

TEST_F(ModalHostTest, TheLayerIsHiddenWhileNoDialogIsOpenAndEscapeDoesNothing) {
  EXPECT_FALSE(layer_->isVisible());
  QTest::keyClick(&Window(), Qt::Key_Escape);
  DrainEvents();
  EXPECT_FALSE(modals_.HasModals());
}

TEST_F(ModalHostTest, ShowsTheTopDialogAndEscapeCancelsOnlyIt) {
  auto below = MakeModal<TitledModal>(QStringLiteral("Below"));
  auto top = MakeModal<TitledModal>(QStringLiteral("Top"));
  TaskCompletionSource<StorageChoice> below_reply;
  TaskCompletionSource<StorageChoice> top_reply;
  QCoro::Task<> below_shown = Show(below, below_reply);
  QCoro::Task<> top_shown = Show(top, top_reply);
  DrainEvents();
  EXPECT_TRUE(layer_->isVisible());
  EXPECT_EQ(ShownTitle(), "Top");
  // The shell behind the dialogs is blurred.
  EXPECT_EQ(shell_container_->property("radius").toReal(), 10);

  QTest::keyClick(&Window(), Qt::Key_Escape, Qt::ShiftModifier);
  WaitFor(std::move(top_shown));
  DrainEvents();

  // A cancelled TitledModal answers Allow. The lower dialog is given Deny further down, so swapped
  // replies would show.
  EXPECT_EQ(WaitFor(top_reply.Task()), StorageChoice::Allow);
  EXPECT_FALSE(below_reply.IsCompleted());
  EXPECT_TRUE(modals_.HasModals());
  EXPECT_EQ(ShownTitle(), "Below");
  EXPECT_TRUE(layer_->isVisible());

  below->Answer(StorageChoice::Deny);
  WaitFor(std::move(below_shown));
  DrainEvents();
  EXPECT_EQ(WaitFor(below_reply.Task()), StorageChoice::Deny);
  EXPECT_FALSE(layer_->isVisible());
  EXPECT_EQ(shell_container_->property("radius").toReal(), 0);
}

TEST_F(ModalHostTest, TheKeyboardFocusMovesIntoTheShownDialog) {
  auto modal = MakeModal<TitledModal>(QStringLiteral("Focus"));
  TaskCompletionSource<StorageChoice> reply;
  QCoro::Task<> shown = Show(modal, reply);
  // Focus moves only after the view is built and events have run, so it is polled rather than read
  // once.
  ASSERT_TRUE(WaitUntil([&] {
    QQuickItem* focused = Window().activeFocusItem();
    return focused && focused->objectName() == QStringLiteral("NameField");
  }));
  modal->Cancel();
  WaitFor(std::move(shown));
}

}  // namespace
}  // namespace quintavel::testing
