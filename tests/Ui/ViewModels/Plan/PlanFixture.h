/*
 * Gives the plan tests a complete budget stack over journal files in a temporary folder. Calls
 * from the view model go through InjectingBudgetRepo, which can count, delay or fail them, to the
 * real repositories and on to the files. Change events come back over the shared bus, where the
 * fixture collects their commit messages. The clock and the price service are fakes, so neither
 * the date nor a network affects a result. A test calls Load first, acts on the plan, and calls
 * Settle before it checks the outcome.
 */
#pragma once

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>
#include <QThread>
#include <memory>
#include <optional>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Support/FakeClock.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"

namespace quintavel::testing {

// The real budget repository, with a failure that a test can inject into the next write and a
// month whose state a test can hold back until it lets it go.
class InjectingBudgetRepo final : public IBudgetRepo {
 public:
  explicit InjectingBudgetRepo(std::shared_ptr<BudgetRepo> inner) : inner_(std::move(inner)) {}

  // The text becomes the message of the error. It is used up by the next allocation or move;
  // deleting a category ignores it.
  std::optional<QString> FailNextWrite;
  // State requests for this month wait until Release is completed, while other months pass
  // straight through. That lets a test have a later request overtake an earlier one.
  std::optional<YearMonth> HeldMonth;
  TaskCompletionSource<bool> Release;
  // A month is noted before any waiting, so a request that is being held back is already in the
  // list. Requests for the uncategorized state are not noted.
  QList<YearMonth> StatesAsked;
  // The thread of the latest state request, null before the first one. It is only observed, not
  // owned.
  QThread* StateThread = nullptr;
  // Counts allocations and moves as they arrive, including those that wait or fail afterwards.
  // Category deletions are not counted.
  int Writes = 0;
  // When set, writes wait for it.
  std::optional<TaskCompletionSource<bool>> WriteGate;

  QString ReportingCurrency() const override { return inner_->ReportingCurrency(); }
  QCoro::Task<Result<BudgetState>> GetStateAsync(YearMonth month, AsOfMode mode,
                                                 CancellationToken cancel) override {
    StatesAsked.append(month);
    // Must stay ahead of the first co_await: a QCoro task starts running at once, so up to there
    // the code is still on the caller's thread, while after a wait it may not be.
    StateThread = QThread::currentThread();
    if (HeldMonth && *HeldMonth == month) co_await Release.Task();
    co_return co_await inner_->GetStateAsync(month, mode, cancel);
  }
  QCoro::Task<Result<CategoryState>> GetUncategorizedStateAsync(YearMonth month, AsOfMode mode,
                                                                CancellationToken cancel) override {
    return inner_->GetUncategorizedStateAsync(month, mode, cancel);
  }
  QCoro::Task<Result<Unit>> SetAllocationAsync(YearMonth month, AccountPath category, Money amount,
                                               CancellationToken cancel) override {
    ++Writes;
    // The wait comes before the look at FailNextWrite, so a test can park a write, decide that it
    // shall fail and then open the gate.
    if (WriteGate) co_await WriteGate->Task();
    // The exchange reads the failure and clears it in one step, which makes it hit once: the write
    // after it reaches the real repository. A failed write never gets there, so the journal stays
    // as it was.
    if (auto failure = std::exchange(FailNextWrite, std::nullopt)) {
      co_return Error(ErrorCode::BudgetRepo::SetAllocation, *failure);
    }
    co_return co_await inner_->SetAllocationAsync(month, category, amount, cancel);
  }
  QCoro::Task<Result<Unit>> MoveMoneyAsync(YearMonth month, AccountPath source, Money source_amount,
                                           AccountPath target, Money target_amount,
                                           CancellationToken cancel) override {
    // A move is counted and can be made to fail like an allocation, but it does not wait for
    // WriteGate.
    ++Writes;
    if (auto failure = std::exchange(FailNextWrite, std::nullopt)) {
      co_return Error(ErrorCode::BudgetRepo::SetAllocation, *failure);
    }
    co_return co_await inner_->MoveMoneyAsync(month, source, source_amount, target, target_amount,
                                              cancel);
  }
  QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString name, CancellationToken cancel) override {
    return inner_->DeleteCategoryAsync(std::move(name), cancel);
  }
  QCoro::Task<std::optional<Decimal>> GetRateTodayAsync(QString from, QString to,
                                                        CancellationToken cancel) override {
    return inner_->GetRateTodayAsync(std::move(from), std::move(to), cancel);
  }

 private:
  std::shared_ptr<BudgetRepo> inner_;
};

// Fetches nothing; answers what the test set.
class FakePriceFetchService final : public IPriceFetchService {
 public:
  PriceFetchResult Answer;
  int Calls = 0;
  QCoro::Task<PriceFetchResult> FetchMissingAsync(CancellationToken) override {
    ++Calls;
    co_return Answer;
  }
};

// A household's March 2025: $1000 of salary, $50 assigned to groceries (spent 20), $10 to
// dining (spent 5), nothing to fuel; in April $12 that no category holds.
inline constexpr char kAccounts[] =
    "account Assets:Bank\n"
    "account Income:Salary\n"
    "account Income:Ready to Assign\n"
    "account Expenses:Food:Groceries\n"
    "account Expenses:Food:Dining\n"
    "account Expenses:Auto:Fuel\n"
    "account Budget:Food:Groceries\n"
    "account Budget:Food:Dining\n"
    "account Budget:Auto:Fuel\n";

// A posting without an amount takes whatever balances the entry, so the salary puts $1000 into the
// bank. The bracketed accounts are virtual postings that must balance among themselves: $50 and
// $10 are assigned, $60 in total, and no real money moves. After spending, groceries keep 50 - 20
// = $30 and dining 10 - 5 = $5. The include is relative, so accounts.journal has to lie beside
// this file.
inline constexpr char kMain[] =
    "include accounts.journal\n"
    "\n"
    "2025-03-01 Employer\n"
    "    Assets:Bank    $1000.00\n"
    "    Income:Salary\n"
    "\n"
    "2025-03-01 * Budget allocation\n"
    "    [Budget:Food:Groceries]    $50.00\n"
    "    [Income:Ready to Assign]\n"
    "\n"
    "2025-03-01 * Budget allocation\n"
    "    [Budget:Food:Dining]    $10.00\n"
    "    [Income:Ready to Assign]\n"
    "\n"
    "2025-03-05 Grocer\n"
    "    Expenses:Food:Groceries    $20.00\n"
    "    Assets:Bank\n"
    "\n"
    "2025-03-06 Diner\n"
    "    Expenses:Food:Dining    $5.00\n"
    "    Assets:Bank\n"
    "\n"
    "2025-04-10 Mystery\n"
    "    Expenses:Uncategorized    $12.00\n"
    "    Assets:Bank\n";

inline const YearMonth kMarch{2025, 3};
inline const YearMonth kApril{2025, 4};

class PlanTest : public TempDirTest {
 protected:
  PlanTest() {
    // The default locale and the converter's formatter are shared by the whole process, so they
    // are set for each test and put away in the destructor.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CurrencyFormatConverter::SetFormatter(formatter_);
    bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_.append(changed.CommitMessage); });
  }
  ~PlanTest() override {
    // The view model goes first, while the formatter and the repositories it was given still
    // exist. Clearing the formatter afterwards keeps the converter from holding on to this test's
    // one.
    plan_.reset();
    CurrencyFormatConverter::SetFormatter(nullptr);
    QLocale::setDefault(QLocale::c());
  }

  // Writes the journal, loads it and the plan's March.
  void Load(const QByteArray& main = kMain, const QByteArray& accounts = kAccounts) {
    WriteFile("accounts.journal", accounts);
    WriteFile("main.journal", main);
    // A fatal assertion needs a function that returns void and leaves just that function: if the
    // load fails, the calling test still goes on.
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    plan_->SetCurrentMonth(kMarch);
    WaitFor(plan_->LoadAsync());
    // Drops messages that arrived during loading, so a test finds just the commits of its own
    // actions.
    commits_.clear();
  }

  // Lets every started write and reload end.
  void Settle() {
    // Both flags have to be down at the same moment, because a finished write can be followed by a
    // reload. Events still queued at that point are then delivered.
    ASSERT_TRUE(WaitUntil([this] { return !plan_->IsSaving() && !plan_->IsLoading(); }));
    DrainEvents();
  }

  // Reads the file from disk, so it shows what was really written and not what a repository holds
  // in memory.
  QString Main() const { return QString::fromUtf8(ReadFile("main.journal")); }
  QString AccountsFile() const { return QString::fromUtf8(ReadFile("accounts.journal")); }

  // A missing row is reported as a test failure and still returns null, so a caller that
  // dereferences the result would crash after the report.
  CategoryRowViewModel* Row(const QString& full_name) const {
    for (CategoryRowViewModel* row : plan_->AllCategoryRows()) {
      if (row->FullName() == full_name) return row;
    }
    ADD_FAILURE() << "no row " << full_name.toStdString();
    return nullptr;
  }
  // Unlike Row, this returns null without a failure, which lets a test check that a group is
  // absent.
  CategoryGroupViewModel* Group(const QString& name) const {
    for (CategoryGroupViewModel* group : plan_->CategoryGroups().Typed()) {
      if (group->Name() == name) return group;
    }
    return nullptr;
  }
  // The flat list as names: groups plain, categories indented, the uncategorized row "*".
  QStringList FlatNames() const {
    // A group Food with the category Dining gives "Food" and "  Dining". An object that is neither
    // a group nor a category row counts as the uncategorized one.
    QStringList names;
    for (QObject* item : plan_->FlatRows().Items()) {
      if (auto* group = qobject_cast<CategoryGroupViewModel*>(item)) {
        names.append(group->Name());
      } else if (auto* row = qobject_cast<CategoryRowViewModel*>(item)) {
        names.append(QStringLiteral("  ") + row->Name());
      } else {
        names.append(QStringLiteral("*"));
      }
    }
    return names;
  }

  // The amount is parsed from text, so "0.10" is exact and no binary rounding gets into a
  // comparison.
  static Money Usd(const char* amount) {
    return Money(Decimal::Parse(QString::fromLatin1(amount)), "USD");
  }

  // Members are built in the order of their declaration and each takes the ones above it, so the
  // order must not change. Sharing one bus, one file system and one journal is what lets a write
  // by one repository be seen by the others.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<CurrencyFormatter> formatter_ =
      std::make_shared<CurrencyFormatter>(CurrencyConfig{"$", SymbolPosition::Before});
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(formatter_);
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  std::shared_ptr<AccountRepo> accounts_ =
      std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_);
  std::shared_ptr<PriceRepo> prices_ =
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_));
  // 20 March 2025 falls inside kMarch, which makes March the current month and April a future one.
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2025, 3, 20), 9, 0, 0, 0, std::chrono::minutes(0)));
  // The view model gets this same wrapper, so whatever a test sets on budget_ affects the plan's
  // own calls.
  std::shared_ptr<InjectingBudgetRepo> budget_ =
      std::make_shared<InjectingBudgetRepo>(std::make_shared<BudgetRepo>(
          journal_, accounts_, records_, files_, serializer_, bus_, formatter_, prices_, clock_));
  std::shared_ptr<FakePriceFetchService> fetcher_ = std::make_shared<FakePriceFetchService>();
  std::unique_ptr<PlanViewModel> plan_ =
      std::make_unique<PlanViewModel>(budget_, accounts_, bus_, fetcher_);
  QStringList commits_;
};

}  // namespace quintavel::testing
