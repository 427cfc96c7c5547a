/*
 * Exercises the import review page offscreen with mouse and key input, comparing what the QML
 * items show with the state of the review view model. The fixture loads a small journal, builds a
 * review of two accounts over it and adds two raw data tabs; `Show` then loads the page and waits
 * until it holds the focus. Tests find items by object name and rows by payee. Input may post
 * focus changes, commits and deletions for later, so tests let these run with `Settle` or poll
 * with `WaitUntil` before checking. The first account has running balances and the second has
 * none, which several layout checks depend on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QColor>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Common/Bus/LocalBus.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/ImportReviewAccounts.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/Views/FocusChain.h"
#include "Ui/Views/ImportReview/ReviewListModel.h"

namespace quintavel::testing {
namespace import_review_view_test {

using namespace import_review;
using T = RecordMergeType;
using ::testing::HasSubstr;

// The three Expenses accounts are the categories the page offers, and some tests wait for exactly
// three, so adding one here means changing those waits. Assets:Cash is absent on purpose: the
// account picker test needs a path the journal does not know.
constexpr char kJournalText[] =
    "account Assets:Bank:Checking\n"
    "account Assets:Savings\n"
    "account Expenses:Dining\n"
    "account Expenses:Groceries\n"
    "account Expenses:Transport\n";

// The review page over the two-account review, offscreen, driven by real mouse and keys.
class ImportReviewViewTest : public QmlViewTest {
 protected:
  // The journal is loaded first because the review is built from its records and accounts. Tab
  // order matters too, as the first one added is the one shown when the raw data panel opens.
  ImportReviewViewTest() {
    EXPECT_TRUE(journal_.Load(kJournalText));
    review_ = std::make_unique<ImportReviewViewModel>(
        TwoAccounts(), ImportReviewServices{journal_.Records(), journal_.Accounts(), bus_, nullptr,
                                            nullptr, nullptr, nullptr});
    review_->AddRawDataTab({QStringLiteral("statement.csv"), QStringLiteral("Date,Amount")});
    review_->AddRawDataTab({QStringLiteral("Bank records"), QStringLiteral("[]")});
    DrainEvents();
  }
  // The base class tears down first, so the review is still alive while that happens; resetting it
  // earlier could leave QML bindings looking at a deleted object.
  void TearDown() override {
    QmlViewTest::TearDown();
    review_.reset();
  }

  // Returns only once the page has the keyboard focus. Without that wait, a test that starts by
  // pressing Enter could send the key before anything is ready to take it.
  void Show(int width = 1200) {
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("ImportReviewView"), review_.get()));
    ASSERT_NE(view_, nullptr);
    Resize(width);
    ASSERT_TRUE(WaitUntil([&] { return view_->hasActiveFocus(); })) << "the page takes the keys";
  }
  // The window and the view are sized separately, so both have to change for the layout to see the
  // new width.
  void Resize(int width) {
    Window().resize(width, 768);
    view_->setSize(QSizeF(width, 768));
    DrainEvents();
  }

  // Collects only the items on show. `FindItems` also returns hidden ones, which would spoil the
  // counts of bands, tabs and editors.
  QList<QQuickItem*> Visible(const char* name) {
    QList<QQuickItem*> visible;
    for (QQuickItem* item : FindItems(view_, name)) {
      if (item->isVisible()) visible.append(item);
    }
    return visible;
  }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  // The row delegate showing the row whose payee is `payee`.
  // The list lays out its changes when the window next polishes, so this waits for the row.
  QQuickItem* RowItem(const QString& payee) {
    // Polls for up to five seconds and, if several visible rows share the payee, keeps the last. A
    // miss records a failure but still returns null, so callers that go on to use the row should
    // assert on it first.
    QQuickItem* found = nullptr;
    WaitUntil(
        [&] {
          for (QQuickItem* item : Visible("ReviewRow")) {
            // A delegate without a row object is skipped, so it can neither match nor be
            // dereferenced.
            auto* row = item->property("row").value<QObject*>();
            if (row != nullptr && row->property("payee").toString() == payee) found = item;
          }
          return found != nullptr;
        },
        std::chrono::seconds(5));
    if (found == nullptr) ADD_FAILURE() << "no row " << payee.toStdString();
    return found;
  }
  // Waits until `count` items named `name` are visible.
  bool VisibleCount(const char* name, int count) {
    return WaitUntil([&] { return Visible(name).size() == count; }, std::chrono::seconds(5));
  }
  // Matches on the payee as it is now, so after an edit the row answers only to its new name. The
  // pointer is the review's own row, not a copy.
  ImportReviewRowViewModel* RowModel(const QString& payee) {
    for (ImportReviewRowViewModel* row : review_->Rows().Typed()) {
      if (row->Payee() == payee) return row;
    }
    ADD_FAILURE() << "no row model " << payee.toStdString();
    return nullptr;
  }
  // Returns null without recording a failure, unlike `RowItem`, so a test can assert for itself
  // that a part exists.
  static QQuickItem* Part(QQuickItem* within, const char* name) {
    const QList<QQuickItem*> found = FindItems(within, name);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Reads a theme colour by compiling a one-property QML object in the test's own engine:
  // "warning" becomes a binding to Theme.warning. Expected colours thus follow the theme instead
  // of being repeated here as numbers.
  QColor ThemeColor(const char* name) {
    QQmlComponent component(&Engine());
    component.setData(
        QByteArray("import QtQuick\nimport Quintavel.Ui\nQtObject { property color c: Theme.") +
            name + " }\n",
        QUrl(QStringLiteral("qrc:/ThemeColor.qml")));
    // The caller owns what `create` returns. If the snippet fails to compile, the result is null
    // and an invalid colour is returned.
    std::unique_ptr<QObject> object(component.create());
    return object ? object->property("c").value<QColor>() : QColor();
  }
  static QColor ColorOf(QQuickItem* item) { return item->property("color").value<QColor>(); }
  // Sends one key click per character through Latin-1, so the text has to stay within that range;
  // `toLatin1` turns anything else into zero.
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  void Key(Qt::Key key) { PressKey(Window(), key); }
  // Lets the steps the page posts (focus, commits) run.
  // Delegates the list let go are deleted, as the event loop would.
  void Settle() {
    // One posted step may post another, such as a focus change leading to a commit, so a single
    // pass would not be enough. Deferred deletions are sent explicitly because Qt holds them back
    // when events are processed outside a running event loop.
    for (int i = 0; i < 5; ++i) {
      DrainEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Scene coordinates make items under different parents comparable, as the column checks need.
  static double SceneX(QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); }

  // The expected texts assume US English, so the locale is set before the journal and the review
  // are built.
  review_fixtures::ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  LoadedJournal journal_;
  // Shared with the review, and declared before it along with the journal, so both are still there
  // when the review is destroyed.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::unique_ptr<ImportReviewViewModel> review_;
  QQuickItem* view_ = nullptr;
};

// Checks each row class as a table of its looks and of what the user may do with it.
TEST_F(ImportReviewViewTest, RowsLookAsTheirClassSays) {
  Show();
  struct Case {
    const char* payee;
    const char* pill;
    const char* background;
    const char* foreground;
    double opacity;
    bool accept_check;
    bool editable;
  };
  // Only the matched row is dimmed and lacks the accept tick. Being a conflict does not by itself
  // make a row editable: Fuel Stop can be edited, but Gym, which exists only in the journal,
  // cannot.
  const Case cases[] = {
      {"Payroll", "matched", "controlBg", "contentFaded", 0.45, false, false},
      {"Fuel Stop", "conflict", "destructiveTagBg", "destructiveLight", 1, true, true},
      {"Gym", "conflict", "destructiveTagBg", "destructiveLight", 1, true, false},
      {"Coffee Cart", "new", "positiveBgTint", "positive", 1, true, true},
      {"Bookshop", "updated", "infoTagBg", "accentPrimary", 1, true, false},
  };
  // The matched days start collapsed; open them to see their rows.
  for (int bands = static_cast<int>(Visible("PeriodBand").size()); bands > 0; --bands) {
    // An opened band stops being visible, so the next closed one moves to the front. The list is
    // therefore fetched anew on each pass, and the count must fall by exactly one before going on.
    Click(Part(Visible("PeriodBand").first(), "PeriodToggle"));
    ASSERT_TRUE(VisibleCount("PeriodBand", bands - 1));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee);
    QQuickItem* row = RowItem(QString::fromLatin1(c.payee));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Part(row, "ClassPillText")->property("text").toString(), c.pill);
    // The pill's background and its text are separate items, so each is compared with its own
    // theme colour.
    EXPECT_EQ(ColorOf(Part(row, "ClassPill")), ThemeColor(c.background));
    EXPECT_EQ(ColorOf(Part(row, "ClassPillText")), ThemeColor(c.foreground));
    EXPECT_DOUBLE_EQ(Part(row, "RowContent")->opacity(), c.opacity);
    EXPECT_EQ(Part(row, "AcceptCheck")->isVisible(), c.accept_check);
    // A tap on the payee label edits only the rows the user may change.
    Click(Part(row, "PayeeLabel"));
    Settle();
    // The same tap is made on every row; only the editable ones may enter the payee edit.
    EXPECT_EQ(RowModel(QString::fromLatin1(c.payee))->IsEditingPayee(), c.editable);
    // A row shows one of two category items: plain text where it is fixed, a label that can be
    // tapped where it can be changed.
    EXPECT_EQ(Part(row, "CategoryText")->isVisible(), !c.editable);
    EXPECT_EQ(Part(row, "CategoryLabel")->isVisible(), c.editable);
    // Ends any edit the tap opened, so the next case starts without an open editor.
    Key(Qt::Key_Escape);
    Settle();
  }
  // A journal-only row has no bank amount to show.
  EXPECT_FALSE(Part(RowItem(QStringLiteral("Gym")), "BankAmountText")->isVisible());
}

// The limit is inclusive and ignores the sign: 0.004 stays faded, while 0.005 and -0.005 both turn
// to the warning colour. The last case goes back to zero to show that the colour also returns.
TEST_F(ImportReviewViewTest, TheDifferenceTurnsToWarningAtHalfACent) {
  Show();
  QQuickItem* row = RowItem(QStringLiteral("Coffee Cart"));
  ASSERT_NE(row, nullptr);
  ImportReviewRowViewModel* model = RowModel(QStringLiteral("Coffee Cart"));
  struct Case {
    const char* diff;
    const char* colour;
  };
  for (const Case& c : {Case{"0.004", "contentFaded"}, Case{"0.005", "warning"},
                        Case{"-0.005", "warning"}, Case{"0", "contentFaded"}}) {
    // The difference is set straight on the row's view model, so only the binding from value to
    // colour is under test, not the sum behind it.
    model->SetDiff(review_fixtures::D(c.diff));
    DrainEvents();
    EXPECT_EQ(ColorOf(Part(row, "DiffText")), ThemeColor(c.colour)) << c.diff;
  }
}

TEST_F(ImportReviewViewTest, ColumnsLineUpFromTheHeaderDownAndShrinkWithoutRunningBalances) {
  Show();
  ASSERT_TRUE(review_->HasRunningBalance());
  QQuickItem* header = Named("ColumnLabelRow");
  QQuickItem* row = RowItem(QStringLiteral("Fuel Stop"));
  // `value(0)` gives null for an empty list where `first()` would not be allowed, so a missing
  // band, footer or divider is caught by the assertion below.
  QQuickItem* band = Visible("PeriodBand").value(0);
  QQuickItem* footer = Visible("PeriodFooter").value(0);
  QQuickItem* divider = Visible("BatchDivider").value(0);
  ASSERT_TRUE(row && band && footer && divider);
  QQuickItem* header_diff = Part(header, "DiffCell");
  EXPECT_DOUBLE_EQ(header_diff->width(), 70);
  // The cells sit in separate delegates with no common parent row, so equal scene positions and
  // widths are what shows that they form one column.
  for (QQuickItem* item : {row, band, footer}) {
    QQuickItem* diff = Part(item, "DiffCell");
    EXPECT_DOUBLE_EQ(SceneX(diff), SceneX(header_diff)) << item->objectName().toStdString();
    EXPECT_DOUBLE_EQ(diff->width(), header_diff->width());
  }
  const double accent = SceneX(Part(header, "AccentMark"));
  // The batch divider joins only this comparison; the one for the difference column leaves it out.
  for (QQuickItem* item : {row, band, footer, divider}) {
    EXPECT_DOUBLE_EQ(SceneX(Part(item, "AccentMark")), accent) << item->objectName().toStdString();
  }
  // The headers stand right on top of the rows, whatever bars show above them.
  const auto bottom = [](QQuickItem* item) {
    return item->mapToScene(QPointF(0, item->height())).y();
  };
  const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
  // The bottom edge of the header must meet the top of the scrolling area exactly; a gap or an
  // overlap fails.
  EXPECT_DOUBLE_EQ(bottom(header), top(Named("DataScroll")));
  EXPECT_EQ(Named("AmountHeader")->property("text").toString(), "QV");
  EXPECT_TRUE(Named("ColumnGroupRow")->isVisible());

  // Savings has no running balances: the bank and difference columns go to nothing everywhere.
  Key(Qt::Key_Return);
  // These two assertions guard the rest of the test: the zero widths mean something only if the
  // second account is showing and really lacks running balances.
  ASSERT_EQ(review_->CurrentAccountNumber(), 2);
  ASSERT_FALSE(review_->HasRunningBalance());
  DrainEvents();
  // The rows now belong to another account, so the row is looked up again, while the header item
  // fetched earlier is still in use.
  row = RowItem(QStringLiteral("Transfer in"));
  ASSERT_NE(row, nullptr);
  EXPECT_DOUBLE_EQ(Part(header, "DiffCell")->width(), 0);
  EXPECT_DOUBLE_EQ(Part(row, "DiffCell")->width(), 0);
  EXPECT_DOUBLE_EQ(Part(row, "BankBalanceText")->width(), 0);
  EXPECT_DOUBLE_EQ(Part(row, "BankAmountText")->width(), 0);
  // Only the bank's columns and the difference collapse; our own amount and balance keep their 80
  // and 90.
  EXPECT_DOUBLE_EQ(Part(row, "OurAmountText")->width(), 80);
  EXPECT_DOUBLE_EQ(Part(row, "OurBalanceText")->width(), 90);
  EXPECT_DOUBLE_EQ(SceneX(Part(row, "AccentMark")), SceneX(Part(header, "AccentMark")));
  EXPECT_DOUBLE_EQ(bottom(header), top(Named("DataScroll")));
  // No bar shows here: the headers follow the counters at once.
  EXPECT_DOUBLE_EQ(top(header), bottom(Named("Screenshot_SummaryBarRoot")));
  // Without a bank column beside it the heading needs no side to be named, so it changes from "QV"
  // to a plain description, and the row of group headings disappears.
  EXPECT_EQ(Named("AmountHeader")->property("text").toString(), "AMOUNT");
  EXPECT_EQ(Named("BalanceHeader")->property("text").toString(), "BALANCE");
  EXPECT_FALSE(Named("ColumnGroupRow")->isVisible());
}

// The content is never laid out narrower than 900. A window of 700 therefore scrolls over 900,
// bars included, while one of 1100 fits the content to itself and drops the scroll bar.
TEST_F(ImportReviewViewTest, BelowNineHundredThePageScrollsSideways) {
  Show(700);
  QQuickItem* outer = Named("OuterScroll");
  EXPECT_DOUBLE_EQ(outer->property("contentWidth").toDouble(), 900);
  EXPECT_TRUE(Named("SidewaysScrollBar")->isVisible());
  EXPECT_DOUBLE_EQ(Named("Screenshot_ActionBarRoot")->width(), 900);

  Resize(1100);
  EXPECT_DOUBLE_EQ(outer->property("contentWidth").toDouble(), 1100);
  EXPECT_FALSE(Named("SidewaysScrollBar")->isVisible());
  EXPECT_DOUBLE_EQ(Named("Screenshot_HeaderRoot")->width(), 1100);
}

TEST_F(ImportReviewViewTest, EnterGoesOnOnlyWhenNoTextFieldHasTheFocus) {
  Show();
  // In the payee editor Enter ends the edit and goes no further.
  QQuickItem* row = RowItem(QStringLiteral("Fuel Stop"));
  Click(Part(row, "PayeeLabel"));
  Settle();
  // Looked up only after the click has settled, as the editor may not exist until then.
  QQuickItem* editor = Part(row, "PayeeEditor");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return editor->hasActiveFocus(); }));
  Key(Qt::Key_Return);
  Settle();
  EXPECT_FALSE(RowModel(QStringLiteral("Fuel Stop"))->IsEditingPayee());
  // Still on the first account: the Enter that ended the edit must not also reach the page.
  EXPECT_EQ(review_->CurrentAccountNumber(), 1);

  // In the account picker Enter belongs to the picker.
  QQuickItem* picker = Part(Named("AccountPicker"), "TextBox");
  // The focus goes to the text box inside the picker, so that is the item to click and to check.
  Click(picker);
  ASSERT_TRUE(picker->hasActiveFocus());
  Key(Qt::Key_Return);
  Settle();
  EXPECT_EQ(review_->CurrentAccountNumber(), 1);

  // With nothing focused but the page, Enter goes on to the next account.
  view_->forceActiveFocus();
  Key(Qt::Key_Return);
  Settle();
  // The same key moves on this time, which shows that focus alone made the difference in the two
  // cases before.
  EXPECT_EQ(review_->CurrentAccountNumber(), 2);
}

TEST_F(ImportReviewViewTest, EscapeEndsAPayeeEditAndKeepsWhatWasTyped) {
  Show();
  QQuickItem* row = RowItem(QStringLiteral("Coffee Cart"));
  Click(Part(row, "PayeeLabel"));
  Settle();
  QQuickItem* editor = Part(row, "PayeeEditor");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return editor->hasActiveFocus(); }));
  // Only this row's editor opened.
  EXPECT_EQ(Visible("PayeeEditor").size(), 1);
  // Puts the cursor behind the existing text, so typing appends to it: "Coffee Cart" becomes
  // "Coffee Cart Co".
  QTest::keyClick(&Window(), Qt::Key_End);
  Type(QStringLiteral(" Co"));
  // The lookup is itself part of the check, because it finds the row only if the view model
  // already carries the longer payee while the editor is still open.
  EXPECT_EQ(RowModel(QStringLiteral("Coffee Cart Co"))->Payee(), "Coffee Cart Co")
      << "typing reaches the row at once";
  Key(Qt::Key_Escape);
  Settle();
  ImportReviewRowViewModel* model = RowModel(QStringLiteral("Coffee Cart Co"));
  EXPECT_FALSE(model->IsEditingPayee());
  // The editor has to disappear from the screen too, not only end in the view model.
  EXPECT_TRUE(Visible("PayeeEditor").isEmpty());
  EXPECT_TRUE(view_->hasActiveFocus()) << "the page takes the keys back";
}

TEST_F(ImportReviewViewTest, ACategoryTapOpensTheBoxWithItsListAndLeavingItCommits) {
  Show();
  // The category names arrive asynchronously. Opening the box before all three are there would
  // leave the list incomplete.
  ASSERT_TRUE(WaitUntil([&] { return review_->AvailableCategoryNames().size() == 3; }));
  QQuickItem* row = RowItem(QStringLiteral("Coffee Cart"));
  Click(Part(row, "CategoryLabel"));
  Settle();
  QQuickItem* box = Part(row, "CategoryEditor");
  ASSERT_NE(box, nullptr);
  QQuickItem* field = Part(box, "TextBox");
  ASSERT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
  EXPECT_TRUE(box->property("isDropDownOpen").toBool());

  // Choose "Groceries" in the list; the focus stays in the box and the edit goes on.
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  // Everything was selected just before, so these letters replace the old text and narrow the list
  // to Groceries instead of being added to it.
  Type(QStringLiteral("gro"));
  ASSERT_TRUE(WaitUntil([&] { return box->property("isDropDownOpen").toBool(); }));
  // Down moves into the list and Enter takes the entry. The edit stays open afterwards, so
  // choosing and committing are separate steps.
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  Settle();
  ImportReviewRowViewModel* model = RowModel(QStringLiteral("Coffee Cart"));
  EXPECT_TRUE(model->IsEditingCategory());
  EXPECT_EQ(model->CategoryText(), "Groceries");

  // The focus leaves for another row's payee: the edit ends with the chosen category.
  Click(Part(RowItem(QStringLiteral("Fuel Stop")), "PayeeLabel"));
  Settle();
  // No key ended this edit; losing the focus to the other row is what commits it, and the choice
  // must survive that.
  EXPECT_FALSE(model->IsEditingCategory());
  EXPECT_EQ(model->CategoryText(), "Groceries");
  EXPECT_TRUE(RowModel(QStringLiteral("Fuel Stop"))->IsEditingPayee());
}

TEST_F(ImportReviewViewTest, ACategoryEditEndedByKeyKeepsItsOwnChoiceOrWhatWasTyped) {
  Show();
  ASSERT_TRUE(WaitUntil([&] { return review_->AvailableCategoryNames().size() == 3; }));
  ImportReviewRowViewModel* model = RowModel(QStringLiteral("Coffee Cart"));
  // Opens the category box and selects its text, ready to be typed over. The row is looked up each
  // time instead of being kept, since its delegate may have been replaced between edits.
  const auto open_box = [&] {
    Click(Part(RowItem(QStringLiteral("Coffee Cart")), "CategoryLabel"));
    Settle();
    QQuickItem* box = Part(RowItem(QStringLiteral("Coffee Cart")), "CategoryEditor");
    // A gtest ASSERT needs a function returning void, so this lambda records the failure, returns
    // null early and leaves the assertion to its caller.
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return box;
    QQuickItem* field = Part(box, "TextBox");
    EXPECT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
    QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
    return box;
  };
  // Works whether or not the list is open, so that exactly the needed number of Escapes is sent.
  // One too many would reach the page itself.
  const auto end_by_escape = [&](QQuickItem* box) {
    // The first Escape closes an open list; the next ends the edit.
    if (box->property("isDropDownOpen").toBool()) Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    Settle();
  };

  // A category chosen from the list stays once Escape ends the edit.
  QQuickItem* box = open_box();
  ASSERT_NE(box, nullptr);
  Type(QStringLiteral("gro"));
  ASSERT_TRUE(WaitUntil([&] { return box->property("isDropDownOpen").toBool(); }));
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  Settle();
  end_by_escape(box);
  EXPECT_FALSE(model->IsEditingCategory());
  EXPECT_EQ(model->CategoryText(), "Groceries");
  EXPECT_TRUE(view_->hasActiveFocus()) << "the page takes the keys back";

  // The next edit chooses nothing: what is typed stays, not the last edit's choice.
  box = open_box();
  ASSERT_NE(box, nullptr);
  // Gifts is not among the offered categories, so nothing in the list can stand in for the typed
  // text.
  Type(QStringLiteral("Gifts"));
  Settle();
  end_by_escape(box);
  EXPECT_FALSE(model->IsEditingCategory());
  // If the first edit's choice were remembered across edits, this would come back as Groceries.
  EXPECT_EQ(model->CategoryText(), "Gifts");
}

TEST_F(ImportReviewViewTest, CancelArmsAnEmptyClickDisarmsAndTheSecondPressCloses) {
  Show();
  QSignalSpy closes(review_.get(), &ImportReviewViewModel::CloseRequested);
  QQuickItem* cancel = Named("CancelButton");
  Click(cancel);
  EXPECT_TRUE(review_->IsCancelArmed());
  // The armed state is also visible to the user: the button itself takes the destructive colour.
  EXPECT_EQ(cancel->property("fill").value<QColor>(), ThemeColor("destructive"));
  Click(Named("Screenshot_SummaryBarRoot"));
  EXPECT_FALSE(review_->IsCancelArmed());
  Click(cancel);
  EXPECT_TRUE(review_->IsCancelArmed());
  // Arming twice with a disarm in between must not add up to a confirmation, so nothing has closed
  // yet.
  EXPECT_EQ(closes.size(), 0);
  Click(cancel);
  EXPECT_EQ(closes.size(), 1);
}

TEST_F(ImportReviewViewTest, AnAcceptClickFlipsTheChoiceAndKeepsTheOtherDelegates) {
  Show();
  QQuickItem* conflict = RowItem(QStringLiteral("Fuel Stop"));
  QQuickItem* other = RowItem(QStringLiteral("Coffee Cart"));
  QQuickItem* check = Part(conflict, "AcceptCheck");
  // The tick starts set, meaning the bank's side is taken; clearing it chooses ours, and ticking
  // it again returns to the bank.
  ASSERT_TRUE(check->property("checked").toBool());
  // Armed by hand beforehand, so the check further down can show that an accept click also disarms
  // Cancel.
  review_->SetIsCancelArmed(true);
  Click(check);
  ImportReviewRowViewModel* model = RowModel(QStringLiteral("Fuel Stop"));
  EXPECT_EQ(model->Choice(), ResolveChoice::Ours);
  EXPECT_FALSE(check->property("checked").toBool()) << "the tick follows the row";
  EXPECT_FALSE(review_->IsCancelArmed());
  // The balances changed; the rows' delegates are the same items.
  EXPECT_EQ(RowItem(QStringLiteral("Fuel Stop")), conflict);
  // These compare item pointers, not looks. A list that rebuilt its rows on each change of balance
  // would show the same text but fail here, and would lose focus and open editors in use.
  EXPECT_EQ(RowItem(QStringLiteral("Coffee Cart")), other);
  Click(check);
  EXPECT_EQ(model->Choice(), ResolveChoice::Bank);
  EXPECT_TRUE(check->property("checked").toBool());
}

TEST_F(ImportReviewViewTest, ABandOpensItsPeriodAndTheHeaderClosesIt) {
  Show();
  const int bands = static_cast<int>(Visible("PeriodBand").size());
  ASSERT_GE(bands, 1) << "the matched days start collapsed";
  QQuickItem* band = Visible("PeriodBand").first();
  // Opening replaces the band with a separate header item. The label text is the only link between
  // the two, so it is kept before the click.
  const QString label = Part(band, "PeriodLabel")->property("text").toString();
  EXPECT_FALSE(Part(band, "PeriodSummary")->property("text").toString().isEmpty());
  Click(Part(band, "PeriodToggle"));
  // The band has to leave the screen before the header is searched for; otherwise the lookup could
  // run ahead of the list.
  EXPECT_TRUE(VisibleCount("PeriodBand", bands - 1));
  QQuickItem* header = nullptr;
  for (QQuickItem* item : Visible("PeriodHeader")) {
    if (Part(item, "PeriodLabel")->property("text").toString() == label) header = item;
  }
  ASSERT_NE(header, nullptr);
  Click(Part(header, "PeriodToggle"));
  EXPECT_TRUE(VisibleCount("PeriodBand", bands));
}

TEST_F(ImportReviewViewTest, TheStatusBarsAndCountersFollowTheReview) {
  Show();
  EXPECT_TRUE(Named("UpdatedCounter")->isVisible());
  EXPECT_FALSE(Named("WarningBar")->isVisible());
  review_->SetWarningMessage(QStringLiteral("Two rows had no date."));
  DrainEvents();
  EXPECT_TRUE(Named("WarningBar")->isVisible());
  // The two bars exclude each other, and which one shows follows the review. The test does not fix
  // whether the sample data balances.
  EXPECT_EQ(Named("DiscrepancyBar")->isVisible(), review_->HasDiscrepancy());
  EXPECT_EQ(Named("ReconciledBar")->isVisible(), !review_->HasDiscrepancy());
  if (review_->HasDiscrepancy()) {
    // Only the fixed beginning is compared, including its two closing spaces, as the amount after
    // it depends on the data.
    EXPECT_TRUE(Named("DiscrepancyText")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Balances diverge. Discrepancy:  ")));
  }
  // Savings: no running balances, so neither the discrepancy nor the reconciled bar, and no
  // "updated" counter.
  review_->NextOrApplyCommand()->Execute();
  // The command was run directly, not by key, so the bindings get a turn here before the second
  // account's bars are read.
  DrainEvents();
  EXPECT_FALSE(Named("DiscrepancyBar")->isVisible());
  EXPECT_FALSE(Named("ReconciledBar")->isVisible());
  EXPECT_FALSE(Named("UpdatedCounter")->isVisible());
  EXPECT_TRUE(Named("ConflictCounter")->isVisible());
}

TEST_F(ImportReviewViewTest, ViewDataCoversTheRowsWithTheChosenTab) {
  Show();
  Click(Named("ViewDataButton"));
  EXPECT_TRUE(Named("RawDataPanel")->isVisible());
  // The panel takes the place of the normal content, so the summary bar has to be gone while it is
  // open.
  EXPECT_FALSE(Named("Screenshot_SummaryBarRoot")->isVisible());
  EXPECT_EQ(Named("RawDataText")->property("text").toString(), "Date,Amount");
  const QList<QQuickItem*> tabs = Visible("RawDataTab");
  ASSERT_EQ(tabs.size(), 2);
  // The second tab was added with an empty JSON array as its text, which tells it apart from the
  // first.
  Click(tabs[1]);
  EXPECT_EQ(Named("RawDataText")->property("text").toString(), "[]");
  Click(Named("ViewDataButton"));
  EXPECT_FALSE(Named("RawDataPanel")->isVisible());
}

// Holds an apply open at a known point, so that Enter can be pressed while it is still running.
TEST_F(ImportReviewViewTest, EnterDoesNothingWhileTheApplyRuns) {
  Show();
  QTimer gate;
  gate.setSingleShot(true);
  int applies = 0;
  // The callback suspends until the timer fires, and the timer is not started yet, so the apply
  // stays pending for as long as the test wants. It refers to locals of the test, so it must
  // finish before they go out of scope.
  review_->SetApplyCallback([&]() -> QCoro::Task<> {
    ++applies;
    co_await qCoro(&gate, &QTimer::timeout);
  });
  Key(Qt::Key_Return);
  ASSERT_EQ(review_->CurrentAccountNumber(), 2);
  // The first Enter only moved to the second account. On that last account the same command
  // applies instead.
  Key(Qt::Key_Return);
  EXPECT_EQ(applies, 1);
  ASSERT_FALSE(review_->NextOrApplyCommand()->CanExecute());
  Key(Qt::Key_Return);
  Settle();
  EXPECT_EQ(applies, 1) << "a second Enter does not apply again";
  // Releases the pending apply. The wait that follows lets it finish, and shows that the command
  // becomes available again.
  gate.start(0);
  ASSERT_TRUE(WaitUntil([&] { return review_->NextOrApplyCommand()->CanExecute(); }));
}

TEST_F(ImportReviewViewTest, TheAccountPickerSwitchesOnAChoiceAndOnLeavingATypedPath) {
  Show();
  ASSERT_TRUE(WaitUntil([&] { return !review_->AvailableAccountNames().isEmpty(); }));
  QQuickItem* picker = Named("AccountPicker");
  QQuickItem* field = Part(picker, "TextBox");
  Click(field);
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  // Part of the name is enough: "sav" finds Assets:Savings in the list.
  Type(QStringLiteral("sav"));
  ASSERT_TRUE(WaitUntil([&] { return picker->property("isDropDownOpen").toBool(); }));
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  Settle();
  EXPECT_EQ(review_->AccountPath(), kSavings) << "a chosen account switches at once";
  // The picker changed which account this review step belongs to, not the step itself, so the
  // number stays at 1.
  EXPECT_EQ(review_->CurrentAccountNumber(), 1) << "Enter in the picker does not go on";

  // The focus is still in the picker after the choice, so this selects the chosen path and the new
  // one replaces it.
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type(QStringLiteral("Assets:Cash"));
  EXPECT_EQ(review_->AccountPath(), kSavings) << "typing alone switches nothing";
  // Leaving the field is what commits a typed path. Had each letter switched the account, every
  // partial path would have counted as one.
  Key(Qt::Key_Tab);
  Settle();
  EXPECT_EQ(review_->AccountPath(), "Assets:Cash");
  // Assets:Cash is not in the loaded journal, so the page marks it as new.
  EXPECT_TRUE(Named("NewAccountBadge")->isVisible());
}

TEST_F(ImportReviewViewTest, TheRuleCardShowsTheSuggestionAndRunsItsCommands) {
  Show();
  EXPECT_FALSE(Named("RuleSuggestionCard")->isVisible());
  // A category chosen for a row offers a rule on the row's payee.
  review_->OnRuleSuggestionRequested(nullptr, ConditionField::Category, QString(),
                                     QStringLiteral("Dining"), QStringLiteral("Coffee Cart"));
  // The request was made on the view model directly, with Dining as the category and Coffee Cart
  // as the payee; the card must show both.
  DrainEvents();
  ASSERT_TRUE(Named("RuleSuggestionCard")->isVisible());
  EXPECT_THAT(Named("ConditionValueText")->property("text").toString().toStdString(),
              HasSubstr("Coffee Cart"));
  EXPECT_THAT(Named("ActionText")->property("text").toString().toStdString(), HasSubstr("Dining"));
  const QString first_operator = Named("OperatorButton")->property("text").toString();
  EXPECT_FALSE(first_operator.isEmpty());
  Click(Named("OperatorButton"));
  // Each press moves to another operator. The test compares only with the first text, so it does
  // not depend on the operators' order.
  EXPECT_NE(Named("OperatorButton")->property("text").toString(), first_operator);
  Click(Named("DismissRuleButton"));
  DrainEvents();
  EXPECT_FALSE(review_->HasRuleSuggestion());
  EXPECT_FALSE(Named("RuleSuggestionCard")->isVisible());
}

TEST_F(ImportReviewViewTest, TabGoesThroughThePageInReadingOrderAndEveryStopShowsItsFocus) {
  Show();
  // Keyboard focus follows the active window, so the Tab presses wait until this one really is
  // active.
  Window().requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  const QStringList toolbar{"TextBox",
                            "DayButton",
                            "WeekButton",
                            "MonthButton",
                            "DecreaseToleranceButton",
                            "IncreaseToleranceButton",
                            "AcceptAllCheck",
                            "ApplyRulesCheck",
                            "MatchTransfersCheck",
                            "ViewDataButton"};
  // The count is exact: 10 toolbar stops, 10 in the list and 3 more for the two action buttons and
  // the return to the first field. A new control on the page means changing it along with the
  // slices below.
  const std::vector<FocusStop> stops = TabThrough(Window(), 23);
  const QStringList names = NamesOf(stops);
  EXPECT_EQ(names.mid(0, toolbar.size()), toolbar);
  // The periods and their rows, top to bottom, then the action bar, then round again.
  EXPECT_EQ(
      names.mid(toolbar.size(), 10),
      QStringList({"PeriodToggle", "PeriodToggle", "PeriodToggle", "AcceptCheck", "AcceptCheck",
                   "PeriodToggle", "AcceptCheck", "AcceptCheck", "PeriodToggle", "AcceptCheck"}));
  EXPECT_EQ(names.mid(20), QStringList({"CancelButton", "NextOrApplyButton", "TextBox"}));
  // Reaching a control is not enough; each stop must also draw its focus mark, or a keyboard user
  // could not tell where they are.
  for (const FocusStop& stop : stops) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
  // Backwards through the action bar, the ring going with the focus.
  const std::vector<FocusStop> back = TabThrough(Window(), 2, /*backwards=*/true);
  // The forward run ended on the first field, so going backwards wraps to the end of the page and
  // meets the two buttons in reverse.
  EXPECT_EQ(NamesOf(back), QStringList({"NextOrApplyButton", "CancelButton"}));
  for (const FocusStop& stop : back) EXPECT_TRUE(stop.Drawn) << stop.Name.toStdString();
}

}  // namespace import_review_view_test
}  // namespace quintavel::testing
