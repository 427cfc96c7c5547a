#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"

namespace quintavel::testing {
namespace {

TEST(AccountReviewItemTest, APathSplitsIntoOneOfTheFourTypesAndTheRest) {
  struct Case {
    const char* path;
    const char* type;
    const char* name;
  };
  const Case cases[] = {
      {"Liabilities:Card", "Liabilities", "Card"},
      {"Assets:Bank:Checking", "Assets", "Bank:Checking"},
      {"Equity:Opening Balances", "Equity", "Opening Balances"},
      // Any other root, a root in another letter case, no root or an empty one: all of it is
      // the name of an asset.
      {"Income:Salary", "Assets", "Income:Salary"},
      {"assets:Cash", "Assets", "assets:Cash"},
      {"Cash", "Assets", "Cash"},
      {":Cash", "Assets", ":Cash"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AccountReviewItem> item(AccountReviewItem::FromPath(QString::fromUtf8(c.path)));
    EXPECT_EQ(item->AccountType(), c.type) << c.path;
    EXPECT_EQ(item->AccountName(), c.name) << c.path;
  }
  std::unique_ptr<AccountReviewItem> salary(AccountReviewItem::FromPath("Income:Salary"));
  EXPECT_EQ(salary->FullPath(), "Assets:Income:Salary");
  QSignalSpy changes(salary.get(), &ViewModelBase::PropertyChanged);
  salary->SetAccountName(QString());
  EXPECT_EQ(salary->FullPath(), "Assets:");
  EXPECT_EQ(changes.count(), 2);
}

TEST(NewJournalAccountReviewTest, ConfirmingHandsOverTheEditedPathsAndShowsAFailureKeepingThem) {
  std::vector<QStringList> handed;
  bool fail = true;
  NewJournalAccountReviewViewModel review({"Liabilities:Card", "Income:Salary", "Assets:Bank"},
                                          QStringLiteral("hledger"),
                                          [&](QStringList paths) -> QCoro::Task<> {
                                            handed.push_back(paths);
                                            if (fail) throw std::runtime_error("disk full");
                                            co_return;
                                          });
  ASSERT_EQ(review.Accounts().rowCount(), 3);
  EXPECT_EQ(review.Accounts().At(2)->AccountType(), "Liabilities");
  review.Accounts().At(2)->SetAccountType(QStringLiteral("Assets"));

  WaitFor(review.ConfirmCommand()->ExecuteAsync());
  const QStringList expected{"Assets:Bank", "Assets:Income:Salary", "Assets:Card"};
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], expected);
  EXPECT_EQ(review.ErrorMessageText(), "Failed to create journal: disk full");
  EXPECT_FALSE(review.IsLoading());
  EXPECT_EQ(review.Accounts().At(2)->FullPath(), "Assets:Card");

  fail = false;
  WaitFor(review.ConfirmCommand()->ExecuteAsync());
  EXPECT_FALSE(review.ErrorMessage().has_value());
  EXPECT_EQ(handed.back(), expected);
}

TEST(NewJournalAccountReviewTest, TwoQuickPressesStartOneCreation) {
  TaskCompletionSource<> gate;
  int calls = 0;
  NewJournalAccountReviewViewModel review({"Assets:Bank"}, QStringLiteral("YNAB"),
                                          [&](QStringList) -> QCoro::Task<> {
                                            ++calls;
                                            TaskCompletionSource<> held = gate;
                                            co_await held.Task();
                                          });
  review.ConfirmCommand()->Execute();
  EXPECT_TRUE(review.IsLoading());
  EXPECT_FALSE(review.ConfirmCommand()->CanExecute());
  review.ConfirmCommand()->Execute();
  gate.SetResult();
  WaitUntil([&] { return !review.IsLoading(); });
  EXPECT_EQ(calls, 1);
}

// An hledger journal with a bank account, a card, income and spending, in one currency.
constexpr char kSource[] =
    "2024-01-01 Opening\n"
    "    Assets:Bank    $1,000.00\n"
    "    Equity:Opening Balances\n"
    "\n"
    "2024-01-05 Grocer\n"
    "    Assets:Bank    $-45.20\n"
    "    Expenses:Food\n"
    "\n"
    "2024-01-10 Diner\n"
    "    Liabilities:Card    $-30.00\n"
    "    Expenses:Food\n"
    "\n"
    "2024-01-20 Pay card\n"
    "    Liabilities:Card    $30.00\n"
    "    Assets:Bank\n"
    "\n"
    "2024-02-01 Salary\n"
    "    Assets:Bank    $2,000.00\n"
    "    Income:Salary\n";

class NewJournalFromHledgerTest : public ::testing::Test {
 protected:
  NewJournalFromHledgerTest() {
    screen_.dialogs->next_file = screen_.Statement(QStringLiteral("books.journal"), kSource);
  }
  NewJournalAccountReviewViewModel* OpenReview() {
    WaitFor(screen_.service->NewJournalFromHledgerCommand()->ExecuteAsync());
    EXPECT_FALSE(screen_.service->ErrorMessage().has_value())
        << screen_.service->ErrorMessageText().toStdString();
    return screen_.service->AccountReview();
  }

  BankFileImportScreen screen_;
};

TEST_F(NewJournalFromHledgerTest, ARetypedAccountTakesItsPostingsIntoTheNewJournal) {
  NewJournalAccountReviewViewModel* review = OpenReview();
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(screen_.navigator->CurrentView(), review);
  EXPECT_EQ(screen_.navigator->Title(), "New Journal from hledger");
  EXPECT_EQ(screen_.dialogs->last_extensions, QStringList({"journal", "hledger", "ledger"}));
  ASSERT_EQ(review->Accounts().rowCount(), 3);
  AccountReviewItem* card = review->Accounts().At(2);
  ASSERT_EQ(card->FullPath(), "Liabilities:Card");
  card->SetAccountType(QStringLiteral("Assets"));

  WaitFor(review->ConfirmCommand()->ExecuteAsync());
  ASSERT_EQ(screen_.journals->created.size(), 1u);
  const NotingJournalService::Created& created = screen_.journals->created[0];
  EXPECT_EQ(created.accounts,
            QStringList({"Assets:Bank", "Equity:Opening Balances", "Assets:Card"}));
  EXPECT_EQ(created.categories, QStringList({"Expenses:Food", "Income:Salary"}));
  EXPECT_EQ(created.source, "hledger");
  EXPECT_EQ(created.message, "Import from hledger");
  ASSERT_EQ(created.records.size(), 5u);
  int on_card = 0;
  for (const Record& record : created.records) {
    for (const Posting& posting : *record.Postings) {
      EXPECT_NE(posting.Account.ToString(), "Liabilities:Card");
      if (posting.Account.ToString() == "Assets:Card") ++on_card;
    }
  }
  EXPECT_EQ(on_card, 2);
  EXPECT_EQ(screen_.sections, QStringList({"Records"}));
}

TEST_F(NewJournalFromHledgerTest, TheNewJournalPassesHledgerCheckWithTheSourcesBalances) {
  NewJournalAccountReviewViewModel* review = OpenReview();
  ASSERT_NE(review, nullptr);
  WaitFor(review->ConfirmCommand()->ExecuteAsync());
  ASSERT_EQ(screen_.journals->created.size(), 1u);
  NotingJournalService::Created created = screen_.journals->created[0];

  QTemporaryDir target;
  const Result<Unit> written = WaitFor(JournalWriter::WriteToJournalFolderAsync(
      screen_.files, target.path(), std::move(created.records), created.accounts,
      created.categories, created.source, screen_.formatter->Config().Symbol));
  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  const QString main = QDir(target.path()).filePath(QStringLiteral("main.journal"));

  const HledgerRun check = RunHledger({"check", "-f", main});
  EXPECT_EQ(check.ExitCode, 0) << check.Errors.toStdString();
  // Each side's balances as numbers: the two journals may group digits differently.
  const auto balances = [](const QString& file) {
    const HledgerRun run =
        RunHledger({"bal", "--flat", "-N", "-E", "-O", "csv", "Assets", "Liabilities", "-f", file});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    QStringList lines;
    for (const QStringList& row : CsvRows(run.Output)) {
      if (row.size() < 2) continue;
      QString amount = row[1];
      amount.remove(u'$').remove(u',');
      lines.append(row[0] + u' ' + Decimal::Parse(amount).ToString());
    }
    return lines;
  };
  const QStringList source = balances(*screen_.dialogs->next_file);
  EXPECT_EQ(source, QStringList({"Assets:Bank 2924.80", "Liabilities:Card 0"}));
  EXPECT_EQ(balances(main), source);
}

TEST_F(NewJournalFromHledgerTest, ACreationThatFailsAsAResultLeavesTheReviewForAnotherTry) {
  NewJournalAccountReviewViewModel* review = OpenReview();
  ASSERT_NE(review, nullptr);
  screen_.journals->result = Error{ErrorCode::JournalWriter, QStringLiteral("Refused")};
  WaitFor(review->ConfirmCommand()->ExecuteAsync());
  EXPECT_EQ(screen_.service->ErrorMessageText(), "Refused");
  EXPECT_FALSE(review->ErrorMessage().has_value());
  EXPECT_TRUE(review->ConfirmCommand()->CanExecute());
  EXPECT_EQ(screen_.navigator->CurrentView(), review);
  EXPECT_TRUE(screen_.sections.isEmpty());
}

TEST_F(NewJournalFromHledgerTest, AJournalWithoutTransactionsOpensNoReview) {
  screen_.dialogs->next_file =
      screen_.Statement(QStringLiteral("empty.journal"), "account Assets:Bank\n");
  WaitFor(screen_.service->NewJournalFromHledgerCommand()->ExecuteAsync());
  EXPECT_EQ(screen_.service->ErrorMessageText(), "No transactions found in the selected journal.");
  EXPECT_EQ(screen_.service->AccountReview(), nullptr);
  EXPECT_FALSE(screen_.service->IsLoading());
}

}  // namespace
}  // namespace quintavel::testing
