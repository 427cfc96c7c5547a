#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/BankFileImportScreen.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel::testing {
namespace hledger_import_view_model_test {

using review_fixtures::ScopedLocale;

constexpr char kJournal[] =
    "account Assets:Checking\n"
    "account Expenses:Food\n"
    "\n"
    "2024-03-02 Grocer\n"
    "    Assets:Checking    $-12.50\n"
    "    Expenses:Food    $12.50\n";

// An hledger journal whose transactions sit in an included file, naming its bank account in two
// spellings.
constexpr char kSourceMain[] =
    "include 2024.journal\n"
    "\n"
    "2024-03-01 Opening\n"
    "    assets:bank    $100.00\n"
    "    Equity:Opening Balances\n";
constexpr char kSourceYear[] =
    "2024-03-02 Grocer\n"
    "    Assets:Bank    $-12.50\n"
    "    Expenses:Food\n"
    "\n"
    "2024-03-05 Card payment\n"
    "    Liabilities:Card    $50.00\n"
    "    Assets:Bank    $-50.00\n";

constexpr char kRules[] =
    "skip 1\n"
    "fields date, description, amount\n"
    "\n"
    "if WHOLE FOODS\n"
    "  account2 Expenses:Food\n"
    "\n"
    "if %description ^UBER\n"
    "  account2 Expenses:Transport\n";

class HledgerImportViewModelTest : public ::testing::Test {
 protected:
  HledgerImportViewModelTest() { EXPECT_TRUE(screen_.Load(kJournal)); }

  HledgerImportViewModel& Page() { return *screen_.hledger; }
  QString Source() {
    screen_.Statement(QStringLiteral("2024.journal"), kSourceYear);
    return screen_.Statement(QStringLiteral("main.journal"), kSourceMain);
  }
  // Reads the source and goes on from the mapping step with Assets:Bank sent to the checking
  // account.
  ImportReviewViewModel* OpenReview() {
    WaitFor(Page().ImportAsync(Source()));
    AccountMappingStepViewModel* step = Page().MappingStepViewModel();
    if (step == nullptr) {
      ADD_FAILURE() << Page().ErrorMessageText().toStdString();
      return nullptr;
    }
    step->Accounts().At(0)->SetTargetAccount(QStringLiteral("Assets:Checking"));
    WaitFor(step->NextCommand()->ExecuteAsync());
    if (!WaitUntil([this] { return Page().IsReviewOpen(); })) return nullptr;
    ImportReviewViewModel* review = Page().ReviewViewModel();
    WaitUntil([review] { return !review->IsBusy(); });
    return review;
  }

  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  BankFileImportScreen screen_;
};

TEST_F(HledgerImportViewModelTest, AJournalWithIncludesGoesThroughTheMapAndTheReviewIntoRecords) {
  WaitFor(Page().ImportAsync(Source()));
  EXPECT_FALSE(Page().IsLoading());
  ASSERT_TRUE(Page().IsMappingStepOpen()) << Page().ErrorMessageText().toStdString();
  AccountMappingStepViewModel* step = Page().MappingStepViewModel();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->NextButtonText(), "Next: Review");
  // Both spellings are one account, spelt as first met (the included file is read in place).
  ASSERT_EQ(step->Accounts().rowCount(), 2);
  EXPECT_EQ(step->Accounts().At(0)->SourceAccount(), "Assets:Bank");
  EXPECT_EQ(step->Accounts().At(1)->SourceAccount(), "Liabilities:Card");
  EXPECT_EQ(step->AvailableAccountNames(), QStringList({"Assets:Checking"}));
  EXPECT_TRUE(step->Accounts().At(1)->IsNew());

  step->Accounts().At(0)->SetTargetAccount(QStringLiteral("Assets:Checking"));
  WaitFor(step->NextCommand()->ExecuteAsync());
  ASSERT_TRUE(WaitUntil([this] { return Page().IsReviewOpen(); }));
  EXPECT_FALSE(Page().IsMappingStepOpen());
  ImportReviewViewModel* review = Page().ReviewViewModel();
  ASSERT_NE(review, nullptr);
  // Every spelling of the mapped account reaches one review account.
  ASSERT_EQ(review->Accounts().size(), 2u);
  EXPECT_EQ(review->Accounts()[0].AccountPath, "Assets:Checking");
  EXPECT_EQ(review->Accounts()[0].BankRecords->size(), 3u);
  EXPECT_EQ(review->Accounts()[1].AccountPath, "Liabilities:Card");
  EXPECT_EQ(review->Accounts()[1].BankRecords->size(), 1u);
  EXPECT_EQ(review->Accounts()[0].BankRecords->front().BankId, "hledger:main");
  ASSERT_EQ(review->RawDataTabs().size(), 1u);
  EXPECT_EQ(review->RawDataTabs()[0].Name, "main.journal");
  EXPECT_TRUE(review->RawDataTabs()[0].Content.endsWith("\nAccounts: 2\nTransactions: 4"));

  // The map is remembered for the next import.
  const std::vector<AccountMap::Hledger> saved =
      WaitFor(screen_.config->LoadAccountMapsAsync<AccountMap::Hledger>());
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].QuintavelAccount, "Assets:Checking");

  WaitUntil([review] { return !review->IsBusy(); });
  WaitFor(review->NextOrApplyAsync());
  WaitUntil([review] { return !review->IsBusy(); });
  WaitFor(review->NextOrApplyAsync());
  ASSERT_TRUE(WaitUntil([this] { return !Page().IsReviewOpen(); }))
      << (Page().ReviewViewModel() ? Page().ReviewViewModel()->ErrorMessage().toStdString() : "");
  EXPECT_EQ(screen_.changes.last(), "Import from hledger: main.journal");
  EXPECT_EQ(screen_.records_shown, 1);
  const QByteArray written = screen_.Read(QStringLiteral("main.journal"));
  EXPECT_TRUE(written.contains("Opening")) << written.toStdString();
  EXPECT_TRUE(written.contains("Card payment")) << written.toStdString();
  // The journal's own Grocer record was matched, not imported a second time.
  EXPECT_EQ(written.count("Grocer"), 1) << written.toStdString();
}

TEST_F(HledgerImportViewModelTest, AWriteThatIsRefusedKeepsTheReviewOpenAndAnnouncesNothing) {
  ImportReviewViewModel* review = OpenReview();
  ASSERT_NE(review, nullptr);
  // The matched Grocer record changes on disk behind the journal's back: the write is refused.
  QByteArray text = screen_.Read(QStringLiteral("main.journal"));
  text.replace("2024-03-02 Grocer", "2024-03-02 Grocer and more");
  screen_.Write(QStringLiteral("main.journal"), text);
  const int changes_before = screen_.changes.size();

  WaitFor(review->NextOrApplyAsync());
  WaitUntil([review] { return !review->IsBusy(); });
  WaitFor(review->NextOrApplyAsync());
  EXPECT_TRUE(Page().IsReviewOpen());
  EXPECT_EQ(Page().ReviewViewModel(), review);
  EXPECT_FALSE(review->ErrorMessage().isEmpty());
  EXPECT_EQ(screen_.records_shown, 0);
  EXPECT_EQ(screen_.changes.size(), changes_before);
}

TEST_F(HledgerImportViewModelTest, BackFromTheReviewShowsTheSameChoicesAndCancelTheFileChoice) {
  ImportReviewViewModel* review = OpenReview();
  ASSERT_NE(review, nullptr);
  AccountMappingStepViewModel* step = Page().MappingStepViewModel();
  review->GoBack();
  EXPECT_FALSE(Page().IsReviewOpen());
  EXPECT_EQ(Page().ReviewViewModel(), nullptr);
  EXPECT_TRUE(Page().IsMappingStepOpen());
  ASSERT_EQ(Page().MappingStepViewModel(), step);
  EXPECT_EQ(step->Accounts().At(0)->TargetAccount(), "Assets:Checking");

  step->CancelCommand()->Execute();
  step->CancelCommand()->Execute();
  EXPECT_FALSE(Page().IsMappingStepOpen());
  EXPECT_EQ(Page().MappingStepViewModel(), nullptr);
}

TEST_F(HledgerImportViewModelTest, JournalsThatCannotBeImportedSayWhy) {
  struct Case {
    const char* name;
    QByteArray text;  // empty: no file at all
    QString message;
  };
  const Case cases[] = {
      {"missing", "", "Could not parse the selected file as an hledger journal. "},
      {"no-transactions.journal", "account Assets:Bank\naccount Expenses:Food\n",
       "No transactions found in the selected journal."},
      {"categories-only.journal", "2024-03-01 Pay\n    Expenses:Food    $5.00\n    Income:Salary\n",
       HledgerImportViewModel::kNoImportableAccounts},
  };
  for (const Case& c : cases) {
    Page().Reset();
    const QString path = c.text.isEmpty()
                             ? screen_.statements.filePath(QStringLiteral("missing.journal"))
                             : screen_.Statement(QString::fromLatin1(c.name), c.text);
    WaitFor(Page().ImportAsync(path));
    EXPECT_TRUE(Page().ErrorMessageText().startsWith(c.message))
        << c.name << ": " << Page().ErrorMessageText().toStdString();
    EXPECT_FALSE(Page().IsMappingStepOpen()) << c.name;
    EXPECT_EQ(Page().MappingStepViewModel(), nullptr) << c.name;
    EXPECT_FALSE(Page().IsLoading()) << c.name;
  }
}

TEST_F(HledgerImportViewModelTest, RulesAreImportedOnceByName) {
  const QString rules = screen_.Statement(QStringLiteral("bank.rules"), kRules);
  WaitFor(Page().ImportRulesAsync(rules));
  EXPECT_FALSE(Page().RulesErrorMessage().has_value())
      << Page().RulesErrorMessageText().toStdString();
  EXPECT_EQ(Page().ImportedRulesCount(), 2);
  EXPECT_TRUE(Page().HasImportedRules());
  EXPECT_EQ(screen_.changes.last(), "Import 2 rules from hledger");
  const Result<std::vector<AutomationRule>> stored = WaitFor(screen_.rules->LoadAsync());
  ASSERT_TRUE(stored.IsOk());
  EXPECT_EQ(stored.Value().size(), 2u);

  WaitFor(Page().ImportRulesAsync(rules));
  EXPECT_EQ(Page().RulesErrorMessageText(), "All 2 rules already exist.");
  EXPECT_EQ(WaitFor(screen_.rules->LoadAsync()).Value().size(), 2u);

  const QString nothing = screen_.Statement(QStringLiteral("none.rules"), "skip 1\n");
  WaitFor(Page().ImportRulesAsync(nothing));
  EXPECT_EQ(Page().RulesErrorMessageText(),
            "No importable rules found (only if/account2 blocks are supported).");
}

TEST_F(HledgerImportViewModelTest, ARuleWhoseAccountIsJournalTextIsRefusedAndTheOthersKept) {
  const QString rules = screen_.Statement(QStringLiteral("bank.rules"),
                                          "if SAVINGS\n  account2 assets:bank:savings\n\n"
                                          "if PARKING\n  account2 expenses:parking  ; car\n");
  WaitFor(Page().ImportRulesAsync(rules));
  EXPECT_EQ(Page().ImportedRulesCount(), 1);
  EXPECT_TRUE(Page().RulesErrorMessageText().contains(u"expenses:parking  ; car"))
      << Page().RulesErrorMessageText().toStdString();
  const Result<std::vector<AutomationRule>> stored = WaitFor(screen_.rules->LoadAsync());
  ASSERT_TRUE(stored.IsOk());
  ASSERT_EQ(stored.Value().size(), 1u);
  EXPECT_EQ(stored.Value().front().Actions->front().Value, "assets:bank:savings");

  const QString only_bad =
      screen_.Statement(QStringLiteral("bad.rules"), "if TOLL\n  account2 (expenses:toll)\n");
  WaitFor(Page().ImportRulesAsync(only_bad));
  EXPECT_TRUE(Page().RulesErrorMessageText().contains(u"not an account name"))
      << Page().RulesErrorMessageText().toStdString();
  EXPECT_EQ(WaitFor(screen_.rules->LoadAsync()).Value().size(), 1u);
}

TEST_F(HledgerImportViewModelTest, RulesAreNotWrittenOverStoredRulesThatCouldNotBeRead) {
  const QByteArray broken = "{ \"rules\": [ {\"name\": ";
  screen_.Write(QStringLiteral("quintavel.json"), broken);
  const int changes_before = screen_.changes.size();
  WaitFor(Page().ImportRulesAsync(screen_.Statement(QStringLiteral("bank.rules"), kRules)));
  EXPECT_TRUE(Page().RulesErrorMessageText().startsWith("Failed to load existing rules: "))
      << Page().RulesErrorMessageText().toStdString();
  EXPECT_EQ(Page().ImportedRulesCount(), 0);
  EXPECT_EQ(screen_.Read(QStringLiteral("quintavel.json")), broken);
  EXPECT_EQ(screen_.changes.size(), changes_before);
}

TEST_F(HledgerImportViewModelTest, TheImportMenuEntryResetsThePageAndShowsIt) {
  ASSERT_NE(OpenReview(), nullptr);
  WaitFor(Page().ImportRulesAsync(screen_.Statement(QStringLiteral("bank.rules"), kRules)));
  screen_.service->NavigateToHledgerImportCommand()->Execute();
  EXPECT_EQ(screen_.navigator->CurrentView(), &Page());
  EXPECT_EQ(screen_.navigator->Title(), "Import from hledger");
  EXPECT_FALSE(Page().IsReviewOpen());
  EXPECT_FALSE(Page().IsMappingStepOpen());
  EXPECT_EQ(Page().ImportedRulesCount(), 0);
}

}  // namespace hledger_import_view_model_test
}  // namespace quintavel::testing
