/*
 * Drives a plan through its commands and asynchronous methods and checks the figures it shows, the
 * journal text and the commit messages. A typical test calls Load(), acts on a row or group looked
 * up by name, and calls Settle() before it reads files, commits or write counts, because figures
 * change at once while the write is still under way. The budget_ double records the months asked
 * for and can hold back a month, hold back a write or fail one, which makes the states in between
 * visible. Rows may be rebuilt by a reload, so tests look them up again after one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "Common/Bus/Commands.h"
#include "Support/ContextThread.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Plan/PlanFixture.h"

namespace quintavel::testing {
namespace plan_view_model_test {

using ::testing::ElementsAre;

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// ---- loading and navigation ----

TEST(PlanNamesTest, SplitsAtTheFirstColonUnlessItLeads) {
  struct Case {
    const char* name;
    const char* group;
    const char* category;
  };
  // Only the first colon splits, so "Home:Repairs:Roof" gives group "Home" and category
  // "Repairs:Roof". A name with no colon, or with one at the very start, serves whole as both
  // group and category.
  for (const Case& c : {Case{"Food:Groceries", "Food", "Groceries"},
                        Case{"Home:Repairs:Roof", "Home", "Repairs:Roof"},
                        Case{"Rent", "Rent", "Rent"}, Case{":Odd", ":Odd", ":Odd"}}) {
    EXPECT_EQ(PlanViewModel::GetMasterCategory(c.name), c.group) << c.name;
    EXPECT_EQ(PlanViewModel::GetSubcategoryName(c.name), c.category) << c.name;
  }
}

TEST_F(PlanTest, LoadsGroupsInNameOrderAndTheMonthsFigures) {
  Load();
  // FlatNames() lists groups and categories in display order, with a category marked by two
  // leading blanks.
  EXPECT_THAT(FlatNames(), ElementsAre("Auto", "  Fuel", "Food", "  Dining", "  Groceries"));
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("940"));
  EXPECT_EQ(plan_->PlanCurrency(), "USD");
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  EXPECT_EQ(groceries->Budgeted(), Usd("50"));
  EXPECT_EQ(groceries->Activity(), Usd("-20"));
  // 50 assigned less 20 spent leaves 30.
  EXPECT_EQ(groceries->Available(), Usd("30"));
  EXPECT_EQ(groceries->PathText(), "Expenses:Food:Groceries");
  EXPECT_EQ(groceries->GroupName(), "Food");
  // Groceries with 30 and dining with 5 add up to the group's 35.
  EXPECT_EQ(Group("Food")->TotalAvailable(), Usd("35"));
  EXPECT_EQ(Group("Food")->TotalAvailableText(), "$35.00");
  // March holds no uncategorized spending.
  EXPECT_EQ(plan_->UncategorizedRow(), nullptr);
  EXPECT_FALSE(plan_->IsLoading());
}

// Load() is left out on purpose: an absent journal has to give an empty month with zero to assign,
// and it does not count as an error.
TEST_F(PlanTest, WithoutAJournalTheMonthIsEmpty) {
  WaitFor(plan_->LoadAsync());
  EXPECT_TRUE(plan_->ErrorMessage().isEmpty());
  EXPECT_TRUE(plan_->ReadyToAssign().Amount.IsZero());
  EXPECT_EQ(plan_->CategoryGroups().rowCount(), 0);
  EXPECT_EQ(plan_->FlatRows().rowCount(), 0);
  EXPECT_FALSE(plan_->IsOverassigned());
}

TEST_F(PlanTest, UncategorizedSpendingComesFirstInItsMonth) {
  Load();
  plan_->SetCurrentMonth(kApril);
  // Setting the month already starts a load; awaiting one here gives the test a finished state to
  // look at.
  WaitFor(plan_->LoadAsync());
  ASSERT_NE(plan_->UncategorizedRow(), nullptr);
  EXPECT_EQ(plan_->UncategorizedRow()->Activity().Amount, D("-12"));
  // The uncategorized row appears as "*" and stands above all groups.
  EXPECT_THAT(FlatNames(), ElementsAre("*", "Auto", "  Fuel", "Food", "  Dining", "  Groceries"));
}

TEST_F(PlanTest, CollapsingAGroupHidesItsCategoriesInPlace) {
  Load();
  // Kept to show that folding edits the flat list in place: the first entry must still be the same
  // object afterwards, not an equal one from a rebuilt list.
  QObject* first = plan_->FlatRows().At(0);
  Group("Auto")->ToggleExpandedCommand()->Execute();
  EXPECT_THAT(FlatNames(), ElementsAre("Auto", "Food", "  Dining", "  Groceries"));
  EXPECT_EQ(plan_->FlatRows().At(0), first);
  Group("Auto")->ToggleExpandedCommand()->Execute();
  EXPECT_THAT(FlatNames(), ElementsAre("Auto", "  Fuel", "Food", "  Dining", "  Groceries"));
}

// Stepping back from January 2025 must give December 2024, and stepping on from December 2025 must
// give January 2026.
TEST_F(PlanTest, MonthCommandsCrossYearEndsAndLoadTheMonth) {
  Load();
  plan_->SetCurrentMonth(YearMonth{2025, 1});
  plan_->PreviousMonthCommand()->Execute();
  EXPECT_EQ(plan_->CurrentMonth(), (YearMonth{2024, 12}));
  // Read right after the command with no wait, so the request for the new month has to go out
  // while the command runs.
  EXPECT_EQ(budget_->StatesAsked.back(), (YearMonth{2024, 12}));
  plan_->SetCurrentMonth(YearMonth{2025, 12});
  plan_->NextMonthCommand()->Execute();
  EXPECT_EQ(plan_->CurrentMonth(), (YearMonth{2026, 1}));
  EXPECT_EQ(budget_->StatesAsked.back(), (YearMonth{2026, 1}));
  // Lets the loads started above finish, so that the count taken next rises only through what
  // follows.
  Settle();

  const int asked = budget_->StatesAsked.size();
  plan_->SetAsOfMode(AsOfMode::EndOfMonth);  // unchanged: no load
  EXPECT_EQ(budget_->StatesAsked.size(), asked);
  plan_->SetAsOfMode(AsOfMode::Today);
  EXPECT_EQ(budget_->StatesAsked.size(), asked + 1);
}

// Loads may finish in another order than they were started. The state of a month that is no longer
// current must be dropped when it arrives and must not overwrite the figures shown.
TEST_F(PlanTest, TwoQuickMonthChangesEndOnTheLastOneAskedFor) {
  Load();
  // The request for April stays unanswered until Release is set, which forces April to finish
  // after May.
  budget_->HeldMonth = kApril;
  plan_->SetCurrentMonth(kApril);  // its state is held back
  plan_->SetCurrentMonth(YearMonth{2025, 5});
  Settle();
  // May's figures are remembered before April is let go, to compare with afterwards.
  const Money may_ready = plan_->ReadyToAssign();
  const QObject* may_uncategorized = plan_->UncategorizedRow();
  budget_->Release.TrySetResult(true);  // April's state arrives last
  DrainEvents();
  // Three requests are expected: the first load, April and May. Draining the events on both sides
  // of the wait gives April's late answer the chance to do damage before the checks run.
  WaitUntil([this] { return budget_->StatesAsked.size() >= 3; });
  DrainEvents();
  EXPECT_EQ(plan_->CurrentMonth(), (YearMonth{2025, 5}));
  EXPECT_EQ(plan_->ReadyToAssign(), may_ready);
  // April would show its stray spending; May has none.
  EXPECT_EQ(may_uncategorized, nullptr);
  EXPECT_EQ(plan_->UncategorizedRow(), nullptr);
  // The overtaken load must not leave the loading flag set either.
  EXPECT_FALSE(plan_->IsLoading());
}

TEST_F(PlanTest, AFailedJournalLoadDoesNotReload) {
  Load();
  const int asked = budget_->StatesAsked.size();
  // An event that carries an error reports a load that did not succeed, so there is nothing new to
  // ask for.
  WaitFor(plan_->OnJournalLoaded(JournalLoadedEvent(Error(ErrorCode::Exception, "broken"))));
  EXPECT_EQ(budget_->StatesAsked.size(), asked);
}

// The event is handled where it is published, so the plan has to move the work to its own thread
// before it touches the rows that the view shows.
TEST_F(PlanTest, AJournalLoadPublishedOnAnotherThreadReloadsOnThePlansThread) {
  Load();
  const int asked = budget_->StatesAsked.size();
  {
    // Lives only inside this block, so the publishing thread is gone before the results are
    // checked.
    ContextThread loader;
    ASSERT_TRUE(loader.Run([this] { auto published = bus_->PublishCore(JournalLoadedEvent()); }));
    // The reload starts on this thread some time after Run returns, so the test waits for the
    // request to appear.
    ASSERT_TRUE(WaitUntil([&] { return budget_->StatesAsked.size() > asked; }));
  }
  Settle();
  // The month's state must have been asked for on the test's own thread, the one the plan was made
  // on.
  EXPECT_EQ(budget_->StateThread, QThread::currentThread());
  EXPECT_THAT(FlatNames(), ElementsAre("Auto", "  Fuel", "Food", "  Dining", "  Groceries"));
}

// A reload may replace the row objects, so the selection has to be carried over by category and
// not by pointer.
TEST_F(PlanTest, SelectionFollowsTheCategoryAcrossAReload) {
  Load();
  plan_->Select(Row("Food:Dining"));
  EXPECT_TRUE(plan_->CanRenameSelected());
  EXPECT_TRUE(Row("Food:Dining")->IsSelected());
  WaitFor(plan_->LoadAsync());
  auto* selected = qobject_cast<CategoryRowViewModel*>(plan_->SelectedRow());
  ASSERT_NE(selected, nullptr);
  // Compared with the row found now: a selection still pointing at a row from before the reload
  // would fail here.
  EXPECT_EQ(selected, Row("Food:Dining"));
  EXPECT_TRUE(selected->IsSelected());
}

TEST_F(PlanTest, ViewingACategorySendsTheMonthAndItsName) {
  Load();
  std::optional<NavigateToRecordsFiltered> sent;
  // Keeps the latest command only, so the second half of the test sees the one from the
  // uncategorized view.
  auto receiver = bus_->Register<NavigateToRecordsFiltered>(
      [&sent](NavigateToRecordsFiltered command) -> QCoro::Task<> {
        sent = command;
        co_return;
      });
  // The cast gives access to ExecuteAsync, which can be awaited; a plain Execute would return
  // without saying when the work is done.
  WaitFor(static_cast<AsyncCommand*>(Row("Food:Groceries")->ViewActivityCommand())->ExecuteAsync());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->StartDate, QDate(2025, 3, 1));
  // The range includes both ends, so March runs from the 1st to the 31st.
  EXPECT_EQ(sent->EndDate, QDate(2025, 3, 31));
  ASSERT_TRUE(sent->CategoryDisplayNames);
  EXPECT_EQ(*sent->CategoryDisplayNames, QStringList{"Food:Groceries"});
  EXPECT_FALSE(sent->FilterText);

  WaitFor(plan_->ViewUncategorizedActivityAsync());
  // Uncategorized spending is found by filter text and a category by its names. The two ways
  // exclude each other, so the field not in use must be empty.
  EXPECT_EQ(sent->FilterText, QString("Uncategorized"));
  EXPECT_FALSE(sent->CategoryDisplayNames);
  // The handler refers to the local `sent`, so it is taken off the bus before the test ends.
  receiver.Dispose();
}

// ---- assigning ----

TEST_F(PlanTest, AssigningChangesTheFiguresAtOnceAndWritesOneRecord) {
  Load();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  QSignalSpy totals(Group("Food"), &CategoryGroupViewModel::totalAvailableChanged);
  // With the gate in place the write cannot finish until the gate is given a result, which leaves
  // time to look at the figures shown meanwhile.
  budget_->WriteGate.emplace();
  // Going from 50 to 100 moves 50 more into the envelope: ready to assign falls from 940 to 890,
  // the row's available rises from 30 to 80 and the group's from 35 to 85.
  groceries->SetBudgetedAmount("100");
  // While the write waits.
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("890"));
  EXPECT_EQ(groceries->Available(), Usd("80"));
  EXPECT_EQ(Group("Food")->TotalAvailable(), Usd("85"));
  EXPECT_GE(totals.count(), 1);
  EXPECT_TRUE(plan_->IsSaving());
  // The commit belongs to a finished write and must not be announced early.
  EXPECT_TRUE(commits_.isEmpty());
  budget_->WriteGate->TrySetResult(true);
  Settle();

  EXPECT_THAT(commits_, ElementsAre("Set budget: Food:Groceries $100.00"));
  // One posting for the envelope in the whole file: the 100 took the place of the 50 and was not
  // added beside it.
  EXPECT_EQ(Main().count("[Budget:Food:Groceries]"), 1);
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("890"));
  // Looked up again, because these figures should come from the reloaded journal and not from the
  // early change checked above.
  EXPECT_EQ(Row("Food:Groceries")->Budgeted(), Usd("100"));
  EXPECT_EQ(Row("Food:Groceries")->Available(), Usd("80"));
  EXPECT_TRUE(plan_->ErrorMessage().isEmpty());
}

// The figures change before the write is tried, so a failure has to undo every one of them: the
// row, its group's total and the amount left to assign.
TEST_F(PlanTest, AFailedAssignmentRestoresExactlyTheOldFigures) {
  Load();
  const QString before = Main();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  const Money budgeted = groceries->Budgeted();
  budget_->FailNextWrite = QStringLiteral("The disk is full");
  groceries->SetBudgetedAmount("100.5");
  Settle();
  // The same value, written the same way.
  EXPECT_EQ(groceries->Budgeted(), budgeted);
  // The text is compared besides the value, so a restored amount with other trailing zeros would
  // be noticed.
  EXPECT_EQ(groceries->Budgeted().Amount.ToString(), budgeted.Amount.ToString());
  EXPECT_EQ(groceries->BudgetedAmount(), "50.00");
  EXPECT_EQ(groceries->Available(), Usd("30"));
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("940"));
  // 50 for groceries and 10 for dining, as before the attempt.
  EXPECT_EQ(Group("Food")->TotalBudgeted(), Usd("60"));
  EXPECT_EQ(plan_->ErrorMessage(), "The disk is full");
  EXPECT_EQ(Main(), before);
  EXPECT_TRUE(commits_.isEmpty());
  plan_->DismissErrorCommand()->Execute();
  EXPECT_TRUE(plan_->ErrorMessage().isEmpty());
}

// The second assignment is made without waiting for the first. Both must be written, in that
// order, and neither may undo the other: 20 more for groceries and 5 more for dining take 940 down
// to 915.
TEST_F(PlanTest, OverlappingAssignmentsWriteInTheOrderMade) {
  Load();
  Row("Food:Groceries")->SetBudgetedAmount("70");
  Row("Food:Dining")->SetBudgetedAmount("15");
  Settle();
  EXPECT_THAT(commits_,
              ElementsAre("Set budget: Food:Groceries $70.00", "Set budget: Food:Dining $15.00"));
  EXPECT_EQ(Row("Food:Groceries")->Budgeted(), Usd("70"));
  EXPECT_EQ(Row("Food:Dining")->Budgeted(), Usd("15"));
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("915"));
}

TEST_F(PlanTest, UnreadableAmountWritesNothingAndSaysWhy) {
  Load();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  // Letters, an exponent, a second decimal point, and a symbol that is not the row's currency.
  for (const char* junk : {"abc", "1e3", "12.5.1", "€50"}) {
    groceries->SetBudgetedAmount(junk);
    EXPECT_EQ(groceries->Budgeted(), Usd("50")) << junk;
    EXPECT_EQ(plan_->ErrorMessage(), QStringLiteral("\"") + junk + "\" is not an amount");
  }
  Settle();
  // Counted after Settle(), so a write started late would be seen too.
  EXPECT_EQ(budget_->Writes, 0);
  EXPECT_TRUE(commits_.isEmpty());
}

// An assignment is written under the category's full name, and a row still waiting for its name
// has none to use. The amount is refused with a message and the row stays at zero.
TEST_F(PlanTest, ANewCategoryGetsNoAssignmentBeforeItIsNamed) {
  Load();
  Group("Food")->AddCategoryCommand()->Execute();
  auto* fresh = qobject_cast<CategoryRowViewModel*>(plan_->SelectedRow());
  ASSERT_NE(fresh, nullptr);
  fresh->SetBudgetedAmount("25");
  Settle();
  EXPECT_TRUE(fresh->Budgeted().Amount.IsZero());
  EXPECT_EQ(budget_->Writes, 0);
  EXPECT_FALSE(plan_->ErrorMessage().isEmpty());
}

// ---- moving money ----

TEST_F(PlanTest, MovingMoneyShiftsBothCategoriesAtOnceInOneCommit) {
  Load();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  CategoryRowViewModel* dining = Row("Food:Dining");
  groceries->ShowMoveMoneyCommand()->Execute();
  // The category itself is not offered as a target; the others come in the plan's order.
  EXPECT_THAT(groceries->MoveTargetCategories(), ElementsAre(Row("Auto:Fuel"), dining));
  groceries->SetMoveTargetCategory(dining);
  groceries->SetMoveAmountText("20");
  auto* execute = static_cast<AsyncCommand*>(groceries->ExecuteMoveMoneyCommand());
  // Not awaited, so the checks that follow see the figures as they stand before the write is done.
  execute->Execute();
  // Moving 20 takes groceries from 50 to 30 assigned and from 30 to 10 available, while dining
  // goes from 10 to 30 and from 5 to 25. The money only changes envelopes, so the amount ready to
  // assign stays at 940.
  EXPECT_EQ(groceries->Budgeted(), Usd("30"));
  EXPECT_EQ(groceries->Available(), Usd("10"));
  EXPECT_EQ(dining->Budgeted(), Usd("30"));
  EXPECT_EQ(dining->Available(), Usd("25"));
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("940"));
  Settle();
  // Both sides of the move share one commit; two would allow a history in which the money had left
  // one envelope and not reached the other.
  EXPECT_THAT(commits_,
              ElementsAre(QStringLiteral("Move money: Food:Groceries \u2192 Food:Dining")));
  EXPECT_EQ(Row("Food:Groceries")->Available(), Usd("10"));
  EXPECT_EQ(Row("Food:Dining")->Available(), Usd("25"));
  EXPECT_EQ(plan_->ReadyToAssign(), Usd("940"));
}

// Input that cannot be carried out leaves the flyout open, so the user can correct it. Only an
// amount above zero together with a target starts a write.
TEST_F(PlanTest, MovingZeroNegativeOrJunkWritesNothingAndKeepsTheFlyoutOpen) {
  Load();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  groceries->ShowMoveMoneyCommand()->Execute();
  groceries->SetMoveTargetCategory(Row("Food:Dining"));
  auto* execute = static_cast<AsyncCommand*>(groceries->ExecuteMoveMoneyCommand());
  for (const char* text : {"0", "-5", "abc", ""}) {
    groceries->SetMoveAmountText(text);
    WaitFor(execute->ExecuteAsync());
    EXPECT_TRUE(groceries->IsMoveMoneyOpen()) << text;
  }
  // Now the amount is good and the target is absent, which must be refused in the same way.
  groceries->SetMoveTargetCategory(nullptr);
  groceries->SetMoveAmountText("5");
  WaitFor(execute->ExecuteAsync());
  EXPECT_TRUE(groceries->IsMoveMoneyOpen());
  Settle();
  EXPECT_EQ(budget_->Writes, 0);
}

// Unlike bad input, a write that fails closes the flyout: both rows go back to their old figures
// and the reason appears as the plan's error.
TEST_F(PlanTest, AFailedMoveRestoresBothRowsAndClosesTheFlyout) {
  Load();
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  CategoryRowViewModel* dining = Row("Food:Dining");
  budget_->FailNextWrite = QStringLiteral("Locked");
  groceries->ShowMoveMoneyCommand()->Execute();
  groceries->SetMoveTargetCategory(dining);
  groceries->SetMoveAmountText("12.50");
  WaitFor(static_cast<AsyncCommand*>(groceries->ExecuteMoveMoneyCommand())->ExecuteAsync());
  EXPECT_FALSE(groceries->IsMoveMoneyOpen());
  EXPECT_EQ(groceries->Budgeted(), Usd("50"));
  EXPECT_EQ(groceries->Available(), Usd("30"));
  EXPECT_EQ(dining->Budgeted(), Usd("10"));
  EXPECT_EQ(dining->Available(), Usd("5"));
  EXPECT_EQ(plan_->ErrorMessage(), "Locked");
}

TEST_F(PlanTest, MovingBetweenCommoditiesConvertsAtTodaysRateOrRefuses) {
  QByteArray main(kMain);
  // One euro is worth 1.25 dollars, so the 20 dollars moved below become 20 / 1.25 = 16 euros.
  main.prepend("P 2025-03-01 EUR $1.25\n\n");
  Load(main);
  CategoryRowViewModel* groceries = Row("Food:Groceries");
  CategoryRowViewModel* dining = Row("Food:Dining");
  // The dining envelope is kept in euros.
  dining->SetBudgetedWithoutNotify(Money(D("8"), "EUR"));
  // Calls the plan directly, past the flyout, since only the conversion matters here.
  WaitFor(plan_->MoveMoneyAsync(groceries, dining, D("20")));
  Settle();
  EXPECT_TRUE(plan_->ErrorMessage().isEmpty()) << plan_->ErrorMessage().toStdString();
  ASSERT_EQ(commits_.size(), 1);
  // 20 dollars are 16 euros: the envelope holds 24 euros.
  EXPECT_TRUE(Main().contains(QRegularExpression(R"(\[Budget:Food:Dining\] +EUR24\.00\n)")))
      << Main().toStdString();
  // The dollars leave in the journal's own spelling of the currency.
  EXPECT_TRUE(Main().contains(QRegularExpression(R"(\[Budget:Food:Groceries\] +\$30\.00\n)")))
      << Main().toStdString();

  // Emptied so that the check at the end covers the refused move alone.
  commits_.clear();
  dining = Row("Food:Dining");
  // The journal has no price for pounds, so the second move has no rate to convert with and must
  // stop before it writes anything.
  dining->SetBudgetedWithoutNotify(Money(D("8"), "GBP"));
  const QString before = Main();
  WaitFor(plan_->MoveMoneyAsync(Row("Food:Groceries"), dining, D("20")));
  EXPECT_EQ(plan_->ErrorMessage(),
            "No exchange rate from USD to GBP is known for today. Add a price, then move the "
            "money again.");
  EXPECT_EQ(Main(), before);
  EXPECT_TRUE(commits_.isEmpty());
}

// ---- categories and groups ----

TEST_F(PlanTest, NewGroupsTakeTheFirstFreeName) {
  Load();
  plan_->AddCategoryGroupCommand()->Execute();
  plan_->AddCategoryGroupCommand()->Execute();
  plan_->AddCategoryGroupCommand()->Execute();
  QStringList names;
  for (CategoryGroupViewModel* group : plan_->CategoryGroups().Typed()) names.append(group->Name());
  // A number is added only when the plain name is taken, and counting starts at 1. Groups that are
  // not saved yet count as taken names.
  EXPECT_THAT(names, ElementsAre("Auto", "Food", "New Group", "New Group 1", "New Group 2"));
  // Adding a group also creates its first category, selects it and opens its name for editing.
  auto* row = qobject_cast<CategoryRowViewModel*>(plan_->SelectedRow());
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsNew());
  EXPECT_TRUE(row->IsEditing());
  EXPECT_EQ(row->FullName(), "New Group 2:New Category");

  // Cancelling the only category of a new group removes the group too.
  row->cancelEdit();
  EXPECT_EQ(Group("New Group 2"), nullptr);
  // The last row now belongs to "New Group 1", whose own new category is untouched by the cancel.
  EXPECT_EQ(FlatNames().last(), "  New Category");
  EXPECT_EQ(plan_->SelectedRow(), nullptr);
}

TEST_F(PlanTest, CommittingANewCategoryDeclaresIt) {
  Load();
  Group("Food")->AddCategoryCommand()->Execute();
  auto* row = qobject_cast<CategoryRowViewModel*>(plan_->SelectedRow());
  ASSERT_NE(row, nullptr);
  // The new row goes to the top of its group, ahead of the sorted ones.
  EXPECT_EQ(Group("Food")->Categories().At(0), row);
  // The row itself may be rebuilt by the reload the declaration causes; ask the plan.
  EXPECT_TRUE(WaitFor(plan_->CommitCategoryNameAsync(row, "Snacks")));
  Settle();
  // A category without records exists only through this declaration, and without it the reload
  // would have nothing to show the category from.
  EXPECT_TRUE(AccountsFile().contains("account Budget:Food:Snacks"));
  EXPECT_THAT(commits_, ElementsAre("Add account: Budget:Food:Snacks"));
  EXPECT_NE(Row("Food:Snacks"), nullptr);
}

// A category appears in two trees, Expenses for spending and Budget for its envelope. Both must be
// renamed in the records and in the declarations, or the spending and the assignment would part
// ways.
TEST_F(PlanTest, RenamingACategoryRenamesItsPostingsAndDeclarations) {
  Load();
  CategoryRowViewModel* dining = Row("Food:Dining");
  dining->SetIsEditing(true);
  EXPECT_TRUE(WaitFor(plan_->CommitCategoryNameAsync(dining, "Treats")));
  Settle();
  EXPECT_THAT(commits_,
              ElementsAre(QStringLiteral("Rename category: Food:Dining \u2192 Food:Treats")));
  EXPECT_FALSE(Main().contains("Dining"));
  EXPECT_TRUE(Main().contains("Expenses:Food:Treats"));
  EXPECT_TRUE(Main().contains("[Budget:Food:Treats]"));
  EXPECT_TRUE(AccountsFile().contains("account Budget:Food:Treats"));
  EXPECT_TRUE(AccountsFile().contains("account Expenses:Food:Treats"));
  // Still 5, as under the old name: assigned money and spending both followed the rename.
  EXPECT_EQ(Row("Food:Treats")->Available(), Usd("5"));
}

// In a journal two blanks end an account name, a semicolon starts a comment, and brackets or
// parentheses around an account mark a virtual posting. A name containing these would be read back
// as something else, so it has to be refused before any file changes.
TEST_F(PlanTest, NamesThatWouldReadBackDifferentlyAreRefusedBeforeAnyWrite) {
  Load();
  const QString main = Main();
  const QString accounts = AccountsFile();
  CategoryRowViewModel* dining = Row("Food:Dining");
  for (const char* name :
       {"Two  spaces", "Tab\there", "Semi;colon", "[Bracket]", "(Paren)", "Line\nbreak"}) {
    // A refused commit ends the editing, so each name needs it switched on again.
    dining->SetIsEditing(true);
    EXPECT_FALSE(WaitFor(dining->CommitNameAsync(name))) << name;
    EXPECT_EQ(dining->Name(), "Dining") << name;
    EXPECT_FALSE(dining->IsEditing());
    EXPECT_TRUE(plan_->ErrorMessage().contains(QString::fromUtf8(name))) << name;
  }
  Group("Food")->SetIsEditing(true);
  // A colon would turn the group name into a group and a category.
  EXPECT_FALSE(WaitFor(Group("Food")->CommitNameAsync("Food:More")));
  EXPECT_EQ(Group("Food")->Name(), "Food");
  Settle();
  EXPECT_EQ(Main(), main);
  EXPECT_EQ(AccountsFile(), accounts);
  EXPECT_TRUE(commits_.isEmpty());
}

TEST_F(PlanTest, RenamingAGroupRenamesItsCategories) {
  Load();
  CategoryGroupViewModel* food = Group("Food");
  food->SetIsEditing(true);
  EXPECT_TRUE(WaitFor(plan_->RenameCategoryGroupAsync(food, "Eating")));
  Settle();
  // One commit for the whole group, not one for each category in it.
  EXPECT_THAT(commits_, ElementsAre(QStringLiteral("Rename category group: Food \u2192 Eating")));
  EXPECT_TRUE(Main().contains("Expenses:Eating:Groceries"));
  EXPECT_NE(Group("Eating"), nullptr);
  EXPECT_EQ(Row("Eating:Groceries")->Available(), Usd("30"));
}

TEST_F(PlanTest, DeletingAGroupReassignsItsRecordsAndRemovesIt) {
  Load();
  CategoryGroupViewModel* food = Group("Food");
  food->AddCategoryCommand()->Execute();  // a new, unsaved one is never written
  plan_->Select(food);
  plan_->DeleteSelectedCommand()->Execute();
  EXPECT_TRUE(plan_->ShowDeleteBanner());
  // The count includes the new category that has not been saved.
  EXPECT_EQ(plan_->DeleteBannerText(), "Delete group Food and its 3 categories?");
  WaitFor(static_cast<AsyncCommand*>(plan_->ConfirmDeleteCommand())->ExecuteAsync());
  Settle();
  EXPECT_FALSE(plan_->ShowDeleteBanner());
  EXPECT_EQ(plan_->SelectedRow(), nullptr);
  EXPECT_EQ(Group("Food"), nullptr);
  EXPECT_FALSE(AccountsFile().contains("Food"));
  EXPECT_FALSE(Main().contains("Expenses:Food"));
  EXPECT_EQ(Main().count("Expenses:Uncategorized"), 3);
  // Only the two saved categories are removed from the journal; the unsaved one leaves no commit.
  EXPECT_THAT(commits_,
              ElementsAre("Remove category: Food:Dining", "Remove category: Food:Groceries"));
}

TEST_F(PlanTest, DeletingACategoryAsksFirst) {
  Load();
  plan_->Select(Row("Auto:Fuel"));
  plan_->DeleteSelectedCommand()->Execute();
  EXPECT_EQ(plan_->DeleteBannerText(), "Delete category Fuel?");
  // Cancelling only hides the banner; the selection stays, so the delete command can be used again
  // right away.
  plan_->CancelDeleteCommand()->Execute();
  EXPECT_FALSE(plan_->ShowDeleteBanner());
  plan_->DeleteSelectedCommand()->Execute();
  WaitFor(static_cast<AsyncCommand*>(plan_->ConfirmDeleteCommand())->ExecuteAsync());
  Settle();
  EXPECT_THAT(commits_, ElementsAre("Remove category: Auto:Fuel"));
  // Fuel was the only category of Auto, and a group without categories is not shown.
  EXPECT_EQ(Group("Auto"), nullptr);
}

// ---- prices ----

TEST_F(PlanTest, FetchStatusSaysWhatTheFetchDid) {
  Load();
  struct Case {
    PriceFetchResult answer;
    QString status;
    QString error;
  };
  // The three parts of an answer are the number of prices added, the commodities still without a
  // rate, and the errors. A missing rate takes precedence in the wording: three added with two
  // missing gives the longer sentence.
  const std::vector<Case> cases{
      {{3, {"AAPL", "XYZ"}, {}}, "Added 3; still missing a rate for AAPL, XYZ.", ""},
      {{2, {}, {}}, "Added 2 price(s).", ""},
      {{0, {}, {}}, "Prices are up to date.", ""},
      // A save that failed is not "up to date".
      {{0, {}, {Error(ErrorCode::Exception, "Could not write prices.journal")}},
       "",
       "Could not write prices.journal"},
  };
  for (const Case& c : cases) {
    fetcher_->Answer = c.answer;
    WaitFor(static_cast<AsyncCommand*>(plan_->FetchPricesCommand())->ExecuteAsync());
    EXPECT_EQ(plan_->FetchStatus(), c.status);
    // The flag must agree with the text, so an empty status hides the line.
    EXPECT_EQ(plan_->HasFetchStatus(), !c.status.isEmpty());
    EXPECT_EQ(plan_->ErrorMessage(), c.error);
    EXPECT_FALSE(plan_->IsLoading());
  }
}

TEST_F(PlanTest, AddingAPriceAsksTheDialogWithTheUnpricedAndThePlanCurrency) {
  Load();
  std::vector<CurrencyExposure> exposures{
      {.Commodity = "GBP", .Unpriced = true, .IsCurrency = true},
      {.Commodity = "AAPL", .Unpriced = true}};
  // Put on the panel directly, which spares the test a journal with unpriced holdings.
  plan_->CurrencyExposure()->SetExposures(exposures);
  EXPECT_TRUE(plan_->ShowPriceActions());
  std::optional<ShowAddPriceCommand> asked;
  // The handler reads this by reference, so changing it later changes what the second dialog
  // answers.
  int answer = 2;
  auto receiver =
      bus_->Register<ShowAddPriceCommand>([&](ShowAddPriceCommand command) -> QCoro::Task<> {
        asked = command;
        command.Complete(answer);
        co_return;
      });
  WaitFor(static_cast<AsyncCommand*>(plan_->AddPriceCommand())->ExecuteAsync());
  ASSERT_TRUE(asked);
  // Unpriced currencies and other unpriced holdings are both suggested, in the order of the
  // exposures.
  EXPECT_EQ(*asked->Suggested, (QStringList{"GBP", "AAPL"}));
  EXPECT_EQ(asked->Reporting, "USD");
  EXPECT_EQ(plan_->FetchStatus(), "Added 2 price(s).");

  answer = 0;  // cancelled
  WaitFor(static_cast<AsyncCommand*>(plan_->AddPriceCommand())->ExecuteAsync());
  // A cancelled dialog also takes away the status left by the previous one.
  EXPECT_FALSE(plan_->HasFetchStatus());
  receiver.Dispose();
}

// The exposures would give the panel something to price, but with a null fetcher the actions have
// to stay hidden.
TEST_F(PlanTest, WithoutAFetcherNoPriceActions) {
  PlanViewModel plan(budget_, accounts_, bus_, nullptr);
  plan.CurrencyExposure()->SetExposures({{.Commodity = "EUR", .IsCurrency = true}});
  EXPECT_FALSE(plan.CanFetchPrices());
  EXPECT_FALSE(plan.ShowPriceActions());
}

}  // namespace plan_view_model_test
}  // namespace quintavel::testing
