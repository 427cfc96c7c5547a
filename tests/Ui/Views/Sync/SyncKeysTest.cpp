// The sync view by keyboard alone, offscreen: the order Tab takes through a card and the screen,
// the focus each control shows, and the card's Delete coming after everything else in its card.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/ViewModels/Sync/SignInTestDoubles.h"
#include "Ui/ViewModels/Sync/SyncScreenFixture.h"
#include "Ui/Views/FocusChain.h"

namespace quintavel::testing {
namespace sync_keys_test {

// Shows one saved WebDAV remote with its editor closed and leaves the focus on the window's
// content item, so the first Tab of a test enters the view at its first stop.
class SyncKeysTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    device_ =
        std::make_unique<SyncDevice>(temp_.path() + QStringLiteral("/a"),
                                     temp_.path() + QStringLiteral("/app"), forge_, platform_);
    device_->Write(QStringLiteral("main.journal"),
                   "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n");
    device_->Open();
    const std::vector<SyncConfig> remotes{
        WebDavSyncConfig{.Id = "webdav_222222", .Server = {"https://dav"}, .Path = {"/j"}}};
    // The remote is stored before the screen loads, as loading is what turns stored remotes into
    // cards.
    ASSERT_TRUE(WaitFor(device_->config_repo->SaveRemotesAsync(remotes)).IsOk());
    WaitFor(device_->screen->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SyncView"), device_->screen.get()));
    ASSERT_NE(view_, nullptr);
    // Tab moves the active focus only in an active window, so both waits come before the first
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    // A fresh screen: nothing in it has the keyboard yet.
    Window().contentItem()->forceActiveFocus();
    DrainEvents();
  }
  void TearDown() override {
    // The base's teardown goes first because the loaded view has the device's screen as its model;
    // the device is released after it.
    QmlViewTest::TearDown();
    device_.reset();
  }
  SyncRemoteItemViewModel* Card() { return device_->screen->Remotes().At(0); }

  QTemporaryDir temp_;
  std::shared_ptr<RecordingForgeOAuth> forge_ = std::make_shared<RecordingForgeOAuth>();
  std::shared_ptr<RecordingPlatform> platform_ = std::make_shared<RecordingPlatform>();
  std::unique_ptr<SyncDevice> device_;
  QQuickItem* view_ = nullptr;
};

TEST_F(SyncKeysTest, TabGoesThroughTheCardThenAddRemoteWithEveryStopDrawn) {
  // There are four stops, so the fifth Tab wraps round to EditButton. The two backward steps then
  // start there and cross the same seam the other way.
  const std::vector<FocusStop> stops = TabThrough(Window(), 5);
  EXPECT_EQ(NamesOf(stops), QStringList({"EditButton", "SyncNowButton", "DeleteButton",
                                         "AddRemoteButton", "EditButton"}));
  for (const FocusStop& stop : stops) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
  // Backwards the same way, still drawn.
  const std::vector<FocusStop> back = TabThrough(Window(), 2, /*backwards=*/true);
  EXPECT_EQ(NamesOf(back), QStringList({"AddRemoteButton", "DeleteButton"}));
  for (const FocusStop& stop : back) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
}

TEST_F(SyncKeysTest, TheEditorsControlsComeBeforeDeleteAndEachShowsItsFocus) {
  // One Tab reaches EditButton and Space presses it, so the editor is opened by keyboard as well.
  // The stops gathered next begin after that button.
  TabThrough(Window(), 1);
  ASSERT_EQ(FocusName(Window().activeFocusItem()), QStringLiteral("EditButton"));
  QTest::keyClick(&Window(), Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return Card()->IsEditing(); }));
  // Fourteen steps may run past the end of the chain and name a stop twice; indexOf takes the
  // first occurrence, which is the one from the first pass.
  const std::vector<FocusStop> stops = TabThrough(Window(), 14);
  const QStringList names = NamesOf(stops);
  const qsizetype remove = names.indexOf(QStringLiteral("DeleteButton"));
  ASSERT_GE(remove, 0) << names.join(u',').toStdString();
  // Delete is the card's last stop: the editor's fields and Test Connection come first, Add
  // Remote follows.
  EXPECT_GT(remove, names.indexOf(QStringLiteral("ServerUrlField")));
  EXPECT_GT(remove, names.indexOf(QStringLiteral("TestConnectionButton")));
  // indexOf gives -1 for a missing name, and the two comparisons above would accept that, so
  // presence is checked on its own.
  EXPECT_GE(names.indexOf(QStringLiteral("ServerUrlField")), 0);
  EXPECT_GE(names.indexOf(QStringLiteral("TestConnectionButton")), 0);
  // value() returns an empty string past the end of the list, so a Delete at the last step fails
  // the comparison and does not read out of range.
  EXPECT_EQ(names.value(remove + 1), QStringLiteral("AddRemoteButton"));
  for (const FocusStop& stop : stops) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
}

TEST_F(SyncKeysTest, ABlindTabFourTimesAndSpaceLeavesTheRemoteUnarmed) {
  // With the editor closed the fourth stop is AddRemoteButton, one past Delete, so Space presses
  // that and must leave the existing card's deletion unarmed.
  for (int i = 0; i < 4; ++i) QTest::keyClick(&Window(), Qt::Key_Tab);
  QTest::keyClick(&Window(), Qt::Key_Space);
  DrainEvents();
  EXPECT_FALSE(Card()->IsPendingDelete());
  ASSERT_TRUE(WaitUntil([&] { return device_->screen->Remotes().rowCount() >= 1; }));
  EXPECT_EQ(device_->screen->Remotes().At(0), Card());
}

TEST_F(SyncKeysTest, TheConflictQuestionsCancelAndApplyShowTheirFocus) {
  auto hunks = std::make_shared<std::vector<ConflictHunk>>();
  ConflictHunk hunk;
  hunk.Index = 0;
  hunk.OursText = QStringLiteral("2024-01-01 Ours\n    Expenses:Food    $3.00");
  hunk.TheirsText = QStringLiteral("2024-01-01 Theirs\n    Expenses:Food    $4.00");
  hunks->push_back(hunk);
  FileConflictAnalysis analysis;
  analysis.RelativePath = QStringLiteral("main.journal");
  analysis.IsJournal = true;
  analysis.Hunks = hunks;
  // A QCoro task starts running when it is called, so the card is already asking while the test
  // goes on. The task stays pending until the answer is submitted at the end.
  QCoro::Task<std::vector<FileConflictResolution>> question =
      Card()->ResolveDetailedAsync({analysis}, CancellationToken());
  ASSERT_TRUE(WaitUntil([&] {
    QQuickItem* panel = FindItem(view_, "ConflictPanel");
    return panel != nullptr && panel->isVisible();
  }));
  const std::vector<FocusStop> stops = TabThrough(Window(), 12);
  const QStringList names = NamesOf(stops);
  for (const char* name : {"ConflictCancelButton", "ApplyResolutionsButton"}) {
    const qsizetype at = names.indexOf(QLatin1String(name));
    // This has to stop the test, since the index is cast to an unsigned type below and -1 would
    // become a huge position.
    ASSERT_GE(at, 0) << name << " in " << names.join(u',').toStdString();
    EXPECT_TRUE(stops[static_cast<std::size_t>(at)].Drawn) << name;
  }
  // Submitting lets the pending question finish before TearDown destroys the card that is asking
  // it.
  Card()->SubmitDetailedConflictResolutionsCommand()->Execute();
  WaitFor(std::move(question));
}

}  // namespace sync_keys_test
}  // namespace quintavel::testing
