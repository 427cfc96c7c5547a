// The YNAB import wizard over a real journal folder: the import service reads a YNAB export
// archive or a YNAB 4 folder of our own, diffs it with the journal and walks the three steps;
// hledger checks and balances every journal written.
#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <memory>

#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Domain/ImportReview/ReviewFixtures.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Import/Ynab/YnabImporter.h"
#include "Infrastructure/Import/Ynab/YnabTestSupport.h"
#include "Infrastructure/Import/Ynab4/Ynab4Importer.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {
namespace ynab_import_wizard_view_model_test {

using review_fixtures::ScopedLocale;

// Eleven columns, which Line must fill in this same order; a column added here needs its field
// there too.
const QByteArray kRegisterHeader =
    "\"Account\",\"Flag\",\"Date\",\"Payee\",\"Category Group/Category\",\"Category Group\","
    "\"Category\",\"Memo\",\"Outflow\",\"Inflow\",\"Cleared\"\r\n";
// Seven columns, matched by PlanLine.
const QByteArray kPlanHeader =
    "\"Month\",\"Category Group/Category\",\"Category Group\",\"Category\",\"Assigned\","
    "\"Activity\",\"Available\"\r\n";

// One register line: account, date, payee, group, category, outflow, inflow.
QByteArray Line(const char* account, const char* date, const char* payee, const char* group,
                const char* category, const char* outflow, const char* inflow) {
  // The joined column repeats the two that follow it: Food and Groceries give "Food: Groceries".
  // An empty group leaves it empty. Arguments go in between quotes without escaping, so they must
  // not contain a quote themselves.
  const QByteArray both = *group ? QByteArray(group) + ": " + category : QByteArray();
  return QByteArray("\"") + account + "\",\"\",\"" + date + "\",\"" + payee + "\",\"" + both +
         "\",\"" + group + "\",\"" + category + "\",\"\",\"" + outflow + "\",\"" + inflow +
         "\",\"Cleared\"\r\n";
}

// The category is fixed to Food: Groceries and only the assigned amount varies, so two exports for
// the same month differ in exactly one allocation.
QByteArray PlanLine(const char* month, const char* assigned) {
  return QByteArray("\"") + month + "\",\"Food: Groceries\",\"Food\",\"Groceries\",\"" + assigned +
         "\",\"$0.00\",\"$0.00\"\r\n";
}

// The exit code starts at -1, so a run that never got as far as hledger also fails a comparison
// with 0.
struct PeerOutput {
  int exit_code = -1;
  QString text;
};

// Runs hledger from the search path and waits for it to end. The function returns a value, so it
// cannot use ASSERT; it records a failure and returns the output with its exit code still at -1.
PeerOutput Hledger(const QStringList& arguments) {
  PeerOutput output;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("hledger"));
  if (program.isEmpty()) {
    ADD_FAILURE() << "hledger is not installed";
    return output;
  }
  QProcess process;
  // Error output is merged into the text, so a failed check prints hledger's own complaint in the
  // test log.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // There is no time limit; false here means that the process failed to start or broke off. It is
  // killed and waited for so that no child is left running when the QProcess is destroyed.
  if (!process.waitForFinished(-1)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "hledger did not finish";
    return output;
  }
  output.exit_code = process.exitCode();
  output.text = QString::fromUtf8(process.readAllStandardOutput());
  return output;
}

// hledger accepts the journal and gives `account` the flat balance `expected`.
void ExpectBalance(const QString& journal, const QString& account, const QString& expected) {
  const PeerOutput check = Hledger({QStringLiteral("-f"), journal, QStringLiteral("check")});
  EXPECT_EQ(check.exit_code, 0) << check.text.toStdString();
  // The pattern is escaped and anchored at both ends, so Assets:Checking does not also pick up a
  // subaccount. With a flat list and no total, a single line is left to compare.
  const PeerOutput balance =
      Hledger({QStringLiteral("-f"), journal, QStringLiteral("bal"), QStringLiteral("--flat"),
               QStringLiteral("--no-total"),
               QStringLiteral("^") + QRegularExpression::escape(account) + u'$'});
  EXPECT_EQ(balance.exit_code, 0) << balance.text.toStdString();
  // hledger pads its columns, and simplified() reduces each run of blanks to one space, giving for
  // example "$987.50 Assets:Checking". An account without a balance prints no such line and fails
  // here.
  EXPECT_EQ(balance.text.simplified(), expected + u' ' + account) << balance.text.toStdString();
}

// Holds the screen and the helpers that walk the wizard. The helpers build on each other:
// OpenWizard, then ToYnabReview, then ToFullReview, then Apply. Each expects the wizard to stand
// on the step where the one before left it, and ImportAll chains them all.
class YnabImportWizardTest : public ::testing::Test {
 protected:
  // Both file importers are supplied here, so the same fixture serves the export archive and the
  // YNAB 4 folder.
  YnabImportWizardTest() {
    screen_.service->SetYnabServices(ImportService::YnabServices{
        .CsvImporter = std::make_shared<YnabImporter>(screen_.files, screen_.formatter),
        .Ynab4Importer = std::make_shared<Ynab4Importer>(screen_.files, screen_.formatter),
        .Diff = std::make_shared<YnabDiffService>(screen_.serializer),
        .Records = screen_.records,
        .Accounts = screen_.accounts,
        .Rules = screen_.rules,
        .Config = screen_.config,
        .Files = screen_.files});
  }

  QString Journal() const { return screen_.Path(QStringLiteral("main.journal")); }

  // An export archive with the register lines and the plan lines.
  QString Export(const QByteArray& lines, const QByteArray& plan = {}) {
    std::vector<std::pair<QString, QByteArray>> entries{
        {QStringLiteral("Budget - Register.csv"), kRegisterHeader + lines}};
    // Without plan lines the archive holds the register alone, so such an export brings records
    // but no allocations.
    if (!plan.isEmpty())
      entries.emplace_back(QStringLiteral("Budget - Plan.csv"), kPlanHeader + plan);
    return screen_.Statement(QStringLiteral("export.zip"), MakeZip(entries));
  }

  // Runs the menu's export import over `archive` and waits for the mapping step's rows.
  YnabImportWizardViewModel* OpenWizard(const QString& archive) {
    // The file dialog answers with this path, so it has to be set before the command that asks for
    // it.
    screen_.dialogs->next_file = archive;
    WaitFor(screen_.service->IncrementalImportFromYnabAsync());
    YnabImportWizardViewModel* wizard = screen_.service->YnabWizard();
    // The service reports a refused import through its error text and leaves no wizard, so that
    // text is what the failure prints. Callers must check for null before going on.
    if (wizard == nullptr) {
      ADD_FAILURE() << screen_.service->ErrorMessageText().toStdString();
      return nullptr;
    }
    EXPECT_EQ(screen_.navigator->CurrentView(), wizard);
    EXPECT_EQ(screen_.navigator->Title(), "Import Review");
    // The wizard is already the current view before its mapping rows are there, so reading the
    // rows without this wait could find none.
    EXPECT_TRUE(WaitUntil([wizard] { return wizard->IsMappingStepReady(); }));
    return wizard;
  }
  // Mapping step -> YNAB review.
  static void ToYnabReview(YnabImportWizardViewModel& wizard) {
    WaitFor(wizard.MappingStep()->NextCommand()->ExecuteAsync());
    // The command may finish before the step has changed, so the step itself is waited for.
    EXPECT_TRUE(WaitUntil([&wizard] { return wizard.CurrentStep() == wizard.YnabReview(); }));
  }
  // YNAB review -> a new full review, its rows worked out.
  static ImportReviewViewModel* ToFullReview(YnabImportWizardViewModel& wizard) {
    // The earlier review is remembered because the wizard may still hold it after a Back. Waiting
    // only for a non-null review would then hand back the old one; the first time round this is
    // null and any review will do.
    ImportReviewViewModel* before = wizard.FullReview();
    wizard.YnabReview()->NextCommand()->Execute();
    if (!WaitUntil([&] { return wizard.FullReview() != before && wizard.FullReview(); })) {
      return nullptr;
    }
    ImportReviewViewModel* review = wizard.FullReview();
    EXPECT_EQ(wizard.CurrentStep(), review);
    // The rows are worked out after the review is shown; tests that count or classify them need
    // this wait.
    WaitUntil([review] { return !review->IsBusy(); });
    return review;
  }
  // Walks every account of the review and applies it.
  void Apply(ImportReviewViewModel& review) {
    // Each account page takes one press, and the press on the last page applies: with two accounts
    // the first press moves on and the second writes. The review must be idle before each press.
    for (std::size_t i = 0; i < review.Accounts().size(); ++i) {
      WaitUntil([&review] { return !review.IsBusy(); });
      WaitFor(review.NextOrApplyAsync());
    }
    // A review without pages skips the loop, yet it still needs one press to write what was
    // accepted on the earlier steps.
    if (review.Accounts().empty()) WaitFor(review.NextOrApplyAsync());
  }
  // One whole import of `archive` with the defaults everywhere.
  void ImportAll(const QString& archive) {
    // Used by later tests to put a first import into the journal, so that their second export has
    // something to be compared with.
    YnabImportWizardViewModel* wizard = OpenWizard(archive);
    ASSERT_NE(wizard, nullptr);
    ToYnabReview(*wizard);
    ImportReviewViewModel* review = ToFullReview(*wizard);
    ASSERT_NE(review, nullptr);
    Apply(*review);
    EXPECT_EQ(review->ErrorMessage(), "");
  }

  // Declared before the screen, so the locale is in force while the screen is built and is
  // restored only after the screen is gone.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

// One inflow of $1,000.00 and one outflow of $12.50, which leave Checking at $987.50.
const QByteArray kFirstExport =
    Line("Checking", "01/13/2026", "Employer", "Inflow", "Ready to Assign", "$0.00", "$1,000.00") +
    Line("Checking", "01/15/2026", "Grocer", "Food", "Groceries", "$12.50", "$0.00");
const QByteArray kFirstPlan = PlanLine("Jan 2026", "$300.00");

TEST_F(YnabImportWizardTest, AnExportGoesThroughTheThreeStepsIntoTheJournal) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  YnabImportWizardViewModel* wizard = OpenWizard(Export(kFirstExport, kFirstPlan));
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->CurrentStep(), wizard->MappingStep());
  ASSERT_EQ(wizard->MappingStep()->Accounts().rowCount(), 1);
  // The proposed target is the account that the journal declares, so the test can go on without
  // choosing one.
  EXPECT_EQ(wizard->MappingStep()->Accounts().At(0)->TargetAccount(), "Assets:Checking");

  ToYnabReview(*wizard);
  YnabImportReviewViewModel& ynab = *wizard->YnabReview();
  EXPECT_EQ(ynab.NewTransactionCount(), 2);
  EXPECT_EQ(ynab.NewBudgetAllocationCount(), 1);
  EXPECT_EQ(ynab.SkippedCount(), 0);
  // Only a lower bound is checked, which keeps the test independent of how many categories the
  // import derives from the two records and the plan.
  EXPECT_GT(ynab.NewCategoryCount(), 0);
  EXPECT_TRUE(ynab.HasChanges());

  ImportReviewViewModel* review = ToFullReview(*wizard);
  ASSERT_NE(review, nullptr);
  // Both register lines belong to Checking, so they share one page.
  ASSERT_EQ(review->Accounts().size(), 1u);
  EXPECT_EQ(review->Accounts()[0].AccountPath, "Assets:Checking");
  // The rows are an optional that holds a pointer, hence the check here and the double dereference
  // after it.
  ASSERT_TRUE(review->Accounts()[0].PreReconciledRows);
  EXPECT_EQ((*review->Accounts()[0].PreReconciledRows)->size(), 2u);
  ASSERT_EQ(review->RawDataTabs().size(), 1u);
  EXPECT_EQ(review->RawDataTabs()[0].Name, "Summary");
  EXPECT_TRUE(review->RawDataTabs()[0].Content.startsWith(
      "YNAB Import Summary\n  New records:           2\n  New budget allocations: 1\n"));

  Apply(*review);
  EXPECT_EQ(review->ErrorMessage(), "");
  EXPECT_TRUE(screen_.changes.contains("Import from YNAB"));
  EXPECT_EQ(screen_.records_shown, 1);
  // 1000.00 - 12.50 = 987.50. The figure comes from hledger and not from the application's own
  // sums, so it tests the text that was written.
  ExpectBalance(Journal(), QStringLiteral("Assets:Checking"), QStringLiteral("$987.50"));
  ExpectBalance(Journal(), QStringLiteral("Budget:Food:Groceries"), QStringLiteral("$300.00"));
  // The base's declarations landed with the records.
  const QString text = QString::fromUtf8(screen_.Read(QStringLiteral("main.journal")));
  EXPECT_TRUE(text.contains("account Budget:Food:Groceries")) << text.toStdString();
}

TEST_F(YnabImportWizardTest, ASecondImportShowsOnlyWhatChangedAndUseYnabWritesThatAllocation) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  // This import is the common starting point; the journal and YNAB drift apart from it below.
  ImportAll(Export(kFirstExport, kFirstPlan));
  // The journal gains a record of its own; YNAB moves the grocer to another category, adds a
  // record and assigns more to groceries.
  QByteArray journal = screen_.Read(QStringLiteral("main.journal"));
  journal += "\n2026-01-20 Cash\n    Assets:Checking    $-5.00\n    Expenses:Misc    $5.00\n";
  screen_.Write(QStringLiteral("main.journal"), journal);
  // The record was written straight to the file, so the journal in memory must be reloaded before
  // the diff can see it.
  ASSERT_TRUE(WaitFor(screen_.journal->ReloadAsync()).IsOk());
  // Against the first export, the employer line is unchanged, the grocer has moved from Groceries
  // to Dining, and the bakery is new.
  const QByteArray second =
      Line("Checking", "01/13/2026", "Employer", "Inflow", "Ready to Assign", "$0.00",
           "$1,000.00") +
      Line("Checking", "01/15/2026", "Grocer", "Food", "Dining", "$12.50", "$0.00") +
      Line("Checking", "01/19/2026", "Bakery", "Food", "Groceries", "$4.00", "$0.00");

  YnabImportWizardViewModel* wizard = OpenWizard(Export(second, PlanLine("Jan 2026", "$350.00")));
  ASSERT_NE(wizard, nullptr);
  ToYnabReview(*wizard);
  YnabImportReviewViewModel& ynab = *wizard->YnabReview();
  EXPECT_EQ(ynab.NewTransactionCount(), 1);  // the bakery; the journal's own record is no news
  // A changed amount for a month and category the journal already holds counts as a conflict, not
  // as a new allocation.
  EXPECT_EQ(ynab.NewBudgetAllocationCount(), 0);
  EXPECT_EQ(ynab.SkippedCount(), 1);  // the employer
  EXPECT_EQ(ynab.NewAccountCount(), 0);
  ASSERT_EQ(ynab.Modifications().rowCount(), 1);
  EXPECT_EQ(ynab.Modifications().At(0)->TypeLabel(), "Modified in YNAB");
  ASSERT_EQ(ynab.BudgetConflicts().rowCount(), 1);
  YnabBudgetConflictViewModel* conflict = ynab.BudgetConflicts().At(0);
  EXPECT_EQ(conflict->Month(), "Jan 2026");
  EXPECT_EQ(conflict->CategoryName(), "Food:Groceries");
  EXPECT_EQ(conflict->CurrentAmount().Amount, Decimal(300));
  EXPECT_EQ(conflict->YnabAmount().Amount, Decimal(350));
  // Accepts the $350.00. The choice has to be made before the next step, because the full review
  // is built from the choices standing at that moment.
  conflict->SetUseYnab(true);
  // YNAB's side of the grocer.
  ynab.Modifications().At(0)->SetUseLocal(false);

  ImportReviewViewModel* review = ToFullReview(*wizard);
  ASSERT_NE(review, nullptr);
  ASSERT_EQ(review->Accounts().size(), 1u);
  // This refers to rows owned by the review, so they are read before Apply changes anything.
  const std::vector<ReviewRow>& rows = **review->Accounts()[0].PreReconciledRows;
  ASSERT_EQ(rows.size(), 3u);  // employer matched, grocer in conflict, bakery new (by date)
  EXPECT_EQ(rows[0].Classification, RecordMergeType::Matched);
  EXPECT_EQ(rows[1].Classification, RecordMergeType::Conflict);
  EXPECT_EQ(rows[1].Tooltip, "Modified in YNAB");
  EXPECT_EQ(rows[2].Classification, RecordMergeType::BankOnly);
  EXPECT_EQ(rows[2].Tooltip, "New record from YNAB");

  Apply(*review);
  EXPECT_EQ(review->ErrorMessage(), "");
  // 1000 - 12.50 - 4 - 5; the allocation changed in place, not added beside the old one.
  ExpectBalance(Journal(), QStringLiteral("Assets:Checking"), QStringLiteral("$978.50"));
  // An allocation added beside the old one would give $650.00 here.
  ExpectBalance(Journal(), QStringLiteral("Budget:Food:Groceries"), QStringLiteral("$350.00"));
}

TEST_F(YnabImportWizardTest, BackKeepsTheChoicesAndEachNextBuildsAFreshReview) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  ImportAll(Export(kFirstExport, kFirstPlan));
  // The records are the same as before and only the allocation differs, $300.00 against $1.00, so
  // the conflict is the one thing to decide.
  YnabImportWizardViewModel* wizard =
      OpenWizard(Export(kFirstExport, PlanLine("Jan 2026", "$1.00")));
  ASSERT_NE(wizard, nullptr);
  // Sets the target by hand, to the account already in use, so the records still match the journal
  // when the diff is made.
  wizard->MappingStep()->Accounts().At(0)->SetTargetAccount(QStringLiteral("Assets:Checking"));
  ToYnabReview(*wizard);
  ASSERT_EQ(wizard->YnabReview()->BudgetConflicts().rowCount(), 1);
  wizard->YnabReview()->BudgetConflicts().At(0)->SetUseYnab(true);

  wizard->YnabReview()->BackCommand()->Execute();
  EXPECT_EQ(wizard->CurrentStep(), wizard->MappingStep());
  ToYnabReview(*wizard);
  // The conflict is read through the wizard again and not through a kept pointer, so the check
  // holds whether the step was kept or rebuilt.
  EXPECT_TRUE(wizard->YnabReview()->BudgetConflicts().At(0)->UseYnab());

  ImportReviewViewModel* first = ToFullReview(*wizard);
  ASSERT_NE(first, nullptr);
  // Every row is matched: no account pages at all.
  EXPECT_TRUE(first->Accounts().empty());
  first->GoBack();
  EXPECT_EQ(wizard->CurrentStep(), wizard->YnabReview());
  ImportReviewViewModel* second = ToFullReview(*wizard);
  ASSERT_NE(second, nullptr);
  // A new object shows that the second Next did not reuse the first review, which could carry
  // outdated choices.
  EXPECT_NE(second, first);

  // Applying a review without pages still writes the base: the accepted allocation.
  Apply(*second);
  EXPECT_EQ(second->ErrorMessage(), "");
  // $1.00 and not $300.00: the acceptance survived two trips back and was written although the
  // review had no page to show.
  ExpectBalance(Journal(), QStringLiteral("Budget:Food:Groceries"), QStringLiteral("$1.00"));
}

TEST_F(YnabImportWizardTest, AFailingWriteOfTheRecordsWritesNoBaseEither) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  ImportAll(Export(kFirstExport, kFirstPlan));
  // Savings is not in the journal yet, so this import would add an account and a record as well as
  // the changed allocation. That gives the failed write several things it must not leave behind.
  const QByteArray second =
      kFirstExport + Line("Savings", "01/19/2026", "Bakery", "Food", "Groceries", "$4.00", "$0.00");
  YnabImportWizardViewModel* wizard = OpenWizard(Export(second, PlanLine("Jan 2026", "$350.00")));
  ASSERT_NE(wizard, nullptr);
  ToYnabReview(*wizard);
  ASSERT_EQ(wizard->YnabReview()->NewAccountCount(), 1);  // Assets:Savings
  wizard->YnabReview()->BudgetConflicts().At(0)->SetUseYnab(true);
  ImportReviewViewModel* review = ToFullReview(*wizard);
  ASSERT_NE(review, nullptr);

  // Someone else rewrites the allocation under the review: the accepted conflict can no longer
  // be written where it was read, so nothing of the import may land.
  QByteArray changed = screen_.Read(QStringLiteral("main.journal"));
  // replace() changes every occurrence in the text, so each $300.00 in the file becomes $301.00.
  // The application is not told to reload, so the review still rests on the old text.
  changed.replace("$300.00", "$301.00");
  screen_.Write(QStringLiteral("main.journal"), changed);
  // The first import has already noted a change, so the list is compared with this copy and not
  // with an empty one.
  const QStringList changes_before = screen_.changes;
  Apply(*review);

  EXPECT_NE(review->ErrorMessage(), "");
  // The whole file is compared, so a leftover declaration of Savings or a stray bakery record
  // would show up too.
  EXPECT_EQ(screen_.Read(QStringLiteral("main.journal")), changed);
  EXPECT_EQ(screen_.changes, changes_before);
  EXPECT_EQ(wizard->CurrentStep(), review);  // kept, with its choices, for another try
}

TEST_F(YnabImportWizardTest, OnlyNewAccountsAreNoChanges) {
  // Every list is empty or null except the new accounts. A null list has to count as an empty one
  // in the checks below.
  YnabDiffResult diff(std::make_shared<const std::vector<Record>>(),
                      std::make_shared<const std::vector<Record>>(), nullptr, nullptr, nullptr,
                      std::make_shared<const QStringList>(QStringList{"Assets:Savings"}),
                      std::make_shared<const QStringList>());
  YnabDiffService service(
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>()));
  YnabImportReviewViewModel review(diff, service, nullptr);
  EXPECT_EQ(review.NewAccountCount(), 1);
  // An account alone gives the import nothing to write, so it is counted but does not make a
  // change.
  EXPECT_FALSE(review.HasChanges());
  EXPECT_FALSE(review.HasModifications());
  EXPECT_FALSE(review.HasBudgetConflicts());
  // Cancel takes two presses and stays armed.
  QSignalSpy confirmed(&review, &YnabImportReviewViewModel::CancelConfirmed);
  // The spy must exist before this call, since it only counts signals sent after it was made. The
  // first press arms and sends nothing; the second sends the signal once.
  review.Cancel();
  EXPECT_TRUE(review.IsCancelArmed());
  EXPECT_EQ(confirmed.count(), 0);
  review.Cancel();
  EXPECT_EQ(confirmed.count(), 1);
  EXPECT_TRUE(review.IsCancelArmed());
}

TEST_F(YnabImportWizardTest, DiscoveredAccountsAndTheirMapping) {
  // Builds a balanced record of 1 and -1 dollars between the given account and Expenses:X, so the
  // spelling of that account is all that varies.
  const auto record = [](const char* account) {
    Record r;
    r.Date = QDate(2026, 1, 1);
    r.Payee = QStringLiteral("x");
    return r.WithPostings({Posting{.Account = AccountPath(QString::fromLatin1(account), false),
                                   .Amount = Money(Decimal(1), QStringLiteral("$"))},
                           Posting{.Account = AccountPath(QStringLiteral("Expenses:X"), false),
                                   .Amount = Money(Decimal(-1), QStringLiteral("$"))}});
  };
  // The new records spell the account with a small c and the matched pair with a capital one, so
  // the result shows which spelling wins.
  YnabDiffResult diff(
      std::make_shared<const std::vector<Record>>(
          std::vector<Record>{record("Assets:checking"), record("Assets:Card")}),
      nullptr, nullptr, nullptr,
      std::make_shared<const std::vector<YnabMatchedPair>>(
          std::vector<YnabMatchedPair>{{record("Assets:Checking"), record("Assets:Checking")}}),
      nullptr, nullptr);
  const std::vector<DiscoveredAccount> found = YnabImportWizardViewModel::DiscoverAccounts(diff);
  // Two spellings fold into one entry and Expenses:X is left out. Card comes before Checking
  // although it is met later, so the result is sorted; the capital spelling shows that the matched
  // pair is read before the new records.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Key, "Assets:Card");
  EXPECT_EQ(found[1].Key, "Assets:Checking");  // the first spelling met

  const QHash<QString, QString> mapping{{"Assets:Checking", "Assets:Bank"}};
  // No account stays no account. The lookup is exact, unlike the discovery above: Assets:checking
  // has no entry of its own and comes back unchanged.
  EXPECT_EQ(YnabImportWizardViewModel::ApplyMapping(std::nullopt, mapping), std::nullopt);
  EXPECT_EQ(YnabImportWizardViewModel::ApplyMapping(QStringLiteral("Assets:Checking"), mapping),
            "Assets:Bank");
  EXPECT_EQ(YnabImportWizardViewModel::ApplyMapping(QStringLiteral("Assets:checking"), mapping),
            "Assets:checking");
}

TEST_F(YnabImportWizardTest, TheSummaryTab) {
  const auto record = [](const char* payee, std::optional<QString> memo) {
    Record r;
    r.Date = QDate(2026, 1, 5);
    r.Payee = QString::fromLatin1(payee);
    r.Status = ClearedStatus::Cleared;
    if (memo) r.SetMemo(*memo);
    // The second posting has no amount, so the summary must print the account name alone.
    return r.WithPostings(
        {Posting{.Account = AccountPath(QStringLiteral("Assets:Checking"), false),
                 .Amount = Money(Decimal(-12), QStringLiteral("$"))},
         Posting{.Account = AccountPath(QStringLiteral("Expenses:Food"), false)}});
  };
  // No memo, a memo that repeats the payee, and one of its own.
  YnabDiffResult diff(
      std::make_shared<const std::vector<Record>>(std::vector<Record>{
          record("Grocer", std::nullopt), record("Cafe", QStringLiteral("Cafe"))}),
      nullptr,
      std::make_shared<const std::vector<YnabModification>>(std::vector<YnabModification>{
          {record("Shop", std::nullopt), record("Shop", QStringLiteral("gift")),
           std::make_shared<const std::vector<FieldDiff>>(
               std::vector<FieldDiff>{{QStringLiteral("Memo"), QString(), QStringLiteral("gift")},
                                      {QStringLiteral("Status"), QString(), QString()}})}}),
      nullptr,
      std::make_shared<const std::vector<YnabMatchedPair>>(
          std::vector<YnabMatchedPair>{{record("A", std::nullopt), record("A", std::nullopt)}}),
      nullptr, nullptr);
  // The cafe's memo equals its payee and is not printed, while "gift" appears as a comment line.
  // Null lists count as 0 and get no section, and the matched pair is counted but not listed. The
  // text ends without a line break.
  EXPECT_EQ(YnabImportWizardViewModel::BuildSummary(diff, nullptr),
            "YNAB Import Summary\n"
            "  New records:           2\n"
            "  New budget allocations: 0\n"
            "  Modifications:          1\n"
            "  Budget conflicts:       0\n"
            "  Matched:                1\n"
            "  New accounts:           0\n"
            "  New categories:         0\n"
            "\n"
            "--- New Records ---\n"
            "2026-01-05 Cleared \"Grocer\"\n"
            "  Assets:Checking  $-12.00\n"
            "  Expenses:Food\n"
            "\n"
            "2026-01-05 Cleared \"Cafe\"\n"
            "  Assets:Checking  $-12.00\n"
            "  Expenses:Food\n"
            "\n"
            "--- Modifications ---\n"
            "Existing:\n"
            "  2026-01-05 Cleared \"Shop\"\n"
            "    Assets:Checking  $-12.00\n"
            "    Expenses:Food\n"
            "YNAB:\n"
            "  2026-01-05 Cleared \"Shop\"\n"
            "    ; gift\n"
            "    Assets:Checking  $-12.00\n"
            "    Expenses:Food\n"
            "Changed fields: Memo, Status");
}

// A YNAB 4 budget with a split that moves part of a pay cheque to savings.
constexpr char kYnab4Budget[] = R"json({
 "accounts": [
  {"entityId": "A1", "accountName": "Checking", "accountType": "Checking", "onBudget": true},
  {"entityId": "A2", "accountName": "Savings", "accountType": "Savings", "onBudget": true}
 ],
 "payees": [
  {"entityId": "Payee/Transfer:A2", "name": "Transfer : Savings", "targetAccountId": "A2"},
  {"entityId": "Payee/Transfer:A1", "name": "Transfer : Checking", "targetAccountId": "A1"},
  {"entityId": "P1", "name": "Employer"}
 ],
 "transactions": [
  {"entityId": "T1", "accountId": "A1", "payeeId": "P1", "categoryId": "Category/__Split__",
   "amount": 800, "date": "2026-02-01", "cleared": "Cleared", "subTransactions": [
    {"entityId": "T1/0", "categoryId": "Category/__ImmediateIncome__", "amount": 1000},
    {"entityId": "T1/1", "payeeId": "Payee/Transfer:A2", "amount": -200,
     "transferTransactionId": "T2"}]},
  {"entityId": "T2", "accountId": "A2", "payeeId": "Payee/Transfer:A1", "amount": 200,
   "date": "2026-02-01", "cleared": "Cleared", "transferTransactionId": "T1/1"}
 ]
})json";

// The split's 800 is 1000 of income less 200 moved to Savings, and the second transaction is the
// other half of that move. The two must become one record; counted twice, the move would leave
// Savings at $400.00 instead of $200.00.
TEST_F(YnabImportWizardTest, AYnab4FolderMakesANewJournalAndThenImportsIntoIt) {
  screen_.Statement(QStringLiteral("Budget.ynab4/Budget.ymeta"), "");
  // The reader has a chain to follow: the .ymeta file names data1, the device file there names G1
  // as having full knowledge, and the G1 folder holds the budget itself.
  QDir(screen_.statements.path()).mkpath(QStringLiteral("Budget.ynab4/data1/devices"));
  QDir(screen_.statements.path()).mkpath(QStringLiteral("Budget.ynab4/data1/G1"));
  screen_.Statement(QStringLiteral("Budget.ynab4/Budget.ymeta"),
                    R"({"relativeDataFolderName": "data1"})");
  screen_.Statement(QStringLiteral("Budget.ynab4/data1/devices/A.ydevice"),
                    R"({"deviceGUID": "G1", "hasFullKnowledge": true, "knowledge": "A-1"})");
  screen_.Statement(QStringLiteral("Budget.ynab4/data1/G1/Budget.yfull"), kYnab4Budget);
  // The folder dialog's answer serves both imports below, the new journal and the later one into
  // it.
  screen_.dialogs->next_folder = screen_.statements.filePath(QStringLiteral("Budget.ynab4"));

  // A new journal: the account review, titled for YNAB 4, then the journal service.
  WaitFor(screen_.service->ImportFromYnab4Async());
  ASSERT_NE(screen_.service->AccountReview(), nullptr)
      << screen_.service->ErrorMessageText().toStdString();
  EXPECT_EQ(screen_.navigator->Title(), "New Journal from YNAB 4");
  WaitFor(screen_.service->AccountReview()->ConfirmCommand()->ExecuteAsync());
  ASSERT_EQ(screen_.journals->created.size(), 1u);
  // The journal service of this fixture only notes what it was asked to create, so the test writes
  // the noted records to the folder itself and hledger can check the result.
  const NotingJournalService::Created& created = screen_.journals->created[0];
  EXPECT_EQ(created.message, "Import from YNAB 4");
  const Result<Unit> written = WaitFor(JournalWriter::WriteToJournalFolderAsync(
      screen_.files, screen_.folder.path(), created.records, created.accounts, created.categories,
      created.source, QStringLiteral("$")));
  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  // Loading makes the written journal the current one, which is what the second import is compared
  // with.
  ASSERT_TRUE(WaitFor(screen_.journal->LoadAsync(Journal())).IsOk());
  ExpectBalance(Journal(), QStringLiteral("Assets:Savings"), QStringLiteral("$200.00"));
  ExpectBalance(Journal(), QStringLiteral("Assets:Checking"), QStringLiteral("$800.00"));

  // The same folder again into that journal: nothing is new.
  WaitFor(screen_.service->IncrementalImportFromYnab4Async());
  YnabImportWizardViewModel* wizard = screen_.service->YnabWizard();
  ASSERT_NE(wizard, nullptr) << screen_.service->ErrorMessageText().toStdString();
  ASSERT_TRUE(WaitUntil([wizard] { return wizard->IsMappingStepReady(); }));
  ToYnabReview(*wizard);
  EXPECT_FALSE(wizard->YnabReview()->HasChanges());
  // One and not two: the split and its transfer half are a single record in the journal, and the
  // same folder yields that record again.
  EXPECT_EQ(wizard->YnabReview()->SkippedCount(), 1);
}

TEST_F(YnabImportWizardTest, CancellingTheWizardLeavesIt) {
  ASSERT_TRUE(screen_.Load("account Assets:Checking\n"));
  // No plan is needed, since the wizard is left before anything is written.
  YnabImportWizardViewModel* wizard = OpenWizard(Export(kFirstExport));
  ASSERT_NE(wizard, nullptr);
  ToYnabReview(*wizard);
  wizard->YnabReview()->Cancel();
  wizard->YnabReview()->Cancel();
  // Without the web-API screen the records are shown.
  EXPECT_TRUE(WaitUntil([this] { return screen_.sections.contains("Records"); }));
}

}  // namespace ynab_import_wizard_view_model_test
}  // namespace quintavel::testing
