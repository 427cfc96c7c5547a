/*
 * Tests the desktop and phone history views over a fake git service, from the commit list to the
 * diff, restore, undo and paging. A test sets up the fake first, because Show loads the model
 * before it builds the view. Clicks, drags and wheel turns then go through the window, and the
 * outcome is read from the model, the visible items and the calls the fake recorded. Diffs arrive
 * asynchronously, so tests wait on the line count or the cap flag and drain events before reading
 * the lines.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/HistoryScreen.h"
#include "Ui/Themes/Theme.h"

namespace quintavel::testing {
namespace {

class HistoryViewTest : public QmlViewTest {
 protected:
  // Loads `view_name` over a history of `commits` commits; commit 1 (the second row) changed
  // three lines of a file.
  void Show(const char* view_name, int commits) {
    screen_.git->commit_count = commits;
    // Commits are indexed from the newest, while their messages count from the oldest. Index 1 is
    // therefore "c2" among 3 commits and "c249" among 250. The change drops b and adds B and e,
    // which makes 7 diff lines: a file header, a, b, B, c, d and e.
    screen_.git->changes[FakeGitService::ShaOf(1)] = {CommitFileChange{
        "main.journal", QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nB\nc\nd\ne")}};
    WaitFor(Vm().LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QString::fromLatin1(view_name), &Vm()));
    ASSERT_NE(view_, nullptr);
    DrainEvents();
  }

  HistoryViewModel& Vm() { return *screen_.vm; }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  bool Visible(const char* name) {
    QQuickItem* item = Named(name);
    // A missing item counts as not visible, so a false result does not tell whether the item
    // exists.
    return item != nullptr && item->isVisible();
  }
  // The visible item named `name` whose text is `text`.
  QQuickItem* WithText(const char* name, const QString& text) {
    // Rows and lines share one object name, so the text picks the right one. When none fits, the
    // failure is recorded without ending the test and null is returned.
    for (QQuickItem* item : FindItems(view_, name)) {
      if (item->isVisible() && item->property("text").toString() == text) return item;
    }
    ADD_FAILURE() << "no visible " << name << " showing " << text.toStdString();
    return nullptr;
  }
  QStringList Texts(const char* name) {
    QStringList texts;
    for (QQuickItem* item : FindItems(view_, name)) {
      if (item->isVisible()) texts << item->property("text").toString();
    }
    return texts;
  }
  void Wheel(QQuickItem* over, int steps_down) {
    const QPointF at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    for (int i = 0; i < steps_down; ++i) {
      // An angle delta of -120 is one notch of an ordinary wheel, turned downwards. The event is
      // sent straight to the window at the item's centre, in window coordinates.
      QWheelEvent event(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&Window(), &event);
      DrainEvents();
    }
  }
  QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }

  FakeHistoryScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(HistoryViewTest, ClickingACommitShowsItsDiffBesideItsLineNumbers) {
  Show("HistoryView", 3);
  EXPECT_TRUE(Visible("DiffHint"));
  EXPECT_EQ(Texts("HeaderText").mid(0, 4), (QStringList{"When", "Change", "By", "ID"}));

  Click(WithText("HistoryCellText", "c2"));
  EXPECT_EQ(Vm().SelectedCommit(), Vm().Commits().At(1));
  ASSERT_TRUE(WaitUntil([&] { return Vm().DiffLineCount() == 7; }));
  DrainEvents();
  EXPECT_FALSE(Visible("DiffHint"));
  EXPECT_EQ(Texts("DiffLineText"), (QStringList{"--- main.journal", "a", "b", "B", "c", "d", "e"}));
  // The header has no number. The removed b and the added B both show 2, the first counted in the
  // old text and the second in the new.
  EXPECT_EQ(Texts("DiffLineNo"), (QStringList{"", "1", "2", "2", "3", "4", "5"}));
  const Theme theme;
  EXPECT_EQ(WithText("DiffLineText", "b")->property("color").value<QColor>(), theme.Destructive());
  EXPECT_EQ(WithText("DiffLineText", "e")->property("color").value<QColor>(), theme.Positive());

  // A commit whose diff fails brings the hint back.
  Click(WithText("HistoryCellText", "c1"));
  // Only index 1 was given a change, and c1 is index 2. Its count drops from 7 to 0.
  ASSERT_TRUE(WaitUntil([&] { return Vm().DiffLineCount() == 0; }));
  DrainEvents();
  EXPECT_TRUE(Visible("DiffHint"));
}

TEST_F(HistoryViewTest, RestoreAsksForASecondPressAndUndoAndRedoFollowTheService) {
  // Set before Show, so that the view comes up with Redo already off.
  screen_.git->can_redo = false;
  Show("HistoryView", 3);
  QQuickItem* restore = Named("RestoreButton");
  EXPECT_FALSE(restore->isEnabled());
  EXPECT_EQ(restore->property("text").toString(), "Restore");
  EXPECT_TRUE(Named("UndoButton")->isEnabled());
  EXPECT_FALSE(Named("RedoButton")->isEnabled());

  Click(WithText("HistoryCellText", "c3"));
  EXPECT_FALSE(restore->isEnabled()) << "the current commit";
  EXPECT_EQ(restore->property("text").toString(), "Restore to 0000000");

  Click(WithText("HistoryCellText", "c1"));
  ASSERT_TRUE(restore->isEnabled());
  Click(restore);
  EXPECT_EQ(restore->property("text").toString(), "Confirm restore to 0000000");
  // The first press just changes the label; the service must not have been called yet.
  EXPECT_TRUE(screen_.git->calls.isEmpty());
  Click(restore);
  ASSERT_TRUE(WaitUntil([&] { return !screen_.git->calls.isEmpty(); }));
  // The short id reads 0000000 for c3 and c1 alike, so the label cannot tell them apart. The full
  // id in the recorded call proves that the selected commit was the one restored.
  EXPECT_EQ(screen_.git->calls, QStringList{"restore " + FakeGitService::ShaOf(2)});

  Click(Named("UndoButton"));
  ASSERT_TRUE(WaitUntil([&] { return screen_.git->calls.size() == 2; }));
  EXPECT_EQ(screen_.git->calls.back(), "undo 1");
}

TEST_F(HistoryViewTest, ScrollingToTheEndOfTheGridLoadsTheNextPage) {
  Show("HistoryView", 250);
  ASSERT_EQ(Vm().Commits().rowCount(), 100);
  // The rows of the first 70 per cent report nothing.
  Wheel(Named("CommitGrid"), 5);
  EXPECT_EQ(Vm().ScrollPercent(), 0);
  // The limit of 400 turns makes a page that never loads end in a failed check instead of an
  // endless loop. The loop also stops as soon as the count leaves 100, so no second page is asked
  // for.
  for (int i = 0; i < 400 && Vm().Commits().rowCount() == 100; ++i) Wheel(Named("CommitGrid"), 1);
  EXPECT_EQ(Vm().Commits().rowCount(), 200);
  // Each request asks for 101 commits while a page adds 100 rows: first from 0, then from 100.
  EXPECT_EQ(screen_.git->history_calls, (std::vector<std::pair<int, int>>{{0, 101}, {100, 101}}));
}

TEST_F(HistoryViewTest, WithoutARepositoryOnlyTheEmptyStateShows) {
  screen_.git->open = false;
  Show("HistoryView", 0);
  EXPECT_TRUE(Visible("EmptyState"));
  EXPECT_FALSE(Visible("CommitGrid"));
  EXPECT_FALSE(Visible("DiffPanel"));
  EXPECT_NE(WithText("", "No journal open"), nullptr);
}

TEST_F(HistoryViewTest, DraggingOverLinesSelectsThemAndControlCCopiesThem) {
  Show("HistoryView", 3);
  Click(WithText("HistoryCellText", "c2"));
  ASSERT_TRUE(WaitUntil([&] { return Vm().DiffLineCount() == 7; }));
  DrainEvents();
  const QPoint from = Centre(WithText("DiffLineText", "a"));
  const QPoint to = Centre(WithText("DiffLineText", "B"));
  // The drag is sent as a press, a move and a release, ending on B. It covers a, b and B, so
  // removed and added lines are both taken, and the copy leaves out the line numbers.
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(&Window(), to);
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, to);
  DrainEvents();
  QTest::keyClick(&Window(), Qt::Key_C, Qt::ControlModifier);
  DrainEvents();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\nb\nB");

  // Shift extends from the first line pressed.
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::ShiftModifier,
                    Centre(WithText("DiffLineText", "e")));
  QTest::keyClick(&Window(), Qt::Key_C, Qt::ControlModifier);
  DrainEvents();
  // The anchor is still a, so the selection grows from three lines to six.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\nb\nB\nc\nd\ne");
}

TEST_F(HistoryViewTest, AVeryLongDiffOffersTheRest) {
  QStringList lines;
  for (int i = 0; i < 2500; ++i) lines << QStringLiteral("line %1").arg(i);
  // With no old text the whole file counts as added. Its 2500 lines and the file header make 2501,
  // of which the first 2000 are shown.
  screen_.git->changes[FakeGitService::ShaOf(2)] = {
      CommitFileChange{"all.journal", std::nullopt, lines.join(u'\n')}};
  Show("HistoryView", 3);
  Click(WithText("HistoryCellText", "c1"));
  ASSERT_TRUE(WaitUntil([&] { return Vm().IsDiffCapped(); }));
  DrainEvents();
  EXPECT_EQ(Named("DiffCapText")->property("text").toString(),
            "Showing the first 2000 of 2501 lines.");
  Click(Named("ShowAllDiffButton"));
  EXPECT_EQ(Vm().DiffLineCount(), 2501);
  EXPECT_FALSE(Visible("DiffCapStrip"));
}

TEST_F(HistoryViewTest, OnAPhoneTheCardsSelectAndScrollingThemLoadsTheNextPage) {
  // The window takes the phone's size before loading, and the view itself is given the same size
  // afterwards.
  Window().resize(390, 844);
  Show("MobileHistoryView", 250);
  view_->setSize(QSizeF(390, 844));
  DrainEvents();
  EXPECT_TRUE(Visible("DiffHint"));
  Click(WithText("CardMessage", "c249"));
  EXPECT_EQ(Vm().SelectedCommit(), Vm().Commits().At(1));
  ASSERT_TRUE(WaitUntil([&] { return Vm().DiffLineCount() == 7; }));

  // The list flicks on the wheel: give each turn time to move it.
  for (int i = 0; i < 200 && Vm().Commits().rowCount() == 100; ++i) {
    Wheel(Named("CommitList"), 1);
    // The result is deliberately unused: the wait ends early when a page arrives, and the loop's
    // own condition decides whether to turn again.
    WaitUntil([&] { return Vm().Commits().rowCount() > 100; }, std::chrono::milliseconds(50));
  }
  // A flick still running may go on to the last page.
  EXPECT_GE(Vm().Commits().rowCount(), 200);
  // Checked first, because the next line reads the second entry. Later requests are not compared,
  // since a running flick may add one.
  ASSERT_GE(screen_.git->history_calls.size(), 2u);
  EXPECT_EQ(screen_.git->history_calls[1], (std::pair<int, int>{100, 101}));
}

}  // namespace
}  // namespace quintavel::testing
