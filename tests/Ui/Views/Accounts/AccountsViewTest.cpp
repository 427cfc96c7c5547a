/*
 * Drives the accounts screen as a user would, with mouse and keys sent to a real QML window, over
 * a small journal held as text. SetUp loads the journal, builds the view on the resulting view
 * model and clears the recorded commits. Each test then acts on items found by name and checks
 * three sides: what is visible, what the view model holds, and which commits were written. Writes
 * finish some time after the click or key, so tests wait for a commit or a renamed row before they
 * read the history. Rows can be remade by such a change, so they are looked up again afterwards.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/AccountsScreen.h"

namespace quintavel::testing {
namespace accounts_view_test {

// Later checks count on this content: three accounts give three bands, and the Salary entry is the
// 1 record that deleting Bank takes along.
constexpr char kJournal[] = R"(account Assets:Bank
account Assets:Cash
account Liabilities:CreditCard:Visa

2024-01-05 Salary
    Assets:Bank  $1,000.00
    Income:Salary
)";

class AccountsViewTest : public QmlViewTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests may use `view_` without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(screen_.Load(kJournal));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("AccountsView"), screen_.VmPtr()));
    ASSERT_NE(view_, nullptr);
    // Tests wait for Commits() to become non-empty, so it has to start empty for that wait to mean
    // their own write.
    screen_.ClearCommits();
  }

  AccountsViewModel& Vm() { return screen_.Vm(); }

  QQuickItem* Named(const char* name) { return FindItem(view_, name); }

  // The visible text item showing `text` among the items named `name`.
  QQuickItem* TextItem(const char* name, const QString& text) {
    for (QQuickItem* item : FindItems(view_, name)) {
      if (item->isVisible() && item->property("text").toString() == text) return item;
    }
    // This marks the test as failed but does not stop it, so callers still have to cope with the
    // null returned below.
    ADD_FAILURE() << "no visible " << name << " showing " << text.toStdString();
    return nullptr;
  }
  QQuickItem* NameCell(const QString& name) { return TextItem("AccountName", name); }
  // Null is a normal answer here, meaning that no rename is open. Hidden editors are skipped.
  QQuickItem* Editor() {
    for (QQuickItem* item : FindItems(view_, "RowNameEditor")) {
      if (item->isVisible()) return item;
    }
    return nullptr;
  }

  QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  }
  void DoubleClick(QQuickItem* item) {
    // In a helper, ASSERT only leaves the helper; the calling test goes on, marked as failed.
    ASSERT_NE(item, nullptr);
    QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(item));
    DrainEvents();
  }
  // ASCII text, key by key.
  void Type(const QString& text) {
    // Keys go to the window, which passes them to the item with focus, so the wanted box needs
    // focus first. Characters outside Latin-1 would become 0 here.
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  // Selects the account and starts renaming it from the header button.
  QQuickItem* StartRename(const QString& name) {
    // The selection has to come first, because the rename button is disabled until an account is
    // selected.
    Click(NameCell(name));
    Click(Named("RenameButton"));
    QQuickItem* editor = Editor();
    EXPECT_NE(editor, nullptr);
    if (editor != nullptr) {
      // Focus may arrive after the click has been handled; keys typed before that would miss the
      // editor.
      EXPECT_TRUE(WaitUntil([&] { return editor->hasActiveFocus(); }));
    }
    return editor;
  }
  bool Enabled(const char* name) { return Named(name)->isEnabled(); }
  bool PopupOpen(const char* name) {
    // A QML popup is a QObject but not an item, so it is searched among the view's child objects.
    // Its `opened` turns true only when the opening transition is over, hence the waits in
    // callers.
    QObject* popup = view_->findChild<QObject*>(QLatin1String(name));
    EXPECT_NE(popup, nullptr) << name;
    return popup != nullptr && popup->property("opened").toBool();
  }

  AccountsScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(AccountsViewTest, BelowSixHundredTheRowsAreCardsWithoutCaptions) {
  // 599 and 600 are the two sides of the limit: the first is still narrow, the second already
  // wide.
  view_->setWidth(599);
  DrainEvents();
  EXPECT_TRUE(Vm().IsNarrow());
  EXPECT_FALSE(Named("ColumnCaptions")->isVisible());
  EXPECT_FALSE(FindItems(view_, "AccountCard").isEmpty());
  EXPECT_TRUE(FindItems(view_, "AccountBand").isEmpty());

  view_->setWidth(600);
  DrainEvents();
  EXPECT_FALSE(Vm().IsNarrow());
  EXPECT_TRUE(Vm().IsWide());
  EXPECT_TRUE(Named("ColumnCaptions")->isVisible());
  EXPECT_TRUE(FindItems(view_, "AccountCard").isEmpty());
  // One band for each of Bank, Cash and Visa; the group rows are not counted among them.
  EXPECT_EQ(FindItems(view_, "AccountBand").size(), 3);
  EXPECT_NE(TextItem("AccountBalance", "$1,000.00"), nullptr);
}

TEST_F(AccountsViewTest, TheActionsFollowTheSelectionOfAnAccountNotOfAGroup) {
  const char* actions[] = {"RenameButton", "ChangeTypeButton", "DeleteButton", "ViewRecordsButton"};
  for (const char* action : actions) EXPECT_FALSE(Enabled(action)) << action;
  EXPECT_TRUE(Enabled("AddAccountButton"));

  Click(NameCell("Cash"));
  EXPECT_EQ(Vm().SelectedRow(), screen_.Row("Assets:Cash"));
  for (const char* action : actions) EXPECT_TRUE(Enabled(action)) << action;

  // A group row can be selected as well, so the buttons must look at the kind of row and not just
  // at whether there is a selection.
  Click(TextItem("GroupName", "LIABILITIES"));
  EXPECT_EQ(Vm().SelectedRow(), screen_.Group("LIABILITIES"));
  for (const char* action : actions) EXPECT_FALSE(Enabled(action)) << action;
}

TEST_F(AccountsViewTest, ADoubleClickOnAnAccountOpensItsRecordsAndOnAGroupDoesNothing) {
  DoubleClick(TextItem("GroupName", "ASSETS"));
  EXPECT_TRUE(screen_.Navigations().isEmpty());
  DoubleClick(NameCell("Visa"));
  // The navigation carries the account's short name, not its full path.
  EXPECT_EQ(screen_.Navigations(), QStringList{"Visa"});
  EXPECT_EQ(Vm().SelectedRow(), screen_.Row("Liabilities:CreditCard:Visa"));
}

TEST_F(AccountsViewTest, ADoubleClickInsideTheNameBoxDoesNotNavigate) {
  QQuickItem* editor = StartRename(QStringLiteral("Cash"));
  ASSERT_NE(editor, nullptr);
  DoubleClick(editor);
  EXPECT_TRUE(screen_.Navigations().isEmpty());
  // Still editing shows that the double click stayed with the text box and did not end the rename
  // either.
  EXPECT_TRUE(screen_.Row("Assets:Cash")->IsEditing());
}

TEST_F(AccountsViewTest, TheAddPopupTakesANameAndATypeAndAddsTheAccount) {
  Click(Named("AddAccountButton"));
  ASSERT_TRUE(Vm().IsAddAccountOpen());
  ASSERT_TRUE(WaitUntil([&] { return PopupOpen("AddAccountPopup"); }));
  QQuickItem* type_box = Named("NewAccountTypeBox");
  EXPECT_EQ(type_box->property("displayText").toString(), "Asset");
  EXPECT_FALSE(Enabled("AddButton"));

  // No click on the name box comes before this: opening the popup already gave it focus. Blanks
  // alone do not enable the add button.
  Type(QStringLiteral("   "));
  EXPECT_FALSE(Enabled("AddButton"));
  Click(Named("NewAccountNameBox"));
  Type(QStringLiteral("Savings"));
  // The view model holds the text as typed, with its three leading blanks.
  EXPECT_EQ(Vm().NewAccountName(), "   Savings");
  EXPECT_TRUE(Enabled("AddButton"));

  // A press outside closes the popup and keeps the name.
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 700));
  DrainEvents();
  EXPECT_FALSE(Vm().IsAddAccountOpen());
  EXPECT_EQ(Vm().NewAccountName(), "   Savings");

  Click(Named("AddAccountButton"));
  ASSERT_TRUE(Vm().IsAddAccountOpen());
  // The kept name is dropped on opening, not on closing, so the popup starts empty again.
  EXPECT_EQ(Vm().NewAccountName(), QString());
  Click(Named("NewAccountNameBox"));
  Type(QStringLiteral("Savings"));
  Click(Named("AddButton"));
  // The commit and the closing of the popup are waited for separately, as neither has to be done
  // when the click returns.
  ASSERT_TRUE(WaitUntil([&] { return !screen_.Commits().isEmpty(); }));
  EXPECT_EQ(screen_.History(), QStringList{"Add account: Assets:Savings"});
  ASSERT_TRUE(WaitUntil([&] { return !Vm().IsAddAccountOpen(); }));
  EXPECT_NE(NameCell("Savings"), nullptr);
}

TEST_F(AccountsViewTest, ADuplicateKeepsThePopupOpenWithTheMessage) {
  Click(Named("AddAccountButton"));
  Click(Named("NewAccountNameBox"));
  Type(QStringLiteral("Cash"));
  Click(Named("AddButton"));
  // The duplicate is judged by full path: the default type Asset and the name Cash give
  // Assets:Cash. The refusal is there as soon as the click returns, so no wait is needed.
  EXPECT_EQ(Vm().ErrorMessage(), "Account 'Assets:Cash' already exists.");
  EXPECT_TRUE(Vm().IsAddAccountOpen());
  EXPECT_TRUE(PopupOpen("AddAccountPopup"));
  EXPECT_TRUE(Named("ErrorBar")->isVisible());
  EXPECT_TRUE(screen_.Commits().isEmpty());
}

TEST_F(AccountsViewTest, TheDeleteBannerAsksAndItsDeleteRemovesTheAccountInOneCommit) {
  Click(NameCell("Bank"));
  Click(Named("DeleteButton"));
  ASSERT_TRUE(Named("DeleteBanner")->isVisible());
  EXPECT_EQ(Named("DeleteBannerText")->property("text").toString(),
            "Deleting Bank will also delete 1 record.");
  Click(Named("CancelDeleteButton"));
  EXPECT_FALSE(Named("DeleteBanner")->isVisible());

  // Cancelling kept Bank selected, so the button works again without another click on its row.
  Click(Named("DeleteButton"));
  Click(Named("ConfirmDeleteButton"));
  ASSERT_TRUE(WaitUntil([&] { return !screen_.Commits().isEmpty(); }));
  EXPECT_EQ(screen_.History(), QStringList{"Delete account: Assets:Bank"});
  // Both the account line and the Salary record that posts to it must be gone for this to hold,
  // and the history shows one commit for the two.
  EXPECT_FALSE(screen_.JournalText().contains("Bank"));
  EXPECT_FALSE(Named("DeleteBanner")->isVisible());
}

TEST_F(AccountsViewTest, TheTypeMenuMovesTheSelectedAccount) {
  Click(NameCell("Cash"));
  Click(Named("ChangeTypeButton"));
  QQuickItem* card = nullptr;
  // All entries of the menu share one item name, so the wanted one is picked by its label.
  for (QQuickItem* item : FindItems(view_, "TypeMenuItem")) {
    if (item->property("text").toString() == "Credit Card") card = item;
  }
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return card->isVisible(); }));
  // Credit Card is indented deeper than the first entry, which shows it as a subtype.
  EXPECT_GT(card->property("leftPadding").toDouble(),
            FindItems(view_, "TypeMenuItem").first()->property("leftPadding").toDouble());
  Click(card);
  ASSERT_TRUE(WaitUntil([&] { return !screen_.Commits().isEmpty(); }));
  EXPECT_EQ(screen_.History(), QStringList{"Change Cash from Asset to CreditCard"});
}

// Renaming in place, driven by keys as a user would.
TEST_F(AccountsViewTest, EnterSavesTheTrimmedNameOnce) {
  QQuickItem* editor = StartRename(QStringLiteral("Cash"));
  ASSERT_NE(editor, nullptr);
  // The whole name is selected on opening, so typing replaces it instead of adding to it.
  EXPECT_EQ(editor->property("selectedText").toString(), "Cash");
  Type(QStringLiteral("  Wallet  "));
  // While editing, the row holds the raw text but is still found under its old path; trimming and
  // the new path come with the save.
  EXPECT_EQ(screen_.Row("Assets:Cash")->Name(), "  Wallet  ");
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row("Assets:Wallet") != nullptr; }));
  // Leaving the box saves too, and Enter closes the box, so a single entry shows that the two do
  // not both write.
  EXPECT_EQ(screen_.History(),
            QStringList{QStringLiteral("Rename account: Assets:Cash → Assets:Wallet")});
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_NE(NameCell("Wallet"), nullptr);
}

TEST_F(AccountsViewTest, EscapeAndABlankNameGiveUpWithoutWriting) {
  struct Case {
    const char* typed;
    Qt::Key key;
  };
  // Escape drops even a good name, while blanks with Enter and an empty box with Tab are given up
  // because no name is left.
  const Case cases[] = {{"Wallet", Qt::Key_Escape}, {"   ", Qt::Key_Return}, {"", Qt::Key_Tab}};
  for (const Case& c : cases) {
    QQuickItem* editor = StartRename(QStringLiteral("Cash"));
    ASSERT_NE(editor, nullptr);
    // Deletes the selected name. Without it the case that types nothing would leave "Cash" in the
    // box and never test an empty one.
    QTest::keyClick(&Window(), Qt::Key_Backspace);
    Type(QString::fromUtf8(c.typed));
    PressKey(Window(), c.key);
    AccountRowViewModel* cash = screen_.Row("Assets:Cash");
    ASSERT_NE(cash, nullptr) << c.typed;
    EXPECT_EQ(cash->Name(), "Cash") << c.typed;
    EXPECT_FALSE(cash->IsEditing()) << c.typed;
    EXPECT_EQ(Editor(), nullptr) << c.typed;
  }
  EXPECT_TRUE(screen_.History().isEmpty());
}

TEST_F(AccountsViewTest, LeavingTheBoxSavesTheName) {
  QQuickItem* editor = StartRename(QStringLiteral("Cash"));
  ASSERT_NE(editor, nullptr);
  Type(QStringLiteral("Wallet"));
  // Tab moves the focus away, and losing focus is what saves here; the second half does the same
  // with a click on a group.
  PressKey(Window(), Qt::Key_Tab);
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row("Assets:Wallet") != nullptr; }));
  EXPECT_EQ(screen_.History(),
            QStringList{QStringLiteral("Rename account: Assets:Cash → Assets:Wallet")});

  editor = StartRename(QStringLiteral("Bank"));
  ASSERT_NE(editor, nullptr);
  Type(QStringLiteral("Checking"));
  Click(TextItem("GroupName", "ASSETS"));
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row("Assets:Checking") != nullptr; }));
  EXPECT_EQ(screen_.History(),
            (QStringList{QStringLiteral("Rename account: Assets:Cash → Assets:Wallet"),
                         QStringLiteral("Rename account: Assets:Bank → Assets:Checking")}));
}

// A tap on another account ends the rename: ending it can remake the rows, the tapped one among
// them, while its tap is still being handled.
TEST_F(AccountsViewTest, ATapOnAnotherAccountSavesTheRename) {
  QQuickItem* editor = StartRename(QStringLiteral("Bank"));
  ASSERT_NE(editor, nullptr);
  Type(QStringLiteral("Checking"));
  // The tapped item may be replaced while the click is handled, so it is found just before and not
  // used again.
  Click(NameCell("Cash"));
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row("Assets:Checking") != nullptr; }));
  EXPECT_EQ(screen_.History(),
            QStringList{QStringLiteral("Rename account: Assets:Bank → Assets:Checking")});
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(AccountsViewTest, TheRenameSurvivesASwitchToCards) {
  QQuickItem* editor = StartRename(QStringLiteral("Cash"));
  ASSERT_NE(editor, nullptr);
  Type(QStringLiteral("Pocket"));
  view_->setWidth(500);
  DrainEvents();
  ASSERT_TRUE(Vm().IsNarrow());
  // The switch to cards replaces the row items, so the old pointer must not be used and the editor
  // is looked up again.
  editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_EQ(editor->property("text").toString(), "Pocket");
  EXPECT_EQ(Vm().SelectedRow(), screen_.Row("Assets:Cash"));
  // Key_Enter is the keypad key, so this also covers the second way to confirm next to Key_Return.
  PressKey(Window(), Qt::Key_Enter);
  ASSERT_TRUE(WaitUntil([&] { return screen_.Row("Assets:Pocket") != nullptr; }));
  EXPECT_EQ(screen_.History(),
            QStringList{QStringLiteral("Rename account: Assets:Cash → Assets:Pocket")});
}

// An account and a group holding several commodities: every amount shows whole, one per line,
// however long, in the table and its group total.
class MultiCommodityAccountsViewTest : public AccountsViewTest {
 protected:
  // Replaces the base SetUp without calling it, since that would load the other journal.
  void SetUp() override {
    ASSERT_TRUE(screen_.Load(R"(account Assets:Bank
account Assets:Cash

2024-01-05 Salary
    Assets:Bank  $1,234,567.89
    Income:Salary

2024-01-06 Prize
    Assets:Bank  987,654.321 WRLD
    Income:Prizes

2024-01-07 Trip
    Assets:Bank  12,345.67 EUR
    Income:Refunds
)"));
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("AccountsView"), screen_.VmPtr()));
    ASSERT_NE(view_, nullptr);
  }
};

TEST_F(MultiCommodityAccountsViewTest, BalancesOfSeveralCommoditiesShowWhole) {
  // 700 is above the limit of 600, so the table layout is under test, where width is shared
  // between columns.
  view_->setWidth(700);
  DrainEvents();
  for (const char* name : {"AccountBalance", "GroupTotal"}) {
    SCOPED_TRACE(name);
    QQuickItem* shown = nullptr;
    for (QQuickItem* item : FindItems(view_, name)) {
      // WRLD is posted to Bank alone, so this picks Bank's balance in the first round and the
      // ASSETS total in the second.
      if (item->isVisible() && item->property("text").toString().contains("WRLD")) shown = item;
    }
    ASSERT_NE(shown, nullptr);
    const QStringList lines = shown->property("text").toString().split('\n');
    // Dollars, WRLD and EUR give three lines, one for each commodity.
    EXPECT_EQ(lines.size(), 3) << shown->property("text").toString().toStdString();
    // Nothing is cut off: the item is as wide as its longest line.
    EXPECT_GE(shown->width() + 0.5, shown->property("implicitWidth").toDouble());
    EXPECT_FALSE(shown->property("truncated").toBool());
    // The left edge is mapped into the view's coordinates; a negative x would mean that a long
    // amount runs out of the view on the left.
    const QPointF left = shown->mapToItem(view_, QPointF(0, 0));
    EXPECT_GE(left.x(), 0.0);
  }
}

}  // namespace accounts_view_test
}  // namespace quintavel::testing
