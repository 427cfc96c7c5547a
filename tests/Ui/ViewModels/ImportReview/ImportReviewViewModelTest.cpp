/*
 * Drives the whole import review through its public calls: the walk from account to account,
 * choices, balances, period groups, changes of account path and work on pool threads. The review
 * takes a list of account data, turns the current one into row models and groups those into
 * periods. A choice recalculates balances on the existing objects, whereas a new tolerance or
 * account path reconciles again and replaces the rows. Tests therefore compare row and period
 * pointers to tell the two apart. Background tests must wait until the review is no longer busy
 * before they read results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QThreadPool>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {
namespace import_review_view_model_test {

using namespace review_fixtures;
using testing::DrainEvents;
using ::testing::ElementsAre;
using testing::LoadedJournal;
using testing::WaitFor;
using testing::WaitUntil;
using T = RecordMergeType;

const QString kSavings = QStringLiteral("Assets:Savings");

// The accounts are out of order and Expenses:Food is declared twice, so the name lists have
// something to sort and a duplicate to drop.
constexpr char kJournalText[] =
    "account Assets:Bank:Checking\n"
    "account Assets:Savings\n"
    "account Liabilities:Card\n"
    "account Expenses:Food\n"
    "account Expenses:Dining:Out\n"
    "account Expenses:Food\n"
    "account Income:Salary\n";

// A bus that keeps its event handlers in plain lists, so a test sees how many are live.
class CountingBus final : public IBus {
 public:
  // Loops over a copy of the list, because a handler may subscribe or unsubscribe while it is
  // awaited, which would invalidate iterators into the original. The lookup uses the dynamic type
  // of the event, so the base reference still finds the right handlers.
  QCoro::Task<> PublishCore(const IEvent& event) override {
    const auto handlers = handlers_[std::type_index(typeid(event))];
    for (const auto& [id, handler] : handlers) co_await handler(event);
  }
  QCoro::Task<> SendAsync(const ICommand&) override { co_return; }
  // An emptied list stays in the map but adds zero, so the sum counts live handlers and not event
  // types ever seen.
  int Live() const {
    int live = 0;
    for (const auto& list : handlers_) live += static_cast<int>(list.second.size());
    return live;
  }

 protected:
  Subscriber SubscribeCore(std::type_index type, EventWrapper::Handler handler) override {
    // Ids grow and are not reused, so a late release cannot remove the handler of someone else.
    const int id = next_id_++;
    handlers_[type].emplace_back(id, std::move(handler));
    // The release function holds a plain pointer to the bus, so the bus must outlive every
    // Subscriber it has given out.
    return Subscriber([this, type, id] {
      auto& list = handlers_[type];
      std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
    });
  }
  // Command handlers are not kept and are not part of the count.
  Subscriber RegisterCore(std::type_index, QString, EventWrapper::Handler) override { return {}; }

 private:
  std::map<std::type_index, std::vector<std::pair<int, EventWrapper::Handler>>> handlers_;
  int next_id_ = 0;
};

// Review data whose rows are given, unreconciled.
AccountReviewData Given(std::vector<ReviewRow> rows, const char* starting = "0",
                        const QString& account = kChecking) {
  // The rows go in as they are, with a starting balance given as text. Rows from different cases
  // can thus be combined freely, even in ways that reconciling would not produce.
  AccountReviewData data;
  data.AccountPath = account;
  data.StartingBalance = D(starting);
  data.FuzzyMatchDays = 3;
  data.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(std::move(rows));
  return data;
}

class ImportReviewViewModelTest : public ::testing::Test {
 protected:
  // A failed load is reported here, but the test body still runs, since a constructor cannot use
  // ASSERT.
  ImportReviewViewModelTest() { EXPECT_TRUE(journal_.Load(kJournalText)); }

  std::unique_ptr<ImportReviewViewModel> Make(std::vector<AccountReviewData> accounts) {
    // The last four services are null: these tests apply no rules and read or write no files.
    auto vm = std::make_unique<ImportReviewViewModel>(
        std::move(accounts), ImportReviewServices{journal_.Records(), journal_.Accounts(), bus_,
                                                  nullptr, nullptr, nullptr, nullptr});
    DrainEvents();
    return vm;
  }

  // Two accounts: checking with a matched pair and a new row, savings with one new row.
  std::vector<AccountReviewData> TwoAccounts() {
    std::vector<Record> checking{Journal(Day(2024, 3, 4), "-20.00")};
    std::vector<Record> savings{Journal(Day(2024, 3, 1), "500.00", kSavings)};
    // In checking, the -20.00 of Mar 4 and Mar 5 lie one day apart and pair within the 3 days,
    // while -7.00 finds no partner. In savings, 25.00 has no counterpart, and the 500.00 of Mar 1
    // lies before the bank's dates and makes no row.
    return {
        AccountReviewData::Build(kChecking,
                                 {Bank(Day(2024, 3, 5), "-20.00", QStringLiteral("1")),
                                  Bank(Day(2024, 3, 6), "-7.00", QStringLiteral("2"))},
                                 checking, std::nullopt, std::nullopt, 3),
        AccountReviewData::Build(kSavings, {Bank(Day(2024, 3, 7), "25.00", QStringLiteral("3"))},
                                 savings, std::nullopt, std::nullopt, 3)};
  }

  // Returns the first row of the class. If there is none the test is marked as failed and null
  // comes back, so a caller that uses the result at once relies on its data holding such a row.
  static ImportReviewRowViewModel* RowOf(const ImportReviewViewModel& vm, T type) {
    for (ImportReviewRowViewModel* row : vm.Rows().Typed()) {
      if (row->Classification() == type) return row;
    }
    ADD_FAILURE() << "no such row";
    return nullptr;
  }
  static QStringList Labels(const ImportReviewViewModel& vm) {
    QStringList labels;
    for (const ReviewPeriodViewModel* period : vm.Groups().Typed()) labels.append(period->Label());
    return labels;
  }
  // Finds a period by its shown label, which changes with the grouping: a day label finds nothing
  // while weeks are shown.
  static ReviewPeriodViewModel* Period(const ImportReviewViewModel& vm, const QString& label) {
    for (ReviewPeriodViewModel* period : vm.Groups().Typed()) {
      if (period->Label() == label) return period;
    }
    ADD_FAILURE() << "no period " << label.toStdString();
    return nullptr;
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  LoadedJournal journal_;
  std::shared_ptr<CountingBus> bus_ = std::make_shared<CountingBus>();
};

// ---- the walk ----

TEST_F(ImportReviewViewModelTest, WalksTwoAccountsAndAppliesOnTheLast) {
  auto vm = Make(TwoAccounts());
  int applied = 0;
  vm->SetApplyCallback([&]() -> QCoro::Task<> {
    ++applied;
    co_return;
  });

  EXPECT_EQ(vm->TotalAccounts(), 2);
  EXPECT_EQ(vm->CurrentAccountNumber(), 1);
  EXPECT_EQ(vm->NextButtonText(), "Next Account ▶");
  EXPECT_FALSE(vm->CanGoBack());
  EXPECT_EQ(vm->AccountPath(), kChecking);
  ASSERT_EQ(vm->Rows().rowCount(), 2);

  // CurrentAccountNumber counts from 1 for display, whereas CurrentIndex counts from 0. Moving on
  // must not apply anything yet.
  WaitFor(vm->NextOrApplyAsync());
  EXPECT_EQ(vm->CurrentAccountNumber(), 2);
  EXPECT_EQ(vm->NextButtonText(), "Apply");
  EXPECT_TRUE(vm->CanGoBack());
  EXPECT_EQ(vm->AccountPath(), kSavings);
  EXPECT_EQ(applied, 0);

  // On the last account the same call runs the apply callback and stays where it is, at index 1.
  WaitFor(vm->NextOrApplyAsync());
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(vm->CurrentIndex(), 1);

  // Back on the first account, then back past it to the importer.
  int backs = 0;
  vm->GoBack();
  EXPECT_EQ(vm->CurrentIndex(), 0);
  EXPECT_FALSE(vm->CanGoBack());
  // The first account has nothing before it, so going back is possible just when a callback is
  // set. The callback then runs and the index remains 0.
  vm->SetBackCallback([&] { ++backs; });
  EXPECT_TRUE(vm->CanGoBack());
  vm->GoBack();
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(vm->CurrentIndex(), 0);
}

TEST_F(ImportReviewViewModelTest, ChoicesSurviveNextAndBackButNotAToleranceChange) {
  auto vm = Make(TwoAccounts());
  ImportReviewRowViewModel* added = RowOf(*vm, T::BankOnly);
  // SetResolve flips the row's choice, here from Bank to Ours.
  vm->SetResolve(added);
  EXPECT_EQ(added->Choice(), ResolveChoice::Ours);

  WaitFor(vm->NextOrApplyAsync());
  ImportReviewRowViewModel* second = vm->Rows().At(0);
  vm->SetResolve(second);
  vm->GoBack();
  // The rows of an account are kept while another is shown. Getting the same object back is what
  // preserves the choice.
  ASSERT_EQ(RowOf(*vm, T::BankOnly), added);  // the same row model
  EXPECT_EQ(added->Choice(), ResolveChoice::Ours);
  EXPECT_FALSE(vm->IsAllAccepted());

  QSignalSpy changed(vm.get(), &ViewModelBase::PropertyChanged);
  // The new tolerance replaces the rows of the shown account, so from here on the row is looked up
  // again and the pointer taken earlier is not used.
  vm->IncreaseFuzzyDays();
  EXPECT_EQ(vm->FuzzyMatchDaysLabel(), "4 days");
  EXPECT_TRUE(changed.contains({QStringLiteral("FuzzyMatchDaysLabel")}));
  // Reconciled afresh: new rows, default choices. The second account keeps its rows.
  EXPECT_EQ(RowOf(*vm, T::BankOnly)->Choice(), ResolveChoice::Bank);
  // The second account is not on screen, and its rows must survive the change with the same
  // identity and the choice made on them.
  EXPECT_THAT(vm->CachedRows(1), ElementsAre(second));
  WaitFor(vm->NextOrApplyAsync());
  EXPECT_EQ(vm->Rows().At(0), second);
  EXPECT_EQ(second->Choice(), ResolveChoice::Ours);
}

TEST_F(ImportReviewViewModelTest,
       ToleranceStaysBetweenOneAndFourteenDaysAndReconcilesTheShownAccount) {
  // The bank row lies two days after the journal's record: a match at 2 days, not at 1. A row of
  // Mar 3 makes the bank's dates span the record's.
  std::vector<Record> records{Journal(Day(2024, 3, 4), "-20.00")};
  // The record of Mar 4 and the bank row of Mar 6 have the same amount, while -1.00 has no
  // partner. At 1 day the pair breaks, which gives two new rows and one unpaired journal record.
  auto vm = Make({AccountReviewData::Build(
      kChecking, {Bank(Day(2024, 3, 3), "-1.00"), Bank(Day(2024, 3, 6), "-20.00")}, records,
      std::nullopt, std::nullopt, 3)});
  EXPECT_EQ(vm->FuzzyMatchDaysLabel(), "3 days");
  EXPECT_EQ(vm->MatchedCount(), 1);

  vm->DecreaseFuzzyDays();
  EXPECT_EQ(vm->FuzzyMatchDays(), 2);
  EXPECT_EQ(vm->MatchedCount(), 1);
  vm->DecreaseFuzzyDays();
  EXPECT_EQ(vm->FuzzyMatchDaysLabel(), "1 day");
  EXPECT_EQ(vm->MatchedCount(), 0);
  EXPECT_EQ(vm->NewCount(), 2);
  EXPECT_EQ(vm->ConflictCount(), 1);  // the journal's record, now unpaired
  // A further press at 1 day must have no effect; a tolerance of 0 cannot be reached.
  vm->DecreaseFuzzyDays();
  EXPECT_EQ(vm->FuzzyMatchDays(), 1);

  // Twenty presses from 1 would lead to 21, so the result shows the upper limit of 14.
  for (int i = 0; i < 20; ++i) vm->IncreaseFuzzyDaysCommand()->Execute();
  EXPECT_EQ(vm->FuzzyMatchDays(), 14);
  EXPECT_EQ(vm->FuzzyMatchDaysLabel(), "14 days");
  EXPECT_EQ(vm->MatchedCount(), 1);
}

TEST_F(ImportReviewViewModelTest, CancelTakesTwoPressesAndATogglingDisarmsIt) {
  auto vm = Make(TwoAccounts());
  QSignalSpy closed(vm.get(), &ImportReviewViewModel::CloseRequested);
  // The first press arms the button and closes nothing.
  vm->CancelCommand()->Execute();
  EXPECT_TRUE(vm->IsCancelArmed());
  EXPECT_EQ(closed.count(), 0);

  vm->SetResolve(RowOf(*vm, T::Matched));  // a matched row has no choice
  EXPECT_TRUE(vm->IsCancelArmed());
  EXPECT_EQ(RowOf(*vm, T::Matched)->Choice(), ResolveChoice::Bank);
  // The command receives the row as a QObject pointer inside a QVariant. A choice that really
  // changes disarms the cancel, unlike the click on the matched row above.
  vm->SetResolveCommand()->Execute(QVariant::fromValue<QObject*>(RowOf(*vm, T::BankOnly)));
  EXPECT_FALSE(vm->IsCancelArmed());

  // The toggle disarmed it, so two presses are needed again: one to arm and one to close. The
  // signal carries the review itself.
  vm->Cancel();
  vm->Cancel();
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed.at(0).at(0).value<QObject*>(), vm.get());
  EXPECT_TRUE(vm->IsCancelArmed());
}

TEST_F(ImportReviewViewModelTest, AReviewWithoutAccountsGoesStraightToApply) {
  auto vm = Make({});
  int applied = 0;
  vm->SetApplyCallback([&]() -> QCoro::Task<> {
    ++applied;
    co_return;
  });
  EXPECT_EQ(vm->TotalAccounts(), 0);
  EXPECT_EQ(vm->NextButtonText(), "Apply");
  // There is no current account here, so these calls have no data to work on. They must return
  // without an error.
  vm->IncreaseFuzzyDays();
  vm->SetAccountPath(QStringLiteral("Assets:Other"));
  EXPECT_EQ(vm->ErrorMessage(), "");
  // The cast gives access to the awaitable form, so that the test can wait until the callback has
  // finished.
  WaitFor(static_cast<AsyncCommand*>(vm->NextOrApplyCommand())->ExecuteAsync());
  EXPECT_EQ(applied, 1);
}

// ---- counters, balances, columns ----

TEST_F(ImportReviewViewModelTest, CountersBalancesAndColumnsFollowTheRows) {
  const QDate day = Day(2024, 3, 5);
  const Record ours = Journal(day, "-10.00");
  struct Case {
    const char* name;
    std::vector<ReviewRow> rows;
    // The conflicts column counts journal-only rows together with real conflicts, which is why the
    // first case expects 2.
    int matched, added, conflicts, updated;
    bool running_balance;
    const char* final_diff;
    bool discrepancy;
  };
  // In the first case the bank goes from 100.00 through 90, 85 and 83 to 80.00. The journal also
  // keeps its own -1.00 and ends at 100 - 10 - 5 - 1 - 2 - 3 = 79.00. The difference, bank minus
  // journal, is 1.00. In the third case the bank's 70.00 does not fit 100 - 10, yet no discrepancy
  // is reported, because one settled row has no balance and the bank's running balance is then not
  // used.
  const Case cases[] = {
      {"every class, balances given: the journal-only record, kept, is the difference",
       {Row(T::Matched, WithBalance(Bank(day, "-10.00"), "90.00", 1), ours),
        Row(T::BankOnly, WithBalance(Bank(day, "-5.00"), "85.00", 2)),
        Row(T::OursOnly, std::nullopt, Journal(day, "-1.00")),
        Row(T::Conflict, WithBalance(Bank(day, "-2.00"), "83.00", 3), Journal(day, "-2.00")),
        Row(T::StatusChanged, WithBalance(Bank(day, "-3.00"), "80.00", 4), Journal(day, "-3.00"))},
       1,
       1,
       2,
       1,
       true,
       "1.00",
       true},
      {"a pending row without a balance does not count",
       {Row(T::BankOnly, WithBalance(Bank(day, "-10.00"), "90.00", 1)),
        Row(T::BankOnly, WithPending(Bank(day, "-5.00", {}, QStringLiteral("Later")), true))},
       0,
       2,
       0,
       0,
       true,
       "0",
       false},
      {"one settled row without a balance makes it inferred",
       {Row(T::BankOnly, WithBalance(Bank(day, "-10.00"), "70.00", 1)),
        Row(T::BankOnly, Bank(day, "-5.00", {}, QStringLiteral("Later")))},
       0,
       2,
       0,
       0,
       false,
       "0",
       false},
      {"journal-only rows give no running balance",
       {Row(T::OursOnly, std::nullopt, ours)},
       0,
       0,
       1,
       0,
       false,
       "0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto vm = Make({Given(c.rows, "100.00")});
    EXPECT_EQ(vm->MatchedCount(), c.matched);
    EXPECT_EQ(vm->NewCount(), c.added);
    EXPECT_EQ(vm->ConflictCount(), c.conflicts);
    EXPECT_EQ(vm->StatusChangedCount(), c.updated);
    EXPECT_EQ(vm->HasRunningBalance(), c.running_balance);
    EXPECT_EQ(vm->IsBalanceInferred(), !c.running_balance);
    // The three bank columns appear or vanish together by their width. Without them the journal's
    // columns need no short name to tell them apart, so the headers change too.
    EXPECT_EQ(vm->BankAmountColumnWidth(), c.running_balance ? 80 : 0);
    EXPECT_EQ(vm->BankBalanceColumnWidth(), c.running_balance ? 90 : 0);
    EXPECT_EQ(vm->DiffColumnWidth(), c.running_balance ? 70 : 0);
    EXPECT_EQ(vm->AmountColumnHeader(), c.running_balance ? "QV" : "AMOUNT");
    EXPECT_EQ(vm->BalanceColumnHeader(), c.running_balance ? "QV" : "BALANCE");
    // The final difference is compared just where the bank gives a running balance.
    if (c.running_balance) {
      EXPECT_EQ(vm->FinalDiff(), D(c.final_diff));
    }
    EXPECT_EQ(vm->HasDiscrepancy(), c.discrepancy);
    EXPECT_FALSE(vm->IsEmpty());
    // Every row carries the balances of the calculation.
    const ImportReviewRowViewModel* last = vm->Rows().At(vm->Rows().rowCount() - 1);
    // Fixes the sign: a positive difference means that the bank has more than the journal.
    EXPECT_EQ(last->Diff(), last->BankBalance() - last->OurBalance());
  }
}

TEST_F(ImportReviewViewModelTest, ChoicesMoveTheJournalBalance) {
  const QDate day = Day(2024, 3, 5);
  // 100 - 10.00 gives the bank's 90.00, so the row starts without a difference.
  auto vm = Make({Given({Row(T::BankOnly, WithBalance(Bank(day, "-10.00"), "90.00", 1))}, "100")});
  ImportReviewRowViewModel* row = vm->Rows().At(0);
  EXPECT_EQ(row->OurBalance(), D("90"));
  EXPECT_EQ(row->ResolvedOurAmount(), D("-10"));
  EXPECT_FALSE(vm->HasDiscrepancy());

  vm->SetResolve(row);  // ignore the bank's row
  EXPECT_EQ(row->OurBalance(), D("100"));
  // An ignored row has no amount at all, which is not the same as an amount of zero.
  EXPECT_EQ(row->ResolvedOurAmount(), std::nullopt);
  // The bank still says 90 while the journal stays at 100, hence -10. The period of that day has
  // to show the discrepancy as well.
  EXPECT_EQ(vm->FinalDiff(), D("-10"));
  EXPECT_TRUE(vm->HasDiscrepancy());
  EXPECT_TRUE(Period(*vm, "2024-03-05")->HasDiscrepancy());
}

TEST_F(ImportReviewViewModelTest, AnAccountWithoutRowsShowsNothingAndItsPlacesButton) {
  const QDate day = Day(2024, 3, 5);
  // The first account starts at 0 and goes to -10, but its bank row claims 70.00, so there is a
  // discrepancy. The empty account after it must not inherit that, nor the rows, groups or counts.
  auto vm =
      Make({Given({Row(T::BankOnly, WithBalance(Bank(day, "-10.00"), "70.00", 1))}), Given({})});
  EXPECT_EQ(vm->NextButtonText(), "Next Account ▶");
  EXPECT_TRUE(vm->HasDiscrepancy());
  WaitFor(vm->NextOrApplyAsync());
  EXPECT_TRUE(vm->IsEmpty());
  EXPECT_EQ(vm->Groups().rowCount(), 0);
  // Counts cannot be negative, so a sum of zero means that all four are zero.
  EXPECT_EQ(vm->MatchedCount() + vm->NewCount() + vm->ConflictCount() + vm->StatusChangedCount(),
            0);
  EXPECT_EQ(vm->FinalDiff(), D("0"));
  EXPECT_FALSE(vm->HasDiscrepancy());
  EXPECT_EQ(vm->NextButtonText(), "Apply");
}

TEST_F(ImportReviewViewModelTest, AcceptAllAndRejectAllRecalculateOnce) {
  const QDate day = Day(2024, 3, 5);
  std::vector<ReviewRow> rows;
  // Six new rows of -1.00 on consecutive days come first. The matched row goes last in the list
  // although its date equals the first one's, and the rows keep this given order.
  for (int i = 0; i < 6; ++i) rows.push_back(Row(T::BankOnly, Bank(day.addDays(i), "-1.00")));
  rows.push_back(Row(T::Matched, Bank(day, "-2.00"), Journal(day, "-2.00")));
  auto vm = Make({Given(rows, "10")});
  EXPECT_TRUE(vm->IsAllAccepted());

  QSignalSpy changed(vm.get(), &ViewModelBase::PropertyChanged);
  vm->SetIsAllAccepted(false);
  // One from the single recalculation, one from the write itself.
  EXPECT_EQ(changed.count(QList<QVariant>{QStringLiteral("IsAllAccepted")}), 2);
  // Seven rows are covered by one write, and the balances must be worked out once for it, not once
  // for each row.
  EXPECT_EQ(changed.count(QList<QVariant>{QStringLiteral("FinalDiff")}), 1);
  EXPECT_FALSE(vm->IsAllAccepted());
  for (const ImportReviewRowViewModel* row : vm->Rows().Typed()) {
    EXPECT_EQ(row->Choice(), row->IsMatched() ? ResolveChoice::Bank : ResolveChoice::Ours);
  }
  // Only the matched row moves the journal's balance.
  EXPECT_EQ(vm->Rows().At(6)->OurBalance(), D("8"));
  vm->AcceptAll();
  EXPECT_TRUE(vm->IsAllAccepted());
  // Row 5 is the last of the six new rows and comes before the matched one, so its balance is 10 -
  // 6 = 4.
  EXPECT_EQ(vm->Rows().At(5)->OurBalance(), D("4"));
}

TEST_F(ImportReviewViewModelTest, AllMatchedIsAllAcceptedAndRejectingChangesNothing) {
  const QDate day = Day(2024, 3, 5);
  auto vm = Make({Given({Row(T::Matched, Bank(day, "-2.00"), Journal(day, "-2.00"))})});
  EXPECT_TRUE(vm->IsAllAccepted());
  // A matched row cannot be rejected, so no choice changes. The property is worked out from the
  // rows and reads true again, whatever was written.
  vm->SetIsAllAccepted(false);
  EXPECT_TRUE(vm->IsAllAccepted());
  EXPECT_EQ(vm->Rows().At(0)->Choice(), ResolveChoice::Bank);
}

// ---- periods ----

class ReviewPeriodsOfTheReview : public ImportReviewViewModelTest {
 protected:
  // Matched rows on Mon Mar 4, Tue Mar 5 and Mon Mar 11 2024, and a new row on Mar 11.
  std::vector<ReviewRow> ThreeDays() {
    std::vector<ReviewRow> rows;
    for (const QDate& date : {Day(2024, 3, 4), Day(2024, 3, 5), Day(2024, 3, 11)}) {
      rows.push_back(Row(T::Matched, Bank(date, "-1.00"), Journal(date, "-1.00")));
    }
    // Mar 11 thus holds a matched and a new row, which makes it the mixed period that the summary
    // and collapse tests need.
    rows.push_back(Row(T::BankOnly, Bank(Day(2024, 3, 11), "-2.00")));
    return rows;
  }
};

TEST_F(ReviewPeriodsOfTheReview, GroupsByDayWeekAndMonth) {
  auto vm = Make({Given(ThreeDays(), "10")});
  EXPECT_THAT(Labels(*vm), ElementsAre("2024-03-04", "2024-03-05", "2024-03-11"));
  EXPECT_EQ(Period(*vm, "2024-03-11")->SummaryText(), "2 records, 1 matched, 1 new");
  EXPECT_EQ(Period(*vm, "2024-03-11")->PeriodRows().size(), 2u);

  // The command takes the enum as an int. Mar 4 and 5 fall into ISO week 10, which runs from
  // Monday Mar 4 to Sunday Mar 10, and Mar 11 begins week 11.
  vm->SetPeriodCommand()->Execute(static_cast<int>(ReviewPeriod::Week));
  EXPECT_EQ(vm->SelectedPeriod(), ReviewPeriod::Week);
  EXPECT_THAT(Labels(*vm), ElementsAre("2024-W10", "2024-W11"));
  EXPECT_EQ(Period(*vm, "2024-W10")->LabelTooltip(), "Mar 4 - Mar 10");
  // A class without rows is left out of the summary, so there is no "0 new".
  EXPECT_EQ(Period(*vm, "2024-W10")->SummaryText(), "2 records, 2 matched");

  vm->SetSelectedPeriod(ReviewPeriod::Month);
  EXPECT_THAT(Labels(*vm), ElementsAre("Mar 2024"));
  EXPECT_EQ(Period(*vm, "Mar 2024")->SummaryText(), "4 records, 3 matched, 1 new");
  EXPECT_EQ(Period(*vm, "Mar 2024")->LabelTooltip(), "");
}

TEST_F(ReviewPeriodsOfTheReview, CollapsedStateIsKeptByLabelAcrossRegroupingAndAccounts) {
  std::vector<ReviewRow> other{
      Row(T::Matched, Bank(Day(2024, 3, 5), "-1.00"), Journal(Day(2024, 3, 5), "-1.00")),
      Row(T::Matched, Bank(Day(2024, 3, 6), "-1.00"), Journal(Day(2024, 3, 6), "-1.00"))};
  auto vm = Make({Given(ThreeDays(), "10"), Given(other, "10")});
  // Matched and balanced periods start collapsed; one with a new row does not.
  EXPECT_TRUE(Period(*vm, "2024-03-05")->IsCollapsed());
  EXPECT_FALSE(Period(*vm, "2024-03-11")->IsCollapsed());

  // Opens a period that starts collapsed. The week grouping in between has other labels and new
  // period objects, so the state can come back through the label alone.
  Period(*vm, "2024-03-05")->ToggleCollapseCommand()->Execute();
  vm->SetSelectedPeriod(ReviewPeriod::Week);
  vm->SetSelectedPeriod(ReviewPeriod::Day);
  EXPECT_FALSE(Period(*vm, "2024-03-05")->IsCollapsed());
  EXPECT_TRUE(Period(*vm, "2024-03-04")->IsCollapsed());

  WaitFor(vm->NextOrApplyAsync());
  // The second account also has a Mar 5, and it opens because the state is shared by label. Its
  // Mar 6 was never touched and keeps the default.
  EXPECT_FALSE(Period(*vm, "2024-03-05")->IsCollapsed());
  EXPECT_TRUE(Period(*vm, "2024-03-06")->IsCollapsed());
  // The fallback passed here is true, so a false can come just from a stored entry.
  EXPECT_FALSE(vm->CollapseStates().value(QStringLiteral("2024-03-05"), true));
}

TEST_F(ReviewPeriodsOfTheReview, ATogglingKeepsThePeriodObjects) {
  auto vm = Make({Given(ThreeDays(), "10")});
  const std::vector<ReviewPeriodViewModel*> before = vm->Groups().Typed();
  // The spies watch structural changes of the group model. A choice must cause none, or a view
  // would rebuild its items.
  QSignalSpy reset(vm->GroupsModel(), &QAbstractItemModel::modelReset);
  QSignalSpy removed(vm->GroupsModel(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(vm->GroupsModel(), &QAbstractItemModel::rowsInserted);
  ReviewPeriodViewModel* last = Period(*vm, "2024-03-11");
  QSignalSpy balance(last, &ViewModelBase::PropertyChanged);

  vm->SetResolve(RowOf(*vm, T::BankOnly));
  EXPECT_EQ(vm->Groups().Typed(), before);
  EXPECT_EQ(reset.count() + removed.count() + inserted.count(), 0);
  // The period shows the new end balance through its own announcement.
  EXPECT_EQ(last->OurEndBalance(), D("7"));
  EXPECT_TRUE(balance.contains({QStringLiteral("OurEndBalance")}));

  // Regrouping makes new periods.
  vm->SetSelectedPeriod(ReviewPeriod::Week);
  EXPECT_NE(vm->Groups().At(0), before[0]);
}

// ---- retargeting ----

class RetargetingTheReview : public ImportReviewViewModelTest {
 protected:
  // Checking and savings postings; the bank rows start on Mar 12, the range on Mar 10.
  AccountReviewData Data(const QString& account) {
    // Both accounts have a -20.00 on Mar 12, so the first bank row finds a match in either, and
    // -4.00 stays new. The record of 7.00 lies between the start of the range and the first bank
    // row, so the two possible dates for the savings balance give different sums.
    std::vector<Record> records{
        Journal(Day(2024, 3, 1), "100.00"), Journal(Day(2024, 3, 1), "500.00", kSavings),
        Journal(Day(2024, 3, 11), "7.00", kSavings), Journal(Day(2024, 3, 12), "-20.00", kSavings),
        Journal(Day(2024, 3, 12), "-20.00")};
    return AccountReviewData::Build(
        account, {Bank(Day(2024, 3, 12), "-20.00"), Bank(Day(2024, 3, 15), "-4.00")}, records,
        Day(2024, 3, 10), std::nullopt, 3);
  }
};

TEST_F(RetargetingTheReview, ANewPathReconcilesAgainstThatAccountFromTheEarliestBankDate) {
  auto vm = Make({Data(kChecking)});
  // The checking account has just the 100.00 of Mar 1 before the bank's first date.
  EXPECT_EQ(vm->CurrentStartingBalance(), D("100"));
  const ImportReviewRowViewModel* first = vm->Rows().At(0);

  vm->SetAccountPath(kSavings);
  EXPECT_EQ(vm->LoadedAccountPath(), kSavings);
  // The new path is written into the account data too, so that the data and the rows on screen
  // speak of the same account.
  EXPECT_EQ(vm->Accounts()[0].AccountPath, kSavings);
  // At Mar 12 (the first bank row), not at the range's start: 500 + 7.
  EXPECT_EQ(vm->CurrentStartingBalance(), D("507"));
  EXPECT_EQ(vm->Accounts()[0].StartingBalance, D("507"));
  // Compares addresses only; the earlier row is not read, since the reload replaced it.
  EXPECT_NE(vm->Rows().At(0), first);
  EXPECT_EQ(vm->MatchedCount(), 1);
  EXPECT_FALSE(vm->IsNewAccount());
}

TEST_F(RetargetingTheReview, PathsCompareOrdinallyForReloadingButNotForNewAccounts) {
  // The journal declares this account with capitals. It still does not count as new, because that
  // comparison ignores case.
  auto vm = Make({Data(QStringLiteral("assets:bank:checking"))});
  ASSERT_FALSE(vm->JournalAccounts().empty());
  EXPECT_FALSE(vm->IsNewAccount());
  const ImportReviewRowViewModel* first = vm->Rows().At(0);

  // The same text again must not reload, or the choices made on the rows would be lost.
  vm->SetAccountPath(QStringLiteral("assets:bank:checking"));
  EXPECT_EQ(vm->Rows().At(0), first);
  vm->SetAccountPath(kChecking);  // differs only in case: reconciled afresh
  EXPECT_NE(vm->Rows().At(0), first);
  EXPECT_EQ(vm->LoadedAccountPath(), kChecking);
  EXPECT_FALSE(vm->IsNewAccount());

  vm->SetAccountPath(QStringLiteral("Assets:Brand New"));
  EXPECT_TRUE(vm->IsNewAccount());
  EXPECT_EQ(vm->NewCount(), 2);  // the journal has nothing on it
  const ImportReviewRowViewModel* shown = vm->Rows().rowCount() ? vm->Rows().At(0) : nullptr;
  // An empty path is neither new nor a target to reconcile against. The account loaded last and
  // its rows stay in place.
  vm->SetAccountPath(QString());
  EXPECT_FALSE(vm->IsNewAccount());
  EXPECT_EQ(vm->LoadedAccountPath(), "Assets:Brand New");
  EXPECT_EQ(vm->Rows().rowCount() ? vm->Rows().At(0) : nullptr, shown);
}

TEST_F(RetargetingTheReview, AFreshReconciliationBalancesFromTheEarliestShownBankRow) {
  // The bank row of Mar 8 pairs with the journal's record of Mar 10, inside the range, so it is
  // shown; the balance is then taken before Mar 8, without the record of Mar 9.
  std::vector<Record> records{Journal(Day(2024, 3, 1), "100.00"), Journal(Day(2024, 3, 9), "1.00"),
                              Journal(Day(2024, 3, 10), "-30.00")};
  const AccountReviewData data = AccountReviewData::Build(
      kChecking, {Bank(Day(2024, 3, 8), "-30.00")}, records, Day(2024, 3, 10), std::nullopt, 3);
  // The prepared data takes the balance at the start of the range, Mar 10, so it includes 100.00
  // and the 1.00 of Mar 9.
  ASSERT_EQ(data.StartingBalance, D("101"));
  auto vm = Make({data});
  ASSERT_EQ(vm->MatchedCount(), 1);
  EXPECT_EQ(vm->CurrentStartingBalance(), D("100"));
  // From the review's own start of 100, the matched -30.00 leads to 70.
  EXPECT_EQ(vm->Rows().At(0)->OurBalance(), D("70"));
}

// ---- names ----

TEST_F(ImportReviewViewModelTest, NoPathIsNewUntilTheJournalsAccountsAreRead) {
  // Without an account list (never read, or reading failed) nothing counts as new.
  ImportReviewViewModel vm(TwoAccounts(), ImportReviewServices{nullptr, nullptr, bus_, nullptr,
                                                               nullptr, nullptr, nullptr});
  // The path is still accepted and loaded; there is just no list that could call it new.
  vm.SetAccountPath(QStringLiteral("Assets:Nowhere"));
  EXPECT_FALSE(vm.IsNewAccount());
  EXPECT_EQ(vm.LoadedAccountPath(), "Assets:Nowhere");
  EXPECT_TRUE(vm.AvailableAccountNames().isEmpty());
  EXPECT_TRUE(vm.AvailableCategoryNames().isEmpty());
}

TEST_F(ImportReviewViewModelTest, OffersAccountAndCategoryNamesSorted) {
  auto vm = Make(TwoAccounts());
  // Only asset and liability accounts are offered here, as sources of a statement. Income:Salary
  // appears in neither list.
  EXPECT_EQ(vm->AvailableAccountNames(),
            QStringList({"Assets:Bank:Checking", "Assets:Savings", "Liabilities:Card"}));
  // The Expenses root is cut off and the doubled Food is offered once.
  EXPECT_EQ(vm->AvailableCategoryNames(), QStringList({"Dining:Out", "Food"}));
}

TEST_F(ImportReviewViewModelTest, EnsureCategoryPrefixNamesACategoryAccount) {
  // A known root is recognised in any case and written in its usual form. "ready to assign" goes
  // under Income, also with its usual capitals. Blank text is not trimmed, and a missing category
  // gives the bare root.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {QStringLiteral("Groceries"), "Expenses:Groceries"},
      {QStringLiteral("expenses:Groceries"), "Expenses:Groceries"},
      {QStringLiteral("Income:Salary"), "Income:Salary"},
      {QStringLiteral("ready to assign"), "Income:Ready to Assign"},
      {QStringLiteral("  "), "Expenses:  "},
      {std::nullopt, "Expenses:"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ImportReviewViewModel::EnsureCategoryPrefix(text), expected);
  }
}

// ---- lifetime and background work ----

TEST_F(ImportReviewViewModelTest, TheRulesSubscriptionEndsWithTheReview) {
  auto vm = Make(TwoAccounts());
  // The review holds exactly one subscription on this bus.
  EXPECT_EQ(bus_->Live(), 1);
  vm.reset();
  EXPECT_EQ(bus_->Live(), 0);
  // Publishing after the end must find no handler, as one left behind would run on a destroyed
  // review.
  WaitFor(bus_->PublishCore(RulesChangedEvent{}));
}

TEST_F(ImportReviewViewModelTest, LargeAccountsAreWorkedOutOffTheUiThreadLatestRequestWins) {
  auto vm = Make(TwoAccounts());
  // With a threshold of 0 every account counts as large, so small test data takes the background
  // path too.
  vm->SetBackgroundThreshold(0);
  // Three reloads while the first may still run (a pool thread may also be done before the
  // review looks).
  vm->IncreaseFuzzyDays();
  vm->DecreaseFuzzyDays();
  vm->DecreaseFuzzyDays();
  // The tolerance went 3, 4, 3, 2, and the result of the last request must be the one shown,
  // whichever ends first.
  ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
  // The journal's record lies a day before its bank row: a match at 2 days.
  EXPECT_EQ(vm->FuzzyMatchDays(), 2);
  EXPECT_EQ(vm->Rows().rowCount(), 2);
  EXPECT_EQ(vm->MatchedCount(), 1);
  EXPECT_EQ(vm->Groups().rowCount(), 2);

  ImportReviewRowViewModel* added = RowOf(*vm, T::BankOnly);
  // Read before the toggles, while the bank's -7.00 still counts.
  const Decimal balance = added->OurBalance();
  vm->SetResolve(added);
  vm->SetResolve(added);
  vm->SetResolve(added);
  ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
  // Three toggles leave the row on Ours. Without its -7.00 the journal's balance is 7 higher, so
  // the last recalculation is the one that counts.
  EXPECT_EQ(added->OurBalance(), balance + D("7"));

  // Leaving while a reconciliation runs: the next account shows, the old result does not.
  vm->IncreaseFuzzyDays();
  WaitFor(vm->NextOrApplyAsync());
  ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
  EXPECT_EQ(vm->AccountPath(), kSavings);
  // Checking would show two rows, so a single one proves that the late result did not land on the
  // savings account.
  ASSERT_EQ(vm->Rows().rowCount(), 1);
  EXPECT_EQ(vm->Rows().At(0)->Classification(), T::BankOnly);

  // Destroyed while its work runs: nothing resumes on it.
  vm->IncreaseFuzzyDays();
  vm.reset();
  // The pool's work ends before the test puts the locale back.
  QThreadPool::globalInstance()->waitForDone();
  // Runs whatever was still queued, so anything that tried to resume on the destroyed review would
  // do so inside this test.
  DrainEvents();
}

}  // namespace import_review_view_model_test
}  // namespace quintavel
