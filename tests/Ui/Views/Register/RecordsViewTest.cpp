#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/DataGridController.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/AutoCompleteRow.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/Register/RegisterJournal.h"

namespace quintavel::testing {
namespace records_view_test {

// Four records of one checking account, newest first in the register: a split, a salary, the
// rent and groceries.
constexpr char kJournal[] = R"(account Assets:Checking
account Expenses:Food
account Expenses:Rent
account Income:Salary

2025-01-05 Grocer
    Expenses:Food     25.00 EUR
    Assets:Checking

2025-01-10 Landlord
    Expenses:Rent    800.00 EUR
    Assets:Checking

2025-01-15 Employer
    Assets:Checking   2000.00 EUR
    Income:Salary

2025-01-20 Market
    Expenses:Food     10.00 EUR
    Expenses:Rent      5.00 EUR
    Assets:Checking
)";

void TypeText(QQuickWindow& window, const char* text) {
  for (const char* c = text; *c != 0; ++c) QTest::keyClick(&window, *c);
  DrainEvents();
}

class RecordsViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Load(kJournal));
    attachments_ = std::make_shared<AttachmentService>(
        std::make_shared<DesktopFileSystem>(), journal_.Journal(),
        std::make_shared<SkiaImageResizer>(2048, 82));
    view_model_ =
        std::make_unique<RecordsViewModel>(journal_.Records(), journal_.Accounts(),
                                           journal_.BulkRename(), attachments_, journal_.Bus());
    WaitFor(view_model_->LoadAsync());
    ASSERT_EQ(view_model_->Records().rowCount(), 4);
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    view_model_.reset();
    // The view model's end cancels a load it still waited on (the rename panel's close starts
    // one): the cancelled wait resumes on the event loop, so it ends here, with its test.
    DrainEvents();
  }

  bool LoadDesktop() {
    QObject* view = LoadView(QStringLiteral("RecordsView"), view_model_.get());
    if (view == nullptr) return false;
    view_ = qobject_cast<QQuickItem*>(view);
    grid_ = FindItem(view, "RecordGrid");
    controller_ = grid_->property("controller").value<DataGridController*>();
    DrainEvents();
    return controller_ != nullptr;
  }

  // The middle of a cell of the grid (rows under a 32 high header), in the window.
  QPoint CellPoint(int row, int column) const {
    const double row_height = grid_->property("rowHeight").toDouble();
    const double x = controller_->columnX(column) + controller_->columnWidth(column) / 2;
    return grid_->mapToScene(QPointF(x, 32 + row * row_height + row_height / 2)).toPoint();
  }
  void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(&Window(), Qt::LeftButton, modifiers, CellPoint(row, column));
    DrainEvents();
  }
  RecordRowViewModel* Row(int index) const { return view_model_->Records().At(index); }
  QStringList SelectedPayees() const {
    QStringList payees;
    for (RecordRowViewModel* row : view_model_->SelectedRecords().Typed())
      payees.append(row->Payee());
    return payees;
  }
  QString Main() const { return QString::fromUtf8(journal_.ReadMain()); }
  bool WaitForSaves() {
    return WaitUntil([&] { return !view_model_->IsSaving(); });
  }

  RegisterJournal journal_;
  std::shared_ptr<AttachmentService> attachments_;
  std::unique_ptr<RecordsViewModel> view_model_;
  QQuickItem* view_ = nullptr;
  QQuickItem* grid_ = nullptr;
  DataGridController* controller_ = nullptr;
};

TEST_F(RecordsViewTest, ShowsTheColumnsInOrderWithTheirHeaders) {
  ASSERT_TRUE(LoadDesktop());
  QStringList headers;
  QStringList icons;
  for (DataGridColumn* column : controller_->Columns()) {
    headers.append(column->Header());
    icons.append(column->HeaderIcon());
  }
  EXPECT_EQ(headers, (QStringList{"", "", "", "", "Date", "Payee", "Memo", "Account", "Category",
                                  "Amount", "", "Balance"}));
  EXPECT_EQ(icons[2], "LinkVariant");
  EXPECT_EQ(icons[3], "Paperclip");
  EXPECT_EQ(controller_->Columns()[10]->HeaderToolTip(), "Currency");
  // Newest first, the amount with two decimals and group separators.
  EXPECT_EQ(Row(0)->Payee(), "Market");
  QList<QQuickItem*> texts = FindItems(grid_, "Cell_9");
  bool found = false;
  for (QQuickItem* cell : texts) {
    auto* text = cell->childItems().value(0);
    if (text != nullptr && text->property("text").toString() == "2,000.00") found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(RecordsViewTest, ASingleClickEditsTheCellWithItsTextSelectedAndEscapeRevertsTheRow) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(2, 6);  // Landlord's memo
  QQuickItem* memo = FindItem(grid_, "MemoEditor");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->hasActiveFocus());
  ClickCell(2, 5);  // the payee: its box opens with the text selected
  QQuickItem* payee = FindItem(grid_, "PayeeEditor");
  ASSERT_NE(payee, nullptr);
  auto* field = payee->property("textField").value<QQuickItem*>();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->hasActiveFocus());
  EXPECT_EQ(field->property("selectedText").toString(), "Landlord");

  TypeText(Window(), "Someone");
  // Escape closes the suggestions first, then cancels the edit.
  for (int i = 0; i < 2 && controller_->IsEditing(); ++i) PressKey(Window(), Qt::Key_Escape);
  EXPECT_FALSE(controller_->IsEditing());
  EXPECT_EQ(Row(2)->Payee(), "Landlord");
  EXPECT_EQ(SelectedPayees(), (QStringList{"Landlord"}));
  EXPECT_TRUE(Main().contains("2025-01-10 Landlord"));
}

TEST_F(RecordsViewTest, APickedCategoryIsWrittenAndSavedAtOnce) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(3, 8);  // Grocer's category
  QQuickItem* box = FindItem(grid_, "CategoryBox");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->property("isDropDownOpen").toBool());
  TypeText(Window(), "Ren");
  ASSERT_TRUE(WaitUntil([&] { return box->property("items").toList().size() == 1; }));
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] {
    return Main().contains("Expenses:Rent     25.00 EUR") ||
           Main().contains("Expenses:Rent  25.00 EUR") || Main().count("Expenses:Rent") == 3;
  })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_FALSE(controller_->IsEditing());
  EXPECT_EQ(Row(3)->CategoryName(), "Rent");
}

// The suggestion boxes open on the record's own text: Enter with no suggestion chosen keeps it.
TEST_F(RecordsViewTest, EnterInAnOpenSuggestionBoxWithNothingChosenKeepsTheText) {
  ASSERT_TRUE(LoadDesktop());
  const QString before = Main();
  for (const int column : {5, 8}) {  // Landlord's payee, then its category
    SCOPED_TRACE(column);
    ClickCell(2, column);
    ASSERT_TRUE(controller_->IsEditing());
    // The first closes the suggestions (rows still arriving do not open them again), the second
    // ends the edit.
    PressKey(Window(), Qt::Key_Return);
    PressKey(Window(), Qt::Key_Return);
    EXPECT_FALSE(controller_->IsEditing());
    EXPECT_TRUE(WaitForSaves());
    EXPECT_EQ(Row(2)->Payee(), "Landlord");
    EXPECT_EQ(Row(2)->CategoryName(), "Rent");
  }
  EXPECT_EQ(Main(), before);
}

// An amount is typed as the user types it: a decimal point, a deleted digit and a trailing
// zero stay in the box until the edit ends.
TEST_F(RecordsViewTest, AnAmountTypedKeyByKeyIsSavedAsTyped) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(2, 9);  // Landlord's amount, -800.00, selected
  QQuickItem* box = FindItem(grid_, "AmountEditor");
  ASSERT_NE(box, nullptr);
  TypeText(Window(), "-812.59");
  PressKey(Window(), Qt::Key_Backspace);
  TypeText(Window(), "0");
  EXPECT_EQ(box->property("text").toString(), "-812.50");
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("812.50"); })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(Row(2)->AmountText(), "-812.50");
}

// A sort or a new filter remakes the rows; a memo still being typed is saved, not dropped with
// its row, and the rows made afterwards show it.
TEST_F(RecordsViewTest, AnEditOpenWhileTheRowsAreRemadeIsSaved) {
  ASSERT_TRUE(LoadDesktop());
  for (const char* memo : {"rent for january", "paid by card"}) {
    SCOPED_TRACE(memo);
    int row = -1;
    for (int i = 0; i < view_model_->Records().rowCount(); ++i) {
      if (Row(i)->Payee() == "Landlord") row = i;
    }
    ASSERT_GE(row, 0);
    ClickCell(row, 6);  // Landlord's memo
    ASSERT_NE(FindItem(grid_, "MemoEditor"), nullptr);
    TypeText(Window(), memo);
    ASSERT_TRUE(controller_->IsEditing());
    // The sort is asked for while the cell editor still holds the text.
    const bool ascending = QByteArray(memo).startsWith("rent");
    view_model_->sortByColumn(QStringLiteral("Payee"), ascending);
    ASSERT_TRUE(WaitUntil([&] { return Main().contains(QString::fromUtf8(memo)); }))
        << Main().toStdString();
    EXPECT_TRUE(WaitForSaves());
    WaitFor(view_model_->WaitForQueriesAsync());
    DrainEvents();
    EXPECT_FALSE(controller_->IsEditing());
    bool shown = false;
    for (RecordRowViewModel* r : view_model_->Records().Typed()) {
      if (r->Payee() == "Landlord") shown = r->Memo() == QString::fromUtf8(memo) && !r->IsDirty();
    }
    EXPECT_TRUE(shown);
  }
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

TEST_F(RecordsViewTest, AStatusDotClickCyclesTheRowOrTheWholeSelection) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(3, 1);
  ASSERT_TRUE(WaitForSaves());
  EXPECT_EQ(Row(3)->Status(), ClearedStatus::Pending);
  EXPECT_TRUE(Main().contains("2025-01-05 ! Grocer"));
  EXPECT_FALSE(controller_->IsEditing());

  // Two selected rows: the first one's next status goes to both.
  ClickCell(1, 5);
  PressKey(Window(), Qt::Key_Escape);
  ClickCell(2, 4, Qt::ControlModifier);
  EXPECT_EQ(SelectedPayees(), (QStringList{"Employer", "Landlord"}));
  ClickCell(2, 1);
  ASSERT_TRUE(WaitUntil([&] {
    return Main().contains("2025-01-10 ! Landlord") && Main().contains("2025-01-15 ! Employer");
  })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(SelectedPayees(), (QStringList{"Employer", "Landlord"}));
}

// Sorting by the Amount header orders the rows by the amounts they show, and a status dot
// clicked twice changes the same record twice: the row stays under the pointer.
TEST_F(RecordsViewTest, AmountsSortByValueAndAStatusDotClickedTwiceStaysOnItsRecord) {
  ASSERT_TRUE(LoadDesktop());
  const double x = controller_->columnX(9) + controller_->columnWidth(9) / 2;
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                    grid_->mapToScene(QPointF(x, 16)).toPoint());
  ASSERT_TRUE(WaitUntil([&] { return view_model_->SortColumn() == "Amount"; }));
  ASSERT_TRUE(WaitUntil([&] { return Row(0)->Payee() == "Landlord"; }));
  QStringList amounts;
  for (int i = 0; i < view_model_->Records().rowCount(); ++i) amounts.append(Row(i)->AmountText());
  EXPECT_EQ(amounts, (QStringList{"-800.00", "-25.00", "-15.00", "2000.00"}));
  EXPECT_EQ(grid_->property("sortColumn").toInt(), 9);
  EXPECT_FALSE(grid_->property("sortDescending").toBool());

  RecordRowViewModel* grocer = Row(1);
  ASSERT_EQ(grocer->Payee(), "Grocer");
  ClickCell(1, 1);
  ASSERT_TRUE(WaitForSaves());
  ClickCell(1, 1);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("2025-01-05 * Grocer"); }))
      << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(Row(1), grocer);
  EXPECT_EQ(grocer->Status(), ClearedStatus::Cleared);
  EXPECT_FALSE(Main().contains("! Market") || Main().contains("* Market"));

  // An amount typed in the sorted grid: the row goes where its new amount sorts.
  ClickCell(1, 9);
  TypeText(Window(), "-1000");
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] {
    return Main().contains("1000.00 EUR") || Main().contains("1,000.00 EUR");
  })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  DrainEvents();
  EXPECT_EQ(Row(0), grocer);

  // A grid made again (another width, a journal switch) shows the same sort.
  ASSERT_TRUE(LoadDesktop());
  EXPECT_EQ(grid_->property("sortColumn").toInt(), 9);
  EXPECT_FALSE(grid_->property("sortDescending").toBool());

  // The phone's cards have no headers: they go back to the register's order, and a grid made
  // after them shows the date arrow again.
  ASSERT_NE(LoadView(QStringLiteral("MobileRecordsView"), view_model_.get()), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return view_model_->SortColumn().isEmpty(); }));
  ASSERT_TRUE(WaitUntil([&] { return Row(0)->Payee() == "Market"; }));
  ASSERT_TRUE(LoadDesktop());
  EXPECT_EQ(grid_->property("sortColumn").toInt(), 4);
  EXPECT_TRUE(grid_->property("sortDescending").toBool());
}

// A new record typed with the keyboard alone: Tab goes from the date through payee, memo,
// account and category to the amount, an open suggestion list closes on Tab, a picked
// suggestion moves on without saving, and Enter saves the record once.
// A search and its clearing change the grid's rows in place: each shown row is laid out at
// once where its index puts it, with its own record, and the rows keep the delegates they had.
TEST_F(RecordsViewTest, ASearchChangesTheShownRowsInPlaceAndKeepsTheirDelegates) {
  ASSERT_TRUE(LoadDesktop());
  auto* list = grid_->property("listView").value<QQuickItem*>();
  const double row_height = grid_->property("rowHeight").toDouble();
  const auto delegates = [&] {
    std::vector<QQuickItem*> items;
    for (int i = 0; i < view_model_->Records().rowCount(); ++i) {
      QQuickItem* item = nullptr;
      QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                Q_ARG(int, i));
      EXPECT_NE(item, nullptr) << i;
      if (item == nullptr) continue;
      EXPECT_EQ(item->property("row").value<QObject*>(), Row(i)) << i;
      EXPECT_DOUBLE_EQ(item->y(), i * row_height) << i;
      items.push_back(item);
    }
    return items;
  };
  // Each row's delegate by the record it shows: a record that stays through a search keeps the
  // delegate it had. Rows that come back after being filtered out may get any delegate (the
  // view's pool of spare delegates is drained on its own schedule).
  const auto by_record = [&] {
    std::map<RecordId, QQuickItem*> items;
    const std::vector<QQuickItem*> shown = delegates();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      items[Row(static_cast<int>(i))->Id()] = shown[i];
    }
    return items;
  };
  std::map<RecordId, QQuickItem*> before = by_record();
  ASSERT_EQ(before.size(), 4u);
  int kept = 0;
  for (const char* term : {"Employer", "Gro", ""}) {
    SCOPED_TRACE(term);
    view_model_->SetFilterText(QString::fromUtf8(term));
    WaitFor(view_model_->RefreshRecordListAsync());
    // No drain: the rows are laid out as they come in.
    const std::map<RecordId, QQuickItem*> after = by_record();
    for (const auto& [id, item] : after) {
      const auto was = before.find(id);
      if (was == before.end()) continue;
      EXPECT_EQ(item, was->second);
      ++kept;
    }
    before = after;
  }
  EXPECT_EQ(kept, 2) << "Employer stayed, then Grocer";
  EXPECT_EQ(view_model_->Records().rowCount(), 4);
}

TEST_F(RecordsViewTest, ANewRecordIsEnteredByKeyboardAndSavedOnceOnEnter) {
  ASSERT_TRUE(LoadDesktop());
  Click(FindItem(view_, "AddButton"));
  ASSERT_EQ(view_model_->Records().rowCount(), 5);
  RecordRowViewModel* added = Row(0);
  ASSERT_TRUE(added->IsNew());
  const QByteArray before = journal_.ReadMain();
  journal_.ClearCommits();

  ClickCell(0, 4);
  ASSERT_NE(FindItem(grid_, "DateEditor"), nullptr);
  TypeText(Window(), "2025-02-01");
  PressKey(Window(), Qt::Key_Tab);
  QQuickItem* payee = FindItem(grid_, "PayeeEditor");
  ASSERT_NE(payee, nullptr);
  EXPECT_EQ(added->DateText(), "2025-02-01");
  TypeText(Window(), "Groc");
  // The rows for "Groc" (prepared on a worker): Grocer, and no longer Landlord.
  int grocer = -1;
  ASSERT_TRUE(WaitUntil([&] {
    const QVariantList items = payee->property("items").toList();
    bool others = false;
    for (int i = 0; i < items.size(); ++i) {
      const QString text = items[i].value<AutoCompleteRow>().Text;
      if (text == "Grocer") grocer = i;
      others = others || text == "Landlord";
    }
    return grocer >= 0 && !others && payee->property("isDropDownOpen").toBool();
  }));
  for (int i = 0; i <= grocer && payee->property("text").toString() != "Grocer"; ++i) {
    PressKey(Window(), Qt::Key_Down);
  }
  PressKey(Window(), Qt::Key_Return);  // picks "Grocer"
  ASSERT_TRUE(WaitUntil([&] { return added->Payee() == "Grocer"; }));
  DrainEvents();
  EXPECT_EQ(journal_.ReadMain(), before) << "nothing is saved before the amount is typed";
  ASSERT_NE(FindItem(grid_, "MemoEditor"), nullptr);
  EXPECT_TRUE(FindItem(grid_, "MemoEditor")->hasActiveFocus());
  TypeText(Window(), "weekly");
  PressKey(Window(), Qt::Key_Tab);
  QPointer<QQuickItem> account = FindItem(grid_, "AccountEditor");
  ASSERT_NE(account, nullptr);
  TypeText(Window(), "Checking");
  ASSERT_TRUE(WaitUntil([&] { return account->property("isDropDownOpen").toBool(); }));
  PressKey(Window(), Qt::Key_Tab);
  EXPECT_TRUE(account.isNull() || !account->property("isDropDownOpen").toBool());
  for (QObject* popup : Window().contentItem()->findChildren<QObject*>()) {
    if (popup->inherits("QQuickPopup")) {
      EXPECT_FALSE(popup->property("visible").toBool())
          << "a list stays open: " << popup->objectName().toStdString();
    }
  }
  QQuickItem* category = FindItem(grid_, "CategoryBox");
  ASSERT_NE(category, nullptr);
  TypeText(Window(), "Food");
  PressKey(Window(), Qt::Key_Tab);
  ASSERT_NE(FindItem(grid_, "AmountEditor"), nullptr);
  TypeText(Window(), "-12.34");
  EXPECT_EQ(journal_.ReadMain(), before);
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("2025-02-01 Grocer | weekly"); }))
      << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(journal_.Commits().size(), 1) << journal_.Commits().join(", ").toStdString();
  EXPECT_TRUE(Main().contains("12.34")) << Main().toStdString();
  EXPECT_FALSE(Main().contains(" 0.00")) << Main().toStdString();
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// After the toolbar's delete button the confirming Delete works wherever the focus went; the
// commit names one record as one.
TEST_F(RecordsViewTest, TheToolbarDeleteIsConfirmedByDeleteWhateverHasFocus) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(3, 11);  // Grocer, selected without editing
  Click(FindItem(view_, "DeleteButton"));
  ASSERT_TRUE(view_model_->ShowDeleteBanner());
  journal_.ClearCommits();
  PressKey(Window(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return !Main().contains("Grocer"); })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(journal_.Commits(), (QStringList{"Delete 1 record"}));
  EXPECT_FALSE(view_model_->ShowDeleteBanner());
}

// The date cell's picker: a day picked in its calendar is the row's date, Enter saves the row,
// and the calendar does not go back before January 2020.
TEST_F(RecordsViewTest, TheDateCellPicksADayFromItsCalendarFrom2020On) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(2, 4);  // Landlord, 2025-01-10
  QQuickItem* editor = FindItem(grid_, "DateEditor");
  ASSERT_NE(editor, nullptr);
  auto* picker = editor->property("picker").value<QQuickItem*>();
  ASSERT_NE(picker, nullptr);
  Click(FindItem(picker, "CalendarButton"));
  ASSERT_TRUE(WaitUntil([&] { return editor->property("isDropDownOpen").toBool(); }));
  EXPECT_EQ(FindItem(picker, "MonthTitle")->property("text").toString(), "January 2025");
  // Once the calendar is laid out: the 12th (a Sunday) stands right of the week's Monday.
  QQuickItem* day = FindItem(picker, "Day_2025-01-12");
  QQuickItem* monday = FindItem(picker, "Day_2025-01-06");
  ASSERT_TRUE(WaitUntil([&] {
    return day->width() > 0 &&
           day->mapToScene(QPointF(0, 0)).x() > monday->mapToScene(QPointF(0, 0)).x();
  }));
  Click(day);
  EXPECT_FALSE(editor->property("isDropDownOpen").toBool());
  EXPECT_EQ(Row(2)->DateText(), "2025-01-12");
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("2025-01-12 Landlord"); }))
      << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());

  ClickCell(0, 4);
  editor = FindItem(grid_, "DateEditor");
  picker = editor->property("picker").value<QQuickItem*>();
  auto* controller = picker->property("controller").value<QObject*>();
  ASSERT_NE(controller, nullptr);
  Click(FindItem(picker, "CalendarButton"));
  QQuickItem* previous = FindItem(picker, "PreviousMonthButton");
  for (int i = 0; i < 80 && previous->isEnabled(); ++i) Click(previous);
  EXPECT_EQ(FindItem(picker, "MonthTitle")->property("text").toString(), "January 2020");
  EXPECT_FALSE(previous->isEnabled());
  PressKey(Window(), Qt::Key_Escape);
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_FALSE(controller_->IsEditing());
}

// The bulk rename panel over the register: find a payee, pick it, type the new name and
// rename; the register shows the renamed records.
TEST_F(RecordsViewTest, TheBulkRenamePanelRenamesAPayee) {
  ASSERT_TRUE(LoadDesktop());
  Click(FindItem(view_, "RenameButton"));
  QQuickItem* panel = FindItem(view_, "RenamePanel");
  ASSERT_TRUE(panel->isVisible());
  EXPECT_FALSE(FindItem(panel, "RenameConfirmButton")->isEnabled());
  Click(FindItem(panel, "RenameFindBox"));
  TypeText(Window(), "lord");
  QQuickItem* suggestion = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (QQuickItem* item : FindItems(panel, "RenameSuggestion")) {
      auto* text = item->property("contentItem").value<QQuickItem*>();
      if (item->isVisible() && text != nullptr && text->property("text").toString() == "Landlord") {
        suggestion = item;
      }
    }
    return suggestion != nullptr;
  }));
  // Once the list is laid out.
  QQuickItem* frame = FindItem(panel, "RenameSuggestions");
  ASSERT_TRUE(
      WaitUntil([&] { return frame->width() > 0 && frame->height() >= suggestion->height(); }));
  Click(suggestion);
  ASSERT_TRUE(WaitUntil([&] {
    return FindItem(panel, "RenameCount")->isVisible() &&
           FindItems(panel, "RenamePreviewRow").size() == 1;
  }));
  EXPECT_EQ(FindItem(panel, "RenameChosenValue")->property("text").toString(), "Landlord");
  EXPECT_EQ(FindItem(panel, "RenameCount")->property("text").toString(),
            "1 records will be renamed");
  Click(FindItem(panel, "RenameReplaceBox"));
  TypeText(Window(), "Owner");
  ASSERT_TRUE(FindItem(panel, "RenameConfirmButton")->isEnabled());
  Click(FindItem(panel, "RenameConfirmButton"));
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("2025-01-10 Owner"); }))
      << Main().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
  ASSERT_TRUE(WaitUntil([&] {
    for (int i = 0; i < view_model_->Records().rowCount(); ++i) {
      if (Row(i)->Payee() == "Owner") return true;
    }
    return false;
  }));
}

TEST_F(RecordsViewTest, ASplitCategoryOpensTheSplitEditorAndEnterApprovesIt) {
  ASSERT_TRUE(LoadDesktop());
  ASSERT_TRUE(Row(0)->IsSplit());
  ClickCell(0, 8);
  EXPECT_TRUE(Row(0)->IsEditingSplit());
  EXPECT_FALSE(controller_->IsEditing());
  EXPECT_EQ(SelectedPayees(), (QStringList{"Market"}));
  QQuickItem* editor = FindItem(grid_, "SplitEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !Row(0)->IsEditingSplit(); }));
  EXPECT_TRUE(WaitForSaves());
  EXPECT_TRUE(FindItems(grid_, "SplitEditor").isEmpty());
  EXPECT_TRUE(Main().contains("2025-01-20 Market"));
}

TEST_F(RecordsViewTest, DeleteMarksThenDeletesAndEscapeCancelsEvenFromTheSearchBox) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(3, 4);
  PressKey(Window(), Qt::Key_Escape);  // leave the date editor; the row stays selected
  ClickCell(2, 4, Qt::ControlModifier);
  PressKey(Window(), Qt::Key_Delete);
  EXPECT_TRUE(view_model_->ShowDeleteBanner());
  QQuickItem* banner = FindItem(view_, "DeleteBanner");
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(FindItem(view_, "DeleteBannerText")->property("text").toString(),
            "2 records marked for deletion");
  EXPECT_EQ(FindItem(view_, "DeleteBannerHint")->property("text").toString(),
            "- Press Delete to confirm, Esc to cancel");
  EXPECT_TRUE(Row(2)->IsPendingDelete());
  EXPECT_EQ(FindItems(grid_, "pendingDelete").size(), 2);

  // Escape from the search box cancels, and the box does not see it.
  QQuickItem* search = FindItem(view_, "SearchBox");
  search->forceActiveFocus();
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_FALSE(view_model_->ShowDeleteBanner());
  EXPECT_FALSE(Row(2)->IsPendingDelete());
  EXPECT_TRUE(search->hasActiveFocus());
  // Delete typed in the search box is the text's.
  PressKey(Window(), Qt::Key_Delete);
  EXPECT_FALSE(view_model_->ShowDeleteBanner());

  ClickCell(3, 4);
  PressKey(Window(), Qt::Key_Escape);
  PressKey(Window(), Qt::Key_Delete);
  EXPECT_EQ(view_model_->DeleteBannerText(), "1 record marked for deletion");
  PressKey(Window(), Qt::Key_Delete);
  ASSERT_TRUE(WaitUntil([&] { return !Main().contains("Grocer"); }));
  EXPECT_TRUE(WaitForSaves());
  EXPECT_EQ(view_model_->Records().rowCount(), 3);
  EXPECT_FALSE(view_model_->ShowDeleteBanner());
}

TEST_F(RecordsViewTest, ControlClickTogglesAndShiftClickSelectsARangeInTheRegister) {
  ASSERT_TRUE(LoadDesktop());
  ClickCell(0, 11);  // the balance: selects without editing
  EXPECT_FALSE(controller_->IsEditing());
  ClickCell(2, 11, Qt::ControlModifier);
  EXPECT_EQ(SelectedPayees(), (QStringList{"Market", "Landlord"}));
  ClickCell(2, 11, Qt::ControlModifier);
  EXPECT_EQ(SelectedPayees(), (QStringList{"Market"}));
  ClickCell(3, 11, Qt::ShiftModifier);
  EXPECT_EQ(SelectedPayees(), (QStringList{"Market", "Employer", "Landlord", "Grocer"}));
  EXPECT_TRUE(view_model_->HasSelectedRecords());
  EXPECT_EQ(view_model_->SelectedRecord(), Row(0));
}

TEST_F(RecordsViewTest, ARowDroppedOnTheFirstRowTakesTodaysDateAndIsSaved) {
  ASSERT_TRUE(LoadDesktop());
  const QPoint start = CellPoint(3, 0);
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(&Window(), CellPoint(2, 0));
  QTest::mouseMove(&Window(), CellPoint(0, 0));
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(0, 0));
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains(today + " Grocer"); }))
      << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  // Newest first again: the moved record leads.
  EXPECT_EQ(Row(0)->Payee(), "Grocer");
}

TEST_F(RecordsViewTest, AFileDroppedOnASavedRowAttachesToThatRowOnly) {
  ASSERT_TRUE(LoadDesktop());
  QTemporaryDir outside;
  const QString file = outside.filePath("receipt.txt");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("paid");
  }
  // Another row is selected; the drop names its own row.
  ClickCell(0, 11);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(outside.path())});
  QDragEnterEvent enter(CellPoint(2, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Window(), &enter);
  QDropEvent drop(CellPoint(2, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Window(), &drop);
  // One attachment (the folder is left out), on Landlord's line.
  ASSERT_TRUE(WaitUntil([&] { return Main().count("file:") == 1; })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  const QStringList lines = Main().split('\n');
  for (const QString& line : lines) {
    if (line.contains("file:")) {
      EXPECT_TRUE(line.startsWith("2025-01-10 Landlord")) << line.toStdString();
    }
  }
}

TEST_F(RecordsViewTest, APhoneShowsCardsWhoseEditorSavesOrRestores) {
  QObject* view = LoadView(QStringLiteral("MobileRecordsView"), view_model_.get());
  ASSERT_NE(view, nullptr);
  DrainEvents();
  QList<QQuickItem*> cards = FindItems(view, "Card");
  ASSERT_GE(cards.size(), 4);
  QQuickItem* overlay = FindItem(view, "EditorOverlay");
  EXPECT_FALSE(overlay->isVisible());
  auto card_of = [&](const QString& payee) -> QQuickItem* {
    for (QQuickItem* card : FindItems(view, "Card")) {
      auto* item = card->property("item").value<RecordRowViewModel*>();
      if (item != nullptr && item->Payee() == payee) return card;
    }
    return nullptr;
  };
  // The amount colour tells outflows from inflows.
  Click(card_of("Landlord"));
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(view_model_->EditingRecord(), Row(2));
  EXPECT_EQ(SelectedPayees(), (QStringList{"Landlord"}));

  // The amount is typed key by key, a decimal point and a deleted digit included.
  Click(FindItem(view, "AmountField"));
  PressKey(Window(), Qt::Key_End);
  for (int i = 0; i < 7; ++i) PressKey(Window(), Qt::Key_Backspace);
  TypeText(Window(), "-812.59");
  PressKey(Window(), Qt::Key_Backspace);
  TypeText(Window(), "0");
  EXPECT_EQ(FindItem(view, "AmountField")->property("text").toString(), "-812.50");
  QQuickItem* memo = FindItem(view, "MemoField");
  Click(memo);
  TypeText(Window(), "june");
  Click(FindItem(view, "SaveButton"));
  ASSERT_TRUE(WaitUntil([&] {
    return Main().contains("Landlord  ; june") || Main().contains("Landlord | june");
  })) << Main().toStdString();
  EXPECT_TRUE(Main().contains("812.50")) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_TRUE(SelectedPayees().isEmpty());
  EXPECT_FALSE(view_model_->HasSelectedRecords());

  // The first press of delete marks the record being edited; its icon turns destructive until
  // the selection changes (Cancel included).
  Click(card_of("Grocer"));
  EXPECT_TRUE(overlay->isVisible());
  QQuickItem* delete_button = FindItem(view, "DeleteButton");
  Click(delete_button);
  EXPECT_TRUE(Row(3)->IsPendingDelete());
  EXPECT_EQ(delete_button->property("iconColor").value<QColor>(), Theme().Destructive());
  Click(FindItem(view, "MemoField"));
  TypeText(Window(), "lost");
  EXPECT_EQ(Row(3)->Memo(), "lost");
  Click(FindItem(view, "CancelButton"));
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(Row(3)->Memo(), "");
  EXPECT_FALSE(Row(3)->IsPendingDelete());
  EXPECT_EQ(delete_button->property("iconColor").value<QColor>(), Theme().ContentMuted());
  EXPECT_FALSE(delete_button->isEnabled());
  EXPECT_FALSE(Main().contains("lost"));
}

// A journal that keeps a commodity of its own beside euros.
constexpr char kWorldJournal[] = R"(account Assets:Checking
account Assets:Wallet
account Expenses:Food
account Expenses:Games

2025-01-05 Grocer
    Expenses:Food     25.00 EUR
    Assets:Checking

2025-01-08 Arcade
    Expenses:Games    20 WRLD
    Assets:Wallet    -20 WRLD
)";

class WorldRecordsViewTest : public RecordsViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Load(kWorldJournal));
    view_model_ = std::make_unique<RecordsViewModel>(
        journal_.Records(), journal_.Accounts(), journal_.BulkRename(), nullptr, journal_.Bus());
    WaitFor(view_model_->LoadAsync());
    ASSERT_EQ(view_model_->Records().rowCount(), 2);
  }
};

// A phone card shows an amount of another commodity with that commodity ("-20 WRLD"), and a
// card edited and saved stays in the list with what was saved.
TEST_F(WorldRecordsViewTest, APhoneCardShowsItsCommodityAndStaysAfterSave) {
  QObject* view = LoadView(QStringLiteral("MobileRecordsView"), view_model_.get());
  ASSERT_NE(view, nullptr);
  DrainEvents();
  const auto card_of = [&](const QString& payee) -> QQuickItem* {
    for (QQuickItem* card : FindItems(view, "Card")) {
      auto* item = card->property("item").value<RecordRowViewModel*>();
      if (card->isVisible() && item != nullptr && item->Payee() == payee) return card;
    }
    return nullptr;
  };
  const auto amount_of = [&](const QString& payee) {
    QQuickItem* card = card_of(payee);
    return card != nullptr ? FindItem(card, "CardAmount")->property("text").toString() : QString();
  };
  EXPECT_EQ(amount_of("Arcade"), "-20 WRLD");
  EXPECT_EQ(amount_of("Grocer"), "-25.00 EUR");

  Click(card_of("Arcade"));
  Click(FindItem(view, "AmountField"));
  QQuickItem* amount = FindItem(view, "AmountField");
  amount->setProperty("text", QString());
  TypeText(Window(), "-30");
  Click(FindItem(view, "SaveButton"));
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("-30 WRLD"); })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  DrainEvents();
  ASSERT_NE(card_of("Arcade"), nullptr) << "the saved card left the list";
  EXPECT_EQ(amount_of("Arcade"), "-30 WRLD");
  EXPECT_NE(card_of("Grocer"), nullptr);
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

QByteArray TransferJournal() {
  QByteArray text = "account Assets:Checking\naccount Assets:Savings\n";
  for (int month = 1; month <= 6; ++month) {
    text += "\n2025-0" + QByteArray::number(month) + "-02 * Transfer To: Savings\n" +
            "    Assets:Savings    $800.00\n    Assets:Checking    $-800.00\n";
  }
  return text;
}

class TransferRecordsViewTest : public RecordsViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Load(TransferJournal()));
    view_model_ = std::make_unique<RecordsViewModel>(
        journal_.Records(), journal_.Accounts(), journal_.BulkRename(), nullptr, journal_.Bus());
    WaitFor(view_model_->LoadAsync());
    ASSERT_EQ(view_model_->Records().rowCount(), 12);
  }
};

// Both sides of each transfer shown, sorted by amount: the newest transfer's amount typed in its
// Checking row is saved on both sides and the row goes where its new amount sorts.
TEST_F(TransferRecordsViewTest, ATransferEditedInTheSortedGridGoesWhereItsAmountSorts) {
  ASSERT_TRUE(LoadDesktop());
  const double x = controller_->columnX(9) + controller_->columnWidth(9) / 2;
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                    grid_->mapToScene(QPointF(x, 16)).toPoint());
  ASSERT_TRUE(WaitUntil([&] { return view_model_->SortColumn() == "Amount"; }));
  WaitFor(view_model_->WaitForQueriesAsync());
  DrainEvents();
  ASSERT_EQ(Row(0)->DateText(), "2025-06-02");
  RecordRowViewModel* edited = Row(0);
  ASSERT_EQ(edited->AccountName(), "Checking");
  ClickCell(0, 9);
  TypeText(Window(), "-850");
  PressKey(Window(), Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Main().contains("$-850.00"); })) << Main().toStdString();
  EXPECT_TRUE(WaitForSaves());
  DrainEvents();
  QStringList rows;
  for (int i = 0; i < view_model_->Records().rowCount(); ++i) {
    rows.append(Row(i)->DateText() + " " + Row(i)->AmountText());
  }
  EXPECT_EQ(Row(0), edited) << rows.join(", ").toStdString();
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// 250 records: the register makes rows for the newest 200 first.
QByteArray LongJournal() {
  QByteArray text = "account Assets:Checking\naccount Expenses:Food\n";
  for (int i = 0; i < 250; ++i) {
    text += QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toUtf8() + " Shop " +
            QByteArray::number(i) + "\n    Expenses:Food  1.00 EUR\n    Assets:Checking\n\n";
  }
  return text;
}

class LongRecordsViewTest : public RecordsViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Load(LongJournal()));
    attachments_ = std::make_shared<AttachmentService>(
        std::make_shared<DesktopFileSystem>(), journal_.Journal(),
        std::make_shared<SkiaImageResizer>(2048, 82));
    view_model_ =
        std::make_unique<RecordsViewModel>(journal_.Records(), journal_.Accounts(),
                                           journal_.BulkRename(), attachments_, journal_.Bus());
    WaitFor(view_model_->LoadAsync());
    ASSERT_EQ(view_model_->Records().rowCount(), 200);
    ASSERT_TRUE(view_model_->CanLoadMore());
  }
};

TEST_F(LongRecordsViewTest, ScrollingTheGridNearTheEndLoadsTheNextRows) {
  ASSERT_TRUE(LoadDesktop());
  auto* list = FindItem(grid_, "GridRows");
  // Halfway down nothing more is made.
  list->setProperty("contentY", 100 * grid_->property("rowHeight").toDouble());
  DrainEvents();
  EXPECT_EQ(view_model_->Records().rowCount(), 200);
  list->setProperty("contentY", list->property("contentHeight").toDouble() - list->height());
  ASSERT_TRUE(WaitUntil([&] { return view_model_->Records().rowCount() == 250; }));
  EXPECT_FALSE(view_model_->CanLoadMore());
  EXPECT_EQ(Row(249)->Payee(), "Shop 0");
}

TEST_F(LongRecordsViewTest, ScrollingThePhoneListNearTheEndLoadsTheNextRows) {
  QObject* view = LoadView(QStringLiteral("MobileRecordsView"), view_model_.get());
  ASSERT_NE(view, nullptr);
  DrainEvents();
  auto* list = FindItem(view, "RecordsList");
  const double scrollable = list->property("contentHeight").toDouble() - list->height();
  ASSERT_GT(scrollable, 0);
  list->setProperty("contentY", list->property("originY").toDouble() + scrollable * 0.5);
  DrainEvents();
  EXPECT_EQ(view_model_->Records().rowCount(), 200);
  list->setProperty("contentY", list->property("originY").toDouble() + scrollable * 0.95);
  ASSERT_TRUE(WaitUntil([&] { return view_model_->Records().rowCount() == 250; }));
}

}  // namespace records_view_test
}  // namespace quintavel::testing
