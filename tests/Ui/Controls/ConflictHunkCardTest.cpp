#include <gtest/gtest.h>

#include <QFont>
#include <QQuickItem>
#include <memory>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/ViewModels/ConflictHunkViewModel.h"

namespace quintavel::testing {
namespace conflict_hunk_card_test {

ParsedBlock Transaction(const QString& payee, const QString& amount) {
  ParsedBlock block;
  block.Kind = ParsedBlockKind::Transaction;
  block.RawText = QStringLiteral("2025-01-05 ") + payee;
  block.Transaction = ParsedTransaction{
      QStringLiteral("2025-01-05"), QString(), payee,
      std::make_shared<const std::vector<ParsedPosting>>(
          std::vector<ParsedPosting>{{QStringLiteral("Expenses:Food"), amount},
                                     {QStringLiteral("Assets:Checking"), QString()}})};
  return block;
}

ConflictHunk EditedOnBoth() {
  ConflictHunk hunk;
  hunk.OursParsed = Transaction(QStringLiteral("Grocer"), QStringLiteral("$12.50"));
  hunk.OursText = QStringLiteral("2025-01-05 Grocer\n    Expenses:Food        $12.50");
  hunk.TheirsParsed = Transaction(QStringLiteral("Grocer"), QStringLiteral("$13.00"));
  hunk.TheirsText = QStringLiteral("2025-01-05 Grocer\n    Expenses:Food        $13.00");
  return hunk;
}

bool Bold(QQuickItem* text) {
  return text->property("font").value<QFont>().weight() == QFont::Bold;
}
QColor ColorOf(QQuickItem* text) { return text->property("color").value<QColor>(); }

class ConflictHunkCardTest : public QmlViewTest {
 protected:
  ConflictHunkCardTest()
      : card_(EditedOnBoth(),
              FieldDiff::Compute(EditedOnBoth().OursParsed, EditedOnBoth().TheirsParsed)) {}

  ConflictHunkViewModel card_;
};

TEST_F(ConflictHunkCardTest, ShowsTheLabelHeadersSummariesAndChangedFields) {
  QObject* view = LoadView(QStringLiteral("ConflictHunkCard"), &card_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(FindItem(view, "TypeLabel")->property("text").toString(), "Edited on both devices");
  EXPECT_EQ(FindItem(view, "LeftHeaderText")->property("text").toString(), "Local");
  EXPECT_EQ(FindItem(view, "RightHeaderText")->property("text").toString(), "Remote");
  EXPECT_EQ(FindItem(view, "LocalSummary")->property("text").toString(),
            "2025-01-05 Grocer $12.50");
  EXPECT_EQ(FindItem(view, "RemoteSummary")->property("text").toString(),
            "2025-01-05 Grocer $13.00");

  const QList<QQuickItem*> rows = FindItems(view, "ChangedField");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(FindItem(rows[0], "FieldName")->property("text").toString(), "Amount 1");
  EXPECT_EQ(FindItem(rows[0], "LocalValue")->property("text").toString(), "$12.50");
  EXPECT_EQ(FindItem(rows[0], "RemoteValue")->property("text").toString(), "$13.00");
  EXPECT_EQ(FindItem(view, "KeepRemoteSwitch")->property("text").toString(), "Keep Remote");

  view->setProperty("leftHeader", QStringLiteral("Current Journal"));
  view->setProperty("rightHeader", QStringLiteral("YNAB"));
  EXPECT_EQ(FindItem(view, "LeftHeaderText")->property("text").toString(), "Current Journal");
  EXPECT_EQ(FindItem(view, "RightHeaderText")->property("text").toString(), "YNAB");
}

TEST_F(ConflictHunkCardTest, TheSwitchMovesTheChoiceAndTheHighlight) {
  QObject* view = LoadView(QStringLiteral("ConflictHunkCard"), &card_);
  ASSERT_NE(view, nullptr);
  QQuickItem* local = FindItem(view, "LocalSummary");
  QQuickItem* remote = FindItem(view, "RemoteSummary");
  QQuickItem* keep_remote = FindItem(view, "KeepRemoteSwitch");
  const QColor highlight = QColor::fromString("#3498DB");
  EXPECT_TRUE(Bold(local));
  EXPECT_EQ(ColorOf(local), highlight);
  EXPECT_FALSE(Bold(remote));
  EXPECT_FALSE(keep_remote->property("checked").toBool());

  Click(keep_remote);
  EXPECT_FALSE(card_.UseLocal());
  EXPECT_EQ(card_.Choice(), ConflictChoice::KeepRemote);
  EXPECT_TRUE(Bold(remote));
  EXPECT_EQ(ColorOf(remote), highlight);
  EXPECT_FALSE(Bold(local));

  Click(keep_remote);
  EXPECT_TRUE(card_.UseLocal());
  EXPECT_TRUE(Bold(local));

  // And the other way: the view model moves the switch.
  card_.SetUseLocal(false);
  EXPECT_TRUE(keep_remote->property("checked").toBool());
}

TEST_F(ConflictHunkCardTest, DetailsShowBothTextsCompactedAndFollowTheViewModel) {
  QObject* view = LoadView(QStringLiteral("ConflictHunkCard"), &card_);
  ASSERT_NE(view, nullptr);
  QQuickItem* details = FindItem(view, "Details");
  EXPECT_FALSE(details->property("expanded").toBool());
  Click(FindItem(details, "ExpanderHeader"));
  EXPECT_TRUE(card_.IsDetailExpanded());
  EXPECT_EQ(FindItem(view, "OursText")->property("text").toString(),
            "2025-01-05 Grocer\n Expenses:Food $12.50");
  EXPECT_EQ(FindItem(view, "TheirsText")->property("text").toString(),
            "2025-01-05 Grocer\n Expenses:Food $13.00");
  card_.SetIsDetailExpanded(false);
  EXPECT_FALSE(details->property("expanded").toBool());
}

TEST_F(ConflictHunkCardTest, ALabelGivenByTheHostReplacesTheKind) {
  ConflictHunkViewModel ynab(EditedOnBoth(), {}, QStringLiteral("Modified in YNAB"));
  QObject* view = LoadView(QStringLiteral("ConflictHunkCard"), &ynab);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(FindItem(view, "TypeLabel")->property("text").toString(), "Modified in YNAB");
  EXPECT_TRUE(FindItems(view, "ChangedField").isEmpty());
}

}  // namespace conflict_hunk_card_test
}  // namespace quintavel::testing
