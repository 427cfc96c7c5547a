/*
 * Drives a RecordsViewModel over journal text loaded by a RegisterJournal, then checks three
 * results against each other: the rows shown, the text of the journal file and the commits made. A
 * test first calls Open, which loads the text and builds the view model, since the view model
 * pointer is null until then. Filter changes and saves finish on the event loop, so rows, file or
 * messages are read after a WaitFor or Settle. Rows are mostly found by the payee they show, which
 * for a transfer depends on the side it is seen from.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Bus/Commands.h"
#include "Domain/Entities/RecordList.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/AutoCompletePopulator.h"
#include "Ui/ViewModels/AutoCompleteRow.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/Register/RegisterJournal.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel::testing {
namespace records_view_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Seven records that make seven rows: the budget allocation is hidden and the transfer shows
// twice, once per account. Bookshop and Bakery share a date to exercise the tie order. Food and
// Fun are declared under Budget, Books is not, which decides whether a category may lose its
// declaration. The text ends with a newline, so a test appends a record by starting it with "\n",
// which gives the blank line between records. Several expected balances and orders are worked out
// from these amounts.
constexpr char kJournal[] =
    "account Assets:Checking\n"
    "account Assets:Savings\n"
    "account Budget:Food\n"
    "account Budget:Fun\n"
    "\n"
    "2024-01-01 Opening\n"
    "    Assets:Checking    $1000.00\n"
    "    Equity:Opening\n"
    "\n"
    "2024-02-10 Grocer\n"
    "    Assets:Checking    $-40.00\n"
    "    Expenses:Food    $40.00\n"
    "\n"
    "2024-03-05 Cinema\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Fun    $12.50\n"
    "\n"
    "2024-03-31 Move money\n"
    "    Assets:Checking    $-100.00\n"
    "    Assets:Savings    $100.00\n"
    "\n"
    "2024-04-01 Budget allocation\n"
    "    Assets:Checking    $-1.00\n"
    "    Expenses:Food    $1.00\n"
    "\n"
    "2024-04-02 Bookshop\n"
    "    Assets:Savings    $-20.00\n"
    "    Expenses:Books    $20.00\n"
    "\n"
    "2024-04-02 Bakery\n"
    "    Assets:Checking    $-5.00\n"
    "    Expenses:Food    $5.00\n";

// Keeps the order of the rows, so comparing the result with a list checks the sort as well as the
// content. It sees the rows made so far, not the filtered records still waiting for a later batch.
QStringList Payees(const ObjectList<RecordRowViewModel>& rows) {
  QStringList payees;
  for (const RecordRowViewModel* row : rows.Typed()) payees.append(row->Payee());
  return payees;
}

// Collapses runs of spaces to one, so expected texts do not depend on how amounts are aligned: "
// Assets:Checking    $-40.00" becomes " Assets:Checking $-40.00". An indented posting keeps one
// leading space, and newlines stay because the pattern matches spaces alone. Tests that care about
// exact bytes compare ReadMain() instead.
QString Squeeze(QString text) {
  static const QRegularExpression kBlanks(QStringLiteral(" +"));
  return text.replace(kBlanks, QStringLiteral(" "));
}

class RecordsViewModelTest : public ::testing::Test {
 protected:
  // The old default is taken in the initializer list, before the body replaces it. The US locale
  // fixes how numbers and dates are formatted and parsed through the default locale, so expected
  // texts do not vary with the machine. The view model is made later, in Open, and so starts under
  // this locale.
  RecordsViewModelTest() : saved_locale_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // The view model's end cancels a search still waiting to run (a test that types a filter and
  // ends within the wait leaves one): its wait resumes on the event loop, so it ends here, with
  // its test, instead of being left suspended.
  ~RecordsViewModelTest() override {
    vm_.reset();
    testing::DrainEvents();
    // The default locale belongs to the whole process. It is put back last, after the view model
    // and its pending work are gone, so later tests in the same run start from what they expect.
    QLocale::setDefault(saved_locale_);
  }

  // Returns void because the ASSERT macros need that, and hands its result over in vm_. The load
  // is waited for, so on return the first batch of rows and the filter bar's lists can be read.
  // The empty error message is part of the contract: later checks for "" or for a certain message
  // start from a clean state.
  void Open(const QByteArray& text) {
    ASSERT_TRUE(journal_.Load(text));
    vm_ = std::make_unique<RecordsViewModel>(journal_.Records(), journal_.Accounts(),
                                             journal_.BulkRename(), nullptr, journal_.Bus());
    WaitFor(vm_->LoadAsync());
    ASSERT_EQ(vm_->ErrorMessage(), "");
  }
  // Waits for passes that setters have already set going, without asking for a new one. Use it
  // after a change that starts its own pass; use RefreshRecordListAsync where the test wants a
  // pass of its own right away.
  void Settle() { WaitFor(vm_->WaitForQueriesAsync()); }
  // Sets both ways: listed accounts are selected and the others deselected, so the result does not
  // depend on the earlier selection. Names are the short ones of the filter bar, "Checking" and
  // not "Assets:Checking". A name that matches no item is passed over silently.
  void SelectAccounts(const QStringList& names) {
    for (FilterItem* item : vm_->FilterBar()->AvailableAccounts().Typed()) {
      item->SetIsSelected(names.contains(item->Name()));
    }
    Settle();
  }
  // Gives the first match in display order, so it suits payees that show once; look-alikes need
  // another key, such as the source offset. A payee that is not among the rows made so far records
  // a test failure and yields null, and the test goes on, which is why some callers assert on the
  // pointer before using it.
  RecordRowViewModel* RowOf(const QString& payee) {
    for (RecordRowViewModel* row : vm_->Records().Typed()) {
      if (row->Payee() == payee) return row;
    }
    ADD_FAILURE() << "no row " << payee.toStdString();
    return nullptr;
  }
  QString Text() const { return Squeeze(QString::fromUtf8(journal_.ReadMain())); }

  QLocale saved_locale_;
  // Declared before vm_, which is built from this object's services: members are destroyed in
  // reverse order, so the journal outlives the view model.
  RegisterJournal journal_;
  std::unique_ptr<RecordsViewModel> vm_;
};

// ---- filtering, order, balances, paging ----

TEST_F(RecordsViewModelTest, ShowsRecordsNewestFirstWithoutBudgetAllocations) {
  Open(kJournal);
  // Both accounts are selected, so the transfer shows from each side.
  EXPECT_THAT(Payees(vm_->Records()),
              ElementsAre(::testing::AnyOf("Bookshop", "Bakery"),
                          ::testing::AnyOf("Bookshop", "Bakery"), "Transfer To: Savings",
                          "Transfer From: Checking", "Cinema", "Grocer", "Opening"));
  // The same-date pair always comes in the same order: the greater id first.
  const QStringList first = Payees(vm_->Records());
  // The matchers above leave the order of the two records of 2024-04-02 open. A second pass over
  // the same data must repeat the first one's order, or rows would swap places on a refresh.
  WaitFor(vm_->RefreshRecordListAsync());
  EXPECT_EQ(Payees(vm_->Records()), first);
  // Leaving out the budget allocation is not a filter of the user's, and neither is the starting
  // selection of both accounts, so no banner is due.
  EXPECT_EQ(vm_->FilterBannerText(), "");
}

TEST_F(RecordsViewModelTest, FiltersNarrowByDateSearchAccountAndCategory) {
  Open(kJournal);
  struct Case {
    const char* name;
    std::function<void(RecordsViewModel&)> apply;
    QStringList expected;
  };
  // The expected lists are in display order, newest first. The date range runs from the day of
  // Cinema to the day of the transfer, so it fails if either end is exclusive. For the account
  // case only the Savings side of the transfer remains, which reads "Transfer From: Checking".
  const std::vector<Case> cases = {
      {"inclusive dates",
       [](RecordsViewModel& vm) {
         vm.FilterBar()->SetCustomStartDate(QDate(2024, 3, 5));
         vm.FilterBar()->SetCustomEndDate(QDate(2024, 3, 31));
       },
       {"Transfer To: Savings", "Transfer From: Checking", "Cinema"}},
      {"search by date",
       [](RecordsViewModel& vm) { vm.SetFilterText("2024-03"); },
       {"Transfer To: Savings", "Transfer From: Checking", "Cinema"}},
      {"search by first amount",
       [](RecordsViewModel& vm) { vm.SetFilterText("12.50"); },
       {"Cinema"}},
      {"account",
       [](RecordsViewModel& vm) {
         for (FilterItem* item : vm.FilterBar()->AvailableAccounts().Typed()) {
           item->SetIsSelected(item->Name() == "Savings");
         }
       },
       {"Bookshop", "Transfer From: Checking"}},
      {"category",
       [](RecordsViewModel& vm) {
         // The budget allocation posts to Expenses:Food too, yet it is not expected here: it stays
         // hidden even when its category is chosen.
         for (FilterItem* item : vm.FilterBar()->AvailableCategories().Typed()) {
           item->SetIsSelected(item->Name() == "Food");
         }
       },
       {"Bakery", "Grocer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one view model, so each must start from a cleared view. This also tests
    // ClearFilter: the account case leaves only Savings selected, while the category case after it
    // expects Bakery and Grocer, which are both on Checking.
    vm_->ClearFilter();
    Settle();
    c.apply(*vm_);
    WaitFor(vm_->RefreshRecordListAsync());
    EXPECT_EQ(Payees(vm_->Records()), c.expected);
    EXPECT_NE(vm_->FilterBannerText(), "");
  }
}

TEST_F(RecordsViewModelTest, ANewerPassSupersedesAnOlderOneWithoutLosingItsRows) {
  Open(kJournal);
  vm_->SetFilterText("Cinema");
  // Started and not waited for on purpose, so that the call below can arrive while this pass is
  // still under way. Waiting here would let the two run one after the other and test nothing.
  vm_->RefreshRecordList();
  // A save's balance update right behind the filter change must not keep the old rows.
  vm_->RebuildFilteredSortedAndBalances();
  Settle();
  EXPECT_THAT(Payees(vm_->Records()), ElementsAre("Cinema"));
}

TEST_F(RecordsViewModelTest, RunningBalanceCoversTheWholeHistoryOfTheOneSelectedAccount) {
  Open(kJournal);
  SelectAccounts({"Checking"});
  ASSERT_TRUE(vm_->IsSingleAccountSelected());
  // The range hides Opening and Grocer, but their 1000 - 40 = 960 must still be carried into the
  // first row shown. From there Cinema, the transfer and Bakery give 960 - 12.50 - 100 - 5 =
  // 842.50. A balance summed over the visible rows alone would come out at -117.50.
  vm_->FilterBar()->SetCustomStartDate(QDate(2024, 3, 1));
  vm_->FilterBar()->SetCustomEndDate(QDate(2024, 12, 31));
  vm_->SetFilterText("a");
  WaitFor(vm_->RefreshRecordListAsync());
  RecordRowViewModel* bakery = RowOf("Bakery");
  ASSERT_NE(bakery, nullptr);
  // 1000 - 40 - 12.50 - 100 - 5; the budget allocation does not count.
  EXPECT_EQ(bakery->RunningBalance(), std::optional<Decimal>(Decimal::Parse(u"842.50")));

  // With two accounts in one list there is no single history to add up, so rows carry no balance
  // at all rather than a zero or a mixed sum.
  SelectAccounts({"Checking", "Savings"});
  for (const RecordRowViewModel* row : vm_->Records().Typed()) {
    EXPECT_FALSE(row->RunningBalance().has_value());
  }
}

TEST_F(RecordsViewModelTest, MakesRowsInBatchesOf200) {
  QByteArray text = "account Assets:Checking\n";
  // One record a day gives distinct dates, so the order is fully settled without the tie rule. 450
  // records split into batches of 200, 200 and 50, which covers a full batch, a second one and a
  // short last one.
  for (int i = 0; i < 450; ++i) {
    text += "\n" + QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate).toUtf8() + " Shop " +
            QByteArray::number(i) + "\n    Assets:Checking    $-1.00\n    Expenses:Food    $1.00\n";
  }
  Open(text);
  EXPECT_EQ(vm_->Records().rowCount(), 200);
  EXPECT_EQ(vm_->FilteredCount(), 450);
  EXPECT_TRUE(vm_->CanLoadMore());
  // Scrolling close to the end is what asks for the next batch. FilteredCount above is already 450
  // while 200 rows exist, so the count comes from the filter result and not from the rows.
  vm_->SetScrollPercent(95);
  EXPECT_EQ(vm_->Records().rowCount(), 400);
  // The position goes back to 0 once a batch has been added. That makes the second 95 below a real
  // change of value, not a repeat of the same one.
  EXPECT_EQ(vm_->ScrollPercent(), 0);
  vm_->SetScrollPercent(95);
  EXPECT_EQ(vm_->Records().rowCount(), 450);
  EXPECT_FALSE(vm_->CanLoadMore());

  // A new pass starts again with the first batch, even when all rows had been made. LoadAllRecords
  // then makes the rest in one go, and OriginalOrder runs on across batches: the last of 450 rows
  // has 449.
  WaitFor(vm_->RefreshRecordListAsync());
  EXPECT_EQ(vm_->Records().rowCount(), 200);
  vm_->LoadAllRecords();
  EXPECT_EQ(vm_->Records().rowCount(), 450);
  EXPECT_EQ(vm_->Records().At(449)->OriginalOrder(), 449);
}

// A search changes the rows in place: the rows of records that stay are the same objects
// (their delegates stay too), a transfer keeps one row per side, and a kept row shows what a
// new one would (its running balance).
TEST_F(RecordsViewModelTest, ASearchKeepsTheRowsOfTheRecordsThatStay) {
  Open(kJournal);
  // QPointer turns null when its row is destroyed. With raw pointers a new row made at a freed
  // address could pass for an old one, and the count of survivors further down would not be
  // possible.
  std::vector<QPointer<RecordRowViewModel>> before;
  for (RecordRowViewModel* row : vm_->Records().Typed()) before.emplace_back(row);
  // Counts the rows shown now that are the same objects as at the start. Entries whose row is gone
  // are null and so match no shown row.
  const auto kept = [&] {
    int count = 0;
    for (RecordRowViewModel* row : vm_->Records().Typed()) {
      count += std::find(before.begin(), before.end(), row) != before.end() ? 1 : 0;
    }
    return count;
  };

  vm_->SetFilterText("Move");
  WaitFor(vm_->RefreshRecordListAsync());
  ASSERT_THAT(Payees(vm_->Records()),
              ElementsAre("Transfer To: Savings", "Transfer From: Checking"));
  EXPECT_EQ(kept(), 2);
  // Both rows belong to one record, so matching old rows to records by id alone could put the same
  // object in twice. The side has to count as well.
  EXPECT_NE(vm_->Records().At(0), vm_->Records().At(1));

  // Clearing the search brings back seven rows: the two transfer rows that stayed and five new
  // objects for the records that had left.
  vm_->SetFilterText(QString());
  Settle();
  EXPECT_EQ(vm_->Records().rowCount(), static_cast<int>(before.size()));
  EXPECT_EQ(kept(), 2) << "the rows that left were made again";
  // Objects given up through deleteLater are destroyed when their deferred delete event is
  // delivered. Sending those events here makes it happen before the count, so of the seven
  // pointers five have turned null and two are left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int alive = 0;
  for (const QPointer<RecordRowViewModel>& row : before) alive += row ? 1 : 0;
  EXPECT_EQ(alive, 2) << "the rows that left are deleted";

  // One account: the kept rows take the balances; two: they drop them.
  SelectAccounts({"Checking"});
  vm_->SetFilterText("a");
  WaitFor(vm_->RefreshRecordListAsync());
  RecordRowViewModel* bakery = RowOf("Bakery");
  vm_->SetFilterText("Bak");
  WaitFor(vm_->RefreshRecordListAsync());
  // The same object must survive the narrower search and still show 842.50, the balance over the
  // whole account history, although "Bak" hides the records that make it up.
  ASSERT_EQ(RowOf("Bakery"), bakery);
  EXPECT_EQ(bakery->RunningBalance(), std::optional<Decimal>(Decimal::Parse(u"842.50")));
}

// A reload of the journal (an undo, a redo) shows the same view: the selected record stays
// selected, and the row the view asks to keep (beyond the first batch too) is named once the
// new rows are in. A search names none.
TEST_F(RecordsViewModelTest, AReloadKeepsTheSelectionAndNamesTheRowToKeepInPlace) {
  QByteArray text = "account Assets:Checking\n";
  for (int i = 0; i < 450; ++i) {
    text += "\n" + QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate).toUtf8() + " Shop " +
            QByteArray::number(i) + "\n    Assets:Checking    $-1.00\n    Expenses:Food    $1.00\n";
  }
  Open(text);
  // Rows 120 and 350 are used below, and 350 lies beyond the first batch of 200. Newest comes
  // first, so row 120 is "Shop 329" and row 350 is "Shop 99".
  vm_->LoadAllRecords();
  RecordRowViewModel* selected = vm_->Records().At(120);
  vm_->setSelection({QVariant::fromValue<QObject*>(selected)});
  vm_->SetSelectedRecord(selected);
  // Kept as text, because the reload remakes the rows and the old row objects cannot be relied on
  // afterwards.
  const QString selected_payee = selected->Payee();
  const QString kept_payee = vm_->Records().At(350)->Payee();

  QList<bool> keeps_place;
  QList<int> kept_rows;
  // The first signal comes while the old rows are still in the model, so the handler can look up
  // its row and name it with keepRowInPlace. The second signal gives the index of that record
  // among the new rows, or -1 when none was asked for. The flag tells a reload, which keeps the
  // place, from a search, which does not.
  QObject::connect(vm_.get(), &RecordsViewModel::rowsAboutToBeRemade, [&](bool keeps) {
    keeps_place.append(keeps);
    if (keeps) vm_->keepRowInPlace(RowOf(kept_payee));
  });
  QObject::connect(vm_.get(), &RecordsViewModel::rowsRemade,
                   [&](int row) { kept_rows.append(row); });
  WaitFor(vm_->LoadAsync());
  ASSERT_EQ(keeps_place, QList<bool>({true}));
  ASSERT_EQ(kept_rows.size(), 1);
  ASSERT_GE(kept_rows[0], 0);
  EXPECT_EQ(vm_->Records().At(kept_rows[0])->Payee(), kept_payee);
  ASSERT_NE(vm_->SelectedRecord(), nullptr);
  EXPECT_EQ(vm_->SelectedRecord()->Payee(), selected_payee);
  EXPECT_EQ(Payees(vm_->SelectedRecords()), QStringList({selected_payee}));

  // "Shop 1" matches Shop 1, Shop 10 and Shop 100 among others, but not the selected "Shop 329",
  // so the selection has to be dropped.
  vm_->SetFilterText("Shop 1");
  WaitFor(vm_->RefreshRecordListAsync());
  // (The search's own delayed pass may have run as well.)
  ASSERT_GE(keeps_place.size(), 2);
  // mid(1) skips the entry that the reload left in both lists. Whatever number of passes the
  // search caused, each must report that it keeps no place and name no row.
  EXPECT_FALSE(keeps_place.mid(1).contains(true));
  EXPECT_EQ(kept_rows.mid(1), QList<int>(kept_rows.size() - 1, -1));
  EXPECT_EQ(vm_->SelectedRecord(), nullptr);
}

TEST_F(RecordsViewModelTest, SortingByAColumnCoversEveryFilteredRecord) {
  Open(kJournal);
  // Sorting goes by the payee written in the journal, not by the text shown. Both transfer rows
  // therefore sort as "Move money", between Grocer and Opening, and stay next to each other
  // instead of moving to the end under T.
  WaitFor(vm_->SortByColumnAsync("Payee", true));
  EXPECT_THAT(Payees(vm_->Records()),
              ElementsAre("Bakery", "Bookshop", "Cinema", "Grocer", "Transfer To: Savings",
                          "Transfer From: Checking", "Opening"));
}

// Amounts sort by the value each row shows, whichever posting the record writes first and
// whether or not the row's own amount is written out.
TEST_F(RecordsViewModelTest, SortingByAmountOrdersTheShownAmountsByValue) {
  // Florist writes the category posting first, so taking the first posting's amount would sort it
  // as 30 and not -30. Kiosk leaves its Checking amount out; it has to be worked out as -7 from
  // the other posting.
  Open(kJournal + QByteArray("\n2024-04-03 Florist\n    Expenses:Gifts    $30.00\n"
                             "    Assets:Checking    $-30.00\n"
                             "\n2024-04-04 Kiosk\n    Expenses:Fun    $7.00\n"
                             "    Assets:Checking\n"));
  SelectAccounts({"Checking"});
  // A sort by text would put "-12.50" before "-30.00" and "-5.00" after "-40.00". By value the
  // order runs from -100.00 up to 1000.00.
  WaitFor(vm_->SortByColumnAsync("Amount", true));
  EXPECT_EQ(vm_->SortColumn(), "Amount");
  EXPECT_TRUE(vm_->SortAscending());
  QStringList amounts;
  for (const RecordRowViewModel* row : vm_->Records().Typed()) amounts.append(row->AmountText());
  EXPECT_THAT(amounts,
              ElementsAre("-100.00", "-40.00", "-30.00", "-12.50", "-7.00", "-5.00", "1000.00"));
  WaitFor(vm_->SortByColumnAsync("Amount", false));
  EXPECT_EQ(vm_->Records().At(0)->Payee(), "Opening");
  EXPECT_EQ(vm_->Records().At(vm_->Records().rowCount() - 1)->Payee(), "Transfer To: Savings");
}

// ---- saving ----

TEST_F(RecordsViewModelTest, AnEditRewritesTheRecordInPlaceWithOneCommit) {
  Open(kJournal);
  RecordRowViewModel* row = RowOf("Cinema");
  row->SetMemo("with friends");
  // Forgets earlier commits, so the check below sees what this save alone produced.
  journal_.ClearCommits();
  WaitFor(row->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_FALSE(row->IsDirty());
  EXPECT_THAT(journal_.Commits(), ElementsAre("Update record: Cinema"));
  EXPECT_TRUE(
      Text().contains("2024-03-05 Cinema | with friends\n Assets:Checking $-12.50\n"
                      " Expenses:Fun $12.50\n"))
      << Text().toStdString();
  EXPECT_EQ(row->BackingRecord()->Memo(), std::optional<QString>("with friends"));
}

TEST_F(RecordsViewModelTest, ANewCategoryIsDeclaredAndABudgetedOneIsNeverRemoved) {
  Open(kJournal);
  RecordRowViewModel* row = RowOf("Cinema");
  // No account of this name exists yet. The save must declare it as Budget:Outings besides
  // changing the posting to Expenses:Outings, and the filter bar must offer it without a reload by
  // the test.
  row->SetCategoryName("Outings");
  journal_.ClearCommits();
  WaitFor(row->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  // The declaration goes into the record's commit.
  EXPECT_THAT(journal_.Commits(), ElementsAre("Update record: Cinema"));
  EXPECT_TRUE(Text().contains("account Budget:Outings")) << Text().toStdString();
  EXPECT_TRUE(Text().contains("Expenses:Outings $12.50"));
  // Fun is in the plan (Budget:Fun): re-categorising its last record keeps it there.
  EXPECT_TRUE(Text().contains("account Budget:Fun"));
  bool listed = false;
  for (const FilterItem* item : vm_->FilterBar()->AvailableCategories().Typed()) {
    listed = listed || item->Name() == "Outings";
  }
  EXPECT_TRUE(listed);
}

TEST_F(RecordsViewModelTest, AnUnbudgetedCategoryLeftWithoutRecordsIsUndeclaredAfterTheWrite) {
  // Books is declared as an expense account but has no Budget account, and Bookshop is its one
  // record. Moving that record away leaves the declaration without use, so it goes; compare Fun in
  // the test above, which stays because it is budgeted.
  Open(QByteArray("account Expenses:Books\n") + kJournal);
  RecordRowViewModel* row = RowOf("Bookshop");
  row->SetCategoryName("Reading");
  WaitFor(row->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_FALSE(Text().contains("account Expenses:Books")) << Text().toStdString();
  EXPECT_TRUE(Text().contains("Expenses:Reading $20.00"));
}

TEST_F(RecordsViewModelTest, AnEditOfOneOfTwoLookAlikesChangesThatOne) {
  Open(kJournal + QByteArray("\n2024-05-01 Twin\n    Assets:Checking    $-3.00\n"
                             "    Expenses:Food    $3.00\n"
                             "\n2024-05-01 Twin\n    Assets:Checking    $-3.00\n"
                             "    Expenses:Food    $3.00\n"));
  RecordRowViewModel* later = nullptr;
  for (RecordRowViewModel* row : vm_->Records().Typed()) {
    if (row->Payee() != "Twin") continue;
    // The two records are equal in every written detail, so their position in the file is the one
    // thing that tells them apart. The greater offset is the second one, and the check below reads
    // the end of the file to see that the first kept its header.
    if (!later ||
        row->BackingRecord()->Source->StartOffset > later->BackingRecord()->Source->StartOffset) {
      later = row;
    }
  }
  ASSERT_NE(later, nullptr);
  later->SetMemo("second");
  WaitFor(later->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_TRUE(
      Text().endsWith("2024-05-01 Twin\n Assets:Checking $-3.00\n Expenses:Food $3.00\n\n"
                      "2024-05-01 Twin | second\n Assets:Checking $-3.00\n"
                      " Expenses:Food $3.00\n"))
      << Text().toStdString();
}

TEST_F(RecordsViewModelTest, TwoSavesStartedTogetherBothLandInOrder) {
  Open(kJournal);
  RecordRowViewModel* cinema = RowOf("Cinema");
  RecordRowViewModel* grocer = RowOf("Grocer");
  cinema->SetMemo("first");
  grocer->SetMemo("second");
  // Both saves are started before either is waited for, so the second is asked for while the first
  // may still be running. If they overlapped, one could write the file from text read before the
  // other's change and lose its memo.
  auto a = cinema->CommitChangesAsync();
  auto b = grocer->CommitChangesAsync();
  WaitFor(std::move(a));
  WaitFor(std::move(b));
  EXPECT_FALSE(vm_->IsSaving());
  EXPECT_FALSE(cinema->IsDirty());
  EXPECT_FALSE(grocer->IsDirty());
  // Loads the file again, so the memos come from what was written and not from the rows in memory.
  ASSERT_TRUE(journal_.LoadPath(journal_.MainPath()));
  QStringList memos;
  for (const Record& record : journal_.AllRecords()) {
    if (record.Memo() && !record.Memo()->isEmpty()) memos.append(*record.Memo());
  }
  EXPECT_THAT(memos, UnorderedElementsAre("second", "first"));
}

// A journal file of over a megabyte is read and written off the screens' thread: two saves
// started together still land one after the other, whole, and the rows show what was saved.
TEST_F(RecordsViewModelTest, SavesInAJournalOverAMegabyteLandInOrderAndShowWhatWasSaved) {
  const QByteArray journal(kJournal);
  const qsizetype first_record = journal.indexOf("2024-01-01 Opening");
  QByteArray filler;
  // The limit is 3 * 2^19 = 1,572,864 bytes, well above the 2^20 = 1,048,576 checked below. The
  // filler is dated 2023, so it sorts under the other records, and Cinema and Grocer stay within
  // the first batch where RowOf can find them.
  for (int i = 0; filler.size() < (qsizetype{3} << 19); ++i) {
    filler += "2023-06-01 Filler " + QByteArray::number(i) +
              "\n    Assets:Checking    $-1.00\n    Expenses:Food    $1.00\n\n";
  }
  // The filler goes between the account declarations and the first record, so the declarations
  // stay at the top and the edited records lie far into the file.
  Open(journal.first(first_record) + filler + journal.sliced(first_record));
  const qsizetype size_before = journal_.ReadMain().size();
  ASSERT_GT(size_before, qsizetype{1} << 20);
  RecordRowViewModel* cinema = RowOf("Cinema");
  RecordRowViewModel* grocer = RowOf("Grocer");
  ASSERT_TRUE(cinema && grocer);
  cinema->SetMemo("first");
  grocer->SetMemo("second");
  journal_.ClearCommits();
  auto a = cinema->CommitChangesAsync();
  auto b = grocer->CommitChangesAsync();
  WaitFor(std::move(a));
  WaitFor(std::move(b));
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_FALSE(vm_->IsSaving());
  EXPECT_THAT(journal_.Commits(), ElementsAre("Update record: Cinema", "Update record: Grocer"));
  const QString text = Text();
  EXPECT_TRUE(text.contains("2024-03-05 Cinema | first\n Assets:Checking $-12.50\n"));
  EXPECT_TRUE(text.contains("2024-02-10 Grocer | second\n Assets:Checking $-40.00\n"));
  // Only the two header lines changed.
  EXPECT_EQ(journal_.ReadMain().size(), size_before + 17);
  Settle();
  EXPECT_EQ(RowOf("Cinema")->BackingRecord()->Memo(), std::optional<QString>("first"));
  EXPECT_EQ(RowOf("Grocer")->BackingRecord()->Memo(), std::optional<QString>("second"));
  const auto [code, output] = journal_.Check();
  EXPECT_EQ(code, 0) << output.toStdString();
}

TEST_F(RecordsViewModelTest, AFailedSaveKeepsTheRowDirtyWithTheMessage) {
  // With three postings a new amount for Checking does not say which of the others takes the
  // difference: going from -60 to -70 leaves 10 that could belong to Savings or to Food. The save
  // has to refuse instead of choosing.
  Open(kJournal + QByteArray("\n2024-05-01 Three ways\n    Assets:Checking    $-60.00\n"
                             "    Assets:Savings    $10.00\n    Expenses:Food    $50.00\n"));
  RecordRowViewModel* row = RowOf("Three ways");
  row->SetAmount(Decimal(-70));
  const QByteArray before = journal_.ReadMain();
  WaitFor(row->CommitChangesAsync());
  EXPECT_TRUE(row->IsDirty());
  EXPECT_THAT(vm_->ErrorMessage().toStdString(), ::testing::HasSubstr("more postings"));
  EXPECT_EQ(journal_.ReadMain(), before);
}

// A save refused because the file changed on disk reads the journal again: the register then
// shows what is on disk, the other program's record too.
TEST_F(RecordsViewModelTest, ASaveRefusedForAFileChangedOnDiskShowsTheJournalReadAgain) {
  Open(kJournal);
  QByteArray outside = journal_.ReadMain();
  // Put in at the front, so every record loaded earlier now sits at another offset. Writing the
  // edit at the remembered place would hit the wrong text.
  outside.insert(0,
                 "2024-01-02 Written elsewhere\n    Expenses:Food    $1.00\n"
                 "    Assets:Checking\n\n");
  QFile file(journal_.MainPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(outside);
  file.close();

  RecordRowViewModel* row = RowOf("Cinema");
  row->SetMemo("with friends");
  WaitFor(row->CommitChangesAsync());
  EXPECT_THAT(vm_->ErrorMessage().toStdString(), ::testing::HasSubstr("changed on disk"));
  EXPECT_EQ(journal_.ReadMain(), outside);
  // The refused save may end before the journal has been read again, so this waits for the outside
  // record to appear instead of checking once.
  ASSERT_TRUE(WaitUntil([&] {
    const auto rows = vm_->Records().Typed();
    return std::any_of(rows.begin(), rows.end(), [](RecordRowViewModel* shown) {
      return shown->Payee() == "Written elsewhere";
    });
  }));
  Settle();
  // Checked a second time because the reload has finished by now: loading must not wipe the
  // message that explains why the edit was refused.
  EXPECT_THAT(vm_->ErrorMessage().toStdString(), ::testing::HasSubstr("changed on disk"));
}

TEST_F(RecordsViewModelTest, ANewRowIsAddedAndShownOnBothSidesOfATransfer) {
  Open(kJournal);
  SelectAccounts({"Checking", "Savings"});
  RecordRowViewModel* row = vm_->AddRecord();
  row->SetDate(QDate(2024, 6, 1));
  row->SetAccountName("Checking");
  // The payee is the name of an account, and that is what turns the new row into a transfer; no
  // category is set.
  row->SetPayee("Savings");
  row->SetAmount(Decimal(-25));
  WaitFor(row->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_FALSE(row->IsNew());
  // The saved row stays in the list as the same object, and the other side is expected directly
  // below it. The bound is asserted first, because At(index + 1) needs a row there.
  const int index = vm_->Records().IndexOf(row);
  ASSERT_GE(index, 0);
  ASSERT_LT(index + 1, vm_->Records().rowCount());
  EXPECT_EQ(vm_->Records().At(index + 1)->AccountName(), "Savings");
  EXPECT_EQ(vm_->Records().At(index + 1)->Payee(), "Transfer From: Checking");
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// A new row's new category and equity account are declared before the change is announced, so
// the commit it starts holds everything the save wrote.
TEST_F(RecordsViewModelTest, ANewRowsDeclarationsAreWrittenBeforeItsChangeIsAnnounced) {
  Open(kJournal);
  RecordRowViewModel* row = vm_->AddRecord();
  row->SetDate(QDate(2024, 6, 1));
  row->SetAccountName("Checking");
  row->SetPayee("Corner shop");
  row->SetCategoryName("Snacks");
  row->SetAmount(Decimal(-3));
  WaitFor(row->CommitChangesAsync());
  ASSERT_EQ(vm_->ErrorMessage(), "");

  // Commits are not cleared in this test, so a single entry also shows that opening the journal
  // and adding an empty row commit nothing.
  EXPECT_THAT(journal_.Commits(), ElementsAre("Add record: Corner shop"));
  EXPECT_TRUE(journal_.ReadMain().contains("account Budget:Snacks"));
  // If a declaration were written after the commit, the file would already differ from the text
  // the commit saw.
  EXPECT_EQ(journal_.TextAtLastCommit(), journal_.ReadMain());
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// A record that an edit makes a transfer shows its other side at once, and only once however
// often it is edited again.
TEST_F(RecordsViewModelTest, AnEditThatMakesATransferShowsTheOtherSideOnce) {
  Open(kJournal);
  SelectAccounts({"Checking", "Savings"});
  RecordRowViewModel* row = RowOf("Bookshop");
  ASSERT_NE(row, nullptr);
  // Bookshop is spent from Savings, so naming Checking replaces the Books posting with one of
  // $20.00 to Checking.
  row->SetPayee("Transfer To: Checking");
  WaitFor(row->CommitChangesAsync());
  ASSERT_EQ(vm_->ErrorMessage(), "");
  ASSERT_TRUE(Text().contains("Assets:Savings $-20.00\n Assets:Checking $20.00\n"))
      << Text().toStdString();
  // Finds the rows of one record by its id and lists their accounts. Rows without a backing
  // record, such as unsaved ones, are skipped. The list is sorted because the check is about which
  // sides show and how often, not about their order.
  const auto sides = [&] {
    QStringList accounts;
    for (const RecordRowViewModel* each : vm_->Records().Typed()) {
      if (each->BackingRecord() && each->BackingRecord()->Id == row->BackingRecord()->Id) {
        accounts.append(each->AccountName());
      }
    }
    accounts.sort();
    return accounts;
  };
  EXPECT_EQ(sides(), (QStringList{"Checking", "Savings"}));
  const int index = vm_->Records().IndexOf(row);
  ASSERT_LT(index + 1, vm_->Records().rowCount());
  EXPECT_EQ(vm_->Records().At(index + 1)->Payee(), "Transfer From: Savings");

  // By now the other side has a row. This save must bring that row up to date; adding one for the
  // record again would list Checking twice.
  row->SetAmountText("-25");
  WaitFor(row->CommitChangesAsync());
  ASSERT_EQ(vm_->ErrorMessage(), "");
  EXPECT_EQ(sides(), (QStringList{"Checking", "Savings"}));
}

// A transfer's amount changed in its row is written on both sides, seen from either account;
// one that the row cannot carry is refused with a message and the file stays as it was.
TEST_F(RecordsViewModelTest, ATransfersAmountEditIsSavedOrRefusedVisibly) {
  Open(kJournal);
  struct Case {
    const char* payee;
    const char* amount;
    const char* expected;
  };
  // The cases run on one journal, so the second starts from the $150 the first wrote. The sign
  // follows the side: -150 seen from Checking, 175 seen from Savings, and in both cases Checking's
  // posting ends up negative.
  const std::vector<Case> cases = {
      {"Transfer To: Savings", "-150",
       "2024-03-31 Move money\n Assets:Checking $-150.00\n"
       " Assets:Savings $150.00\n"},
      {"Transfer From: Checking", "175",
       "2024-03-31 Move money\n Assets:Checking $-175.00\n"
       " Assets:Savings $175.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee);
    RecordRowViewModel* row = RowOf(c.payee);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsTransfer());
    row->SetAmountText(c.amount);
    journal_.ClearCommits();
    WaitFor(row->CommitChangesAsync());
    EXPECT_EQ(vm_->ErrorMessage(), "");
    EXPECT_FALSE(row->IsDirty());
    EXPECT_THAT(journal_.Commits(), ElementsAre("Update record: Move money"));
    EXPECT_TRUE(Text().contains(c.expected)) << Text().toStdString();
    EXPECT_EQ(row->Amount(), Decimal::Parse(QString::fromLatin1(c.amount)));
    EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
  }

  // A new transfer, saved and then changed again in the same row.
  RecordRowViewModel* added = vm_->AddRecord();
  added->SetDate(QDate(2024, 6, 1));
  added->SetAccountName("Checking");
  added->SetPayee("Savings");
  added->SetAmount(Decimal(-25));
  WaitFor(added->CommitChangesAsync());
  ASSERT_EQ(vm_->ErrorMessage(), "");
  // The second edit goes through the row that was new a moment ago. It must change the record
  // saved for it, from -25 to -30, and not add another one.
  added->SetAmountText("-30");
  WaitFor(added->CommitChangesAsync());
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_TRUE(Text().contains("Assets:Checking $-30.00\n Assets:Savings $30.00\n"))
      << Text().toStdString();
}

// Sorted by amount, a transfer whose amount changes goes where its new amount sorts.
TEST_F(RecordsViewModelTest, ASavedRowTakesItsPlaceInTheAmountSort) {
  QByteArray text = kJournal;
  // Months 5 to 9 fill the single digit after "2024-0". Savings is written first here, so the row
  // seen from Checking has its own amount in the second posting.
  for (int month = 5; month <= 9; ++month) {
    text += "\n2024-0" + QByteArray::number(month) +
            "-02 * Transfer To: Savings\n"
            "    Assets:Savings    $100.00\n    Assets:Checking    $-100.00\n";
  }
  Open(text);
  vm_->SetFilterText("transfer");
  WaitFor(vm_->RefreshRecordListAsync());
  WaitFor(vm_->SortByColumnAsync("Amount", true));
  ASSERT_EQ(vm_->Records().At(0)->AmountText(), "-100.00");
  // The transfers added above tie at -100.00 from Checking's side, so the first row's place rests
  // on the tie order. At -2000 it is the lowest value by itself and must be in front after the
  // save.
  RecordRowViewModel* row = vm_->Records().At(0);
  row->SetAmountText("-2000");
  WaitFor(row->CommitChangesAsync());
  ASSERT_EQ(vm_->ErrorMessage(), "");
  QStringList amounts;
  for (const RecordRowViewModel* each : vm_->Records().Typed()) amounts.append(each->AmountText());
  EXPECT_EQ(vm_->Records().IndexOf(row), 0) << amounts.join(" ").toStdString();
}

// An exchange between two currencies: the row's one amount cannot say what the other side
// becomes, so the edit is refused with a message and the file stays as it was.
TEST_F(RecordsViewModelTest, AnAmountEditOfAnExchangeIsRefusedVisibly) {
  Open(kJournal + QByteArray("\n2024-05-01 Change\n    Assets:Checking    $-110.00\n"
                             "    Assets:Savings    100.00 EUR @@ $110.00\n"));
  SelectAccounts({"Checking"});
  // Found by its date, since a transfer shows a payee made from the other account and not the
  // "Change" in the file.
  RecordRowViewModel* spread = nullptr;
  for (RecordRowViewModel* row : vm_->Records().Typed()) {
    if (row->Date() == QDate(2024, 5, 1)) spread = row;
  }
  ASSERT_NE(spread, nullptr);
  ASSERT_TRUE(spread->IsTransfer());
  const QByteArray before = journal_.ReadMain();
  // $110 for 100 EUR is 1.10 a euro. A new amount of $70 could mean about 63.64 EUR at the same
  // price or 100 EUR at $0.70, and the row has no way to tell which.
  spread->SetAmountText("-70");
  WaitFor(spread->CommitChangesAsync());
  EXPECT_THAT(vm_->ErrorMessage().toStdString(), ::testing::HasSubstr("split editor"));
  EXPECT_EQ(journal_.ReadMain(), before);
}

// A changed amount is written the way the journal writes that commodity (its side, sign place,
// decimals and digit groups), not in the program's own style; untouched amounts keep their text.
TEST_F(RecordsViewModelTest, AnEditedAmountIsWrittenInTheJournalsStyle) {
  Open(
      QByteArray("account Assets:Checking\naccount Expenses:Food\naccount Expenses:Games\n"
                 "account Income:Salary\ncommodity $1,000.00\n\n"
                 "2024-05-01 Shop\n    Assets:Checking    -$40.00\n    Expenses:Food    $40.00\n"
                 "\n2024-05-01 Landlord\n    Assets:Checking    $-400.00\n"
                 "    Expenses:Food    $400.00\n"
                 "\n2024-05-01 Plain\n    Assets:Checking    $-4000.00\n"
                 "    Expenses:Food    $4000.00\n"
                 "\n2024-05-02 Arcade\n    Assets:Checking    -20 WRLD\n"
                 "    Expenses:Games    20 WRLD\n"
                 "\n2024-05-03 Market\n    Expenses:Food    25.00 EUR\n    Assets:Checking\n"
                 "\n2024-05-04 Employer\n    Assets:Checking    1,500.00 EUR\n"
                 "    Income:Salary\n"));
  struct Case {
    const char* payee;
    const char* amount;
    const char* expected;
  };
  // Shop has its minus sign before the dollar sign and must keep it. Arcade's commodity stands
  // after the number and has no decimals. Employer's EUR has no commodity line, so its digit
  // groups can come only from the amount already written: 1,500.00 becomes 2,250.00.
  const std::vector<Case> cases = {
      {"Shop", "-45", "2024-05-01 Shop\n Assets:Checking -$45.00\n Expenses:Food $45.00\n"},
      {"Arcade", "-25", "2024-05-02 Arcade\n Assets:Checking -25 WRLD\n Expenses:Games 25 WRLD\n"},
      // An amount too small to show its groups is grouped as the journal declares.
      {"Landlord", "-1234.5",
       "2024-05-01 Landlord\n Assets:Checking $-1,234.50\n Expenses:Food $1,234.50\n"},
      // One that shows none keeps it so.
      {"Plain", "-5000", "2024-05-01 Plain\n Assets:Checking $-5000.00\n Expenses:Food $5000.00\n"},
      // The own amount is left out as before; the category's is written like it was.
      {"Market", "-30.5", "2024-05-03 Market\n Expenses:Food 30.50 EUR\n Assets:Checking\n"},
      {"Employer", "2250", "2024-05-04 Employer\n Assets:Checking 2,250.00 EUR\n Income:Salary\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee);
    RecordRowViewModel* row = RowOf(c.payee);
    ASSERT_NE(row, nullptr);
    row->SetAmountText(c.amount);
    WaitFor(row->CommitChangesAsync());
    EXPECT_EQ(vm_->ErrorMessage(), "");
    EXPECT_TRUE(Text().contains(c.expected)) << Text().toStdString();
  }
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();
}

// Payee suggestions come from a worker over a snapshot of the register's lists, and match what
// the row works out on the spot.
TEST_F(RecordsViewModelTest, PayeeSuggestionsPreparedOnAWorkerMatchTheRows) {
  Open(kJournal);
  RecordRowViewModel* row = RowOf("Cinema");
  ASSERT_NE(row, nullptr);
  // The three texts cover an empty search, part of a payee and part of an account name. The rows
  // from the worker must equal those computed directly, in the same order, and must not be empty,
  // since two empty lists would also be equal.
  for (const QString& text : {QString(), QStringLiteral("gro"), QStringLiteral("sav")}) {
    SCOPED_TRACE(text.toStdString());
    const QVariantList rows = WaitFor(row->PayeePopulator()->PopulateAsync(text));
    EXPECT_EQ(rows, AutoCompleteRow::ToVariantList(row->PopulatePayeeOptions(text)));
    EXPECT_FALSE(rows.isEmpty());
  }
  // A later save replaces the lists: the next search reads the new ones.
  row->SetPayee("Cineplex");
  WaitFor(row->CommitChangesAsync());
  // Asked through another row than the one saved, so the new payee must have reached the lists the
  // rows share and not just the edited row.
  const QVariantList rows = WaitFor(RowOf("Grocer")->PayeePopulator()->PopulateAsync("cinep"));
  bool found = false;
  for (const QVariant& value : rows)
    found = found || value.value<AutoCompleteRow>().Text == "Cineplex";
  EXPECT_TRUE(found);
}

// ---- status ----

TEST_F(RecordsViewModelTest, CyclingThreeRowsWritesOneCommit) {
  Open(kJournal + QByteArray("\n2024-05-01 Twin\n    Assets:Checking    $-3.00\n"
                             "    Expenses:Food    $3.00\n"
                             "\n2024-05-01 Twin\n    Assets:Checking    $-3.00\n"
                             "    Expenses:Food    $3.00\n"));
  std::vector<RecordRowViewModel*> rows;
  for (RecordRowViewModel* row : vm_->Records().Typed()) {
    if (row->Payee() == "Twin" || row->Payee() == "Cinema") rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 3u);
  // Newest first, the rows are Twin, Twin, Cinema, so this one is Cinema. The status is set in the
  // row alone and marked clean so that it does not count as an open edit. The selection is now
  // mixed, two rows not cleared and one cleared, and one cycle must bring the three to the same
  // status.
  rows[2]->SetStatus(ClearedStatus::Cleared);
  rows[2]->MarkClean();
  journal_.ClearCommits();
  WaitFor(vm_->CycleStatusAsync(rows));
  EXPECT_EQ(vm_->ErrorMessage(), "");
  EXPECT_THAT(journal_.Commits(), ElementsAre("Set 3 records to Pending"));
  for (const RecordRowViewModel* row : rows) EXPECT_EQ(row->Status(), ClearedStatus::Pending);
  // Two matches show that both look-alikes were marked, not the first one twice. The ids checked
  // below must differ for the same reason.
  EXPECT_EQ(Text().count("2024-05-01 ! Twin"), 2) << Text().toStdString();
  EXPECT_TRUE(Text().contains("2024-03-05 ! Cinema"));
  EXPECT_NE(rows[0]->BackingRecord()->Id, rows[1]->BackingRecord()->Id);
}

TEST_F(RecordsViewModelTest, FindsARecordByContentWithinAThousandth) {
  Open(kJournal);
  RecordRowViewModel* row = RowOf("Cinema");
  const std::vector<Record> records = journal_.AllRecords();
  // The record holds -12.50. A difference of 0.0009 still matches, while exactly 0.001 below does
  // not, so the limit itself is outside. The edit is not saved, and the list searched was read
  // before it.
  row->SetAmount(Decimal::Parse(u"-12.5009"));
  EXPECT_TRUE(RecordsViewModel::FindRecordByContent(records, *row, {}).has_value());
  row->SetAmount(Decimal::Parse(u"-12.501"));
  EXPECT_FALSE(RecordsViewModel::FindRecordByContent(records, *row, {}).has_value());
}

// ---- deleting ----

TEST_F(RecordsViewModelTest, DeletingTakesTwoStepsAndASelectionChangeCancels) {
  Open(kJournal);
  vm_->setSelection({QVariant::fromValue<QObject*>(RowOf("Cinema")),
                     QVariant::fromValue<QObject*>(RowOf("Grocer"))});
  // The first call marks the selection and deletes nothing; a second call with the selection
  // unchanged carries it out. Changing the selection in between drops the mark from the rows as
  // well as the banner, so the next call is a first step again.
  WaitFor(vm_->ToolbarDelete());
  EXPECT_TRUE(vm_->HasPendingDelete());
  EXPECT_EQ(vm_->DeleteBannerText(), "2 records marked for deletion");
  EXPECT_TRUE(RowOf("Cinema")->IsPendingDelete());
  vm_->setSelection({QVariant::fromValue<QObject*>(RowOf("Cinema"))});
  EXPECT_FALSE(vm_->HasPendingDelete());
  EXPECT_FALSE(RowOf("Cinema")->IsPendingDelete());

  WaitFor(vm_->ToolbarDelete());
  EXPECT_EQ(vm_->DeleteBannerText(), "1 record marked for deletion");
  journal_.ClearCommits();
  WaitFor(vm_->ToolbarDelete());
  EXPECT_FALSE(vm_->HasPendingDelete());
  EXPECT_FALSE(Text().contains("Cinema"));
  EXPECT_FALSE(Payees(vm_->Records()).contains("Cinema"));
  EXPECT_EQ(journal_.Commits().size(), 1);
  // The selection moves to a neighbour of the deleted row. Grocer is the next older record and
  // stood right below Cinema.
  ASSERT_NE(vm_->SelectedRecord(), nullptr);
  EXPECT_EQ(vm_->SelectedRecord()->Payee(), "Grocer");
}

TEST_F(RecordsViewModelTest, DeletingUnsavedRowsWritesNothing) {
  Open(kJournal);
  RecordRowViewModel* row = vm_->AddRecord();
  vm_->setSelection({QVariant::fromValue<QObject*>(row)});
  const QByteArray before = journal_.ReadMain();
  // An unsaved row goes through the same two steps, but it has no record in the journal, so the
  // second step takes it out of the list and leaves the file alone.
  WaitFor(vm_->ToolbarDelete());
  WaitFor(vm_->ToolbarDelete());
  EXPECT_EQ(vm_->Records().IndexOf(row), -1);
  EXPECT_FALSE(vm_->IsSaving());
  EXPECT_EQ(journal_.ReadMain(), before);
}

// ---- navigation ----

TEST_F(RecordsViewModelTest, NavigationStoresFiltersAndAsksForTheRegister) {
  Open(kJournal);
  QStringList shown;
  Subscriber shown_subscription = journal_.Bus()->Subscribe<ShowSectionRequested>(
      [&](ShowSectionRequested request) { shown.append(request.Section.Title); });
  WaitFor(journal_.Bus()->SendAsync(NavigateToRecordsWithAccountFilter("Savings")));
  EXPECT_THAT(shown, ElementsAre("Records"));
  // The message stores the filter and asks for the section to be shown; the filter takes effect
  // when it is applied here. Applying uses it up, so the second call below returns false and a
  // later visit does not bring the old filter back.
  ASSERT_TRUE(vm_->ApplyPendingFilters());
  WaitFor(vm_->RefreshRecordListAsync());
  EXPECT_THAT(Payees(vm_->Records()), ElementsAre("Bookshop", "Transfer From: Checking"));
  EXPECT_FALSE(vm_->ApplyPendingFilters());

  // This request names no account. Cinema is on Checking, so it can show only if the Savings
  // filter of the request before is replaced and not added to.
  NavigateToRecordsFiltered filtered;
  filtered.StartDate = QDate(2024, 3, 1);
  filtered.FilterText = QStringLiteral("cinema");
  WaitFor(journal_.Bus()->SendAsync(filtered));
  ASSERT_TRUE(vm_->ApplyPendingFilters());
  WaitFor(vm_->RefreshRecordListAsync());
  EXPECT_EQ(vm_->FilterBar()->SelectedPreset(), DateRangePreset::AllDates);
  EXPECT_THAT(Payees(vm_->Records()), ElementsAre("Cinema"));
  // The handler writes to the local list through a reference, so the subscription ends before that
  // list goes out of scope.
  shown_subscription.Dispose();
}

// ---- bulk rename ----

TEST_F(RecordsViewModelTest, BulkRenameLooksUpOncePerBurstAndPreviewsAHundredRows) {
  QByteArray text = "account Assets:Checking\n";
  for (int i = 0; i < 250; ++i) {
    text += "\n2025-01-01 Grocer\n    Assets:Checking    $-1.00\n    Expenses:Food    $1.00\n";
  }
  // Differs from the other 250 in case alone. Suggestions must list both spellings, while the
  // preview for "Grocer" must count 250 and not 251.
  text += "\n2025-01-02 GROCER\n    Assets:Checking    $-1.00\n    Expenses:Food    $1.00\n";
  Open(text);
  vm_->ShowRename();
  ASSERT_TRUE(vm_->IsRenameVisible());
  BulkRenameViewModel* dialog = vm_->BulkRename();
  // Watches before the typing starts, so that no announcement is missed. The three texts are set
  // without returning to the event loop, as in a quick burst of typing.
  QSignalSpy announced(dialog, &ViewModelBase::PropertyChanged);
  dialog->SetFindText("g");
  dialog->SetFindText("gr");
  dialog->SetFindText("gro");
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Suggestions().isEmpty(); }));
  // Suggestions can be there while another lookup is still on its way. Waiting for those too means
  // that an extra one would be counted below.
  WaitFor(dialog->WaitForLookupsAsync());
  int lookups = 0;
  for (const QList<QVariant>& args : announced) lookups += args[0].toString() == "Suggestions";
  EXPECT_EQ(lookups, 1);
  EXPECT_THAT(dialog->Suggestions(), ElementsAre("GROCER", "Grocer"));
  EXPECT_TRUE(dialog->ShowSuggestions());

  dialog->SetSelectedValue(QString("Grocer"));
  WaitFor(dialog->WaitForLookupsAsync());
  // The preview stops at 100 rows, but the count and its text cover the full 250 records. Renaming
  // stays off until there is a text to replace with.
  EXPECT_EQ(dialog->PreviewRecords().rowCount(), 100);
  EXPECT_EQ(dialog->PreviewCount(), 250);
  EXPECT_EQ(dialog->PreviewCountText(), "250 records will be renamed");
  EXPECT_FALSE(dialog->ShowSuggestions());
  EXPECT_FALSE(dialog->CanRename());

  // A rename to the same value writes nothing and closes the dialog.
  dialog->SetReplaceText("Grocer");
  const QByteArray before = journal_.ReadMain();
  journal_.ClearCommits();
  WaitFor(dialog->RenameAsync());
  EXPECT_FALSE(vm_->IsRenameVisible());
  EXPECT_EQ(journal_.ReadMain(), before);
  EXPECT_THAT(journal_.Commits(), IsEmpty());
}

// ---- attachments ----

TEST_F(RecordsViewModelTest, AFailedAttachmentIsReported) {
  Open(kJournal);
  const Record record = *RowOf("Cinema")->BackingRecord();
  // A store step that fails at once stands in for the real one, so the test needs no file at the
  // path. The message has to join the file's name to the step's own text, so the user can tell
  // which of several attachments failed.
  RecordsViewModel::StoreStep store = [](QUrl) -> QCoro::Task<Result<Attachment>> {
    co_return Error{ErrorCode::NotFound, QStringLiteral("no such file")};
  };
  WaitFor(vm_->AttachToRecordAsync(record, {QUrl::fromLocalFile("/nowhere/receipt.pdf")}, store));
  EXPECT_THAT(vm_->ErrorMessage().toStdString(), ::testing::HasSubstr("receipt.pdf: no such file"));
}

}  // namespace records_view_model_test
}  // namespace quintavel::testing
