/*
 * Drives the YNAB web-API page against a canned budget list: connecting with a token, reopening
 * with saved secrets, importing and disconnecting. The fixture gives the page and the import
 * service the same screen object, so a test can act on the page and then read the result from the
 * service, the navigator, the in-memory secrets or the server's request count. Tests that skip the
 * token form put the token into the secrets first and then load. Each asynchronous call is waited
 * out before its result is read, because later steps build on the state it leaves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/SimpleFinScreen.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"

namespace quintavel::testing {
namespace {

// The third budget is marked deleted and has to be left out, so the page is expected to offer Home
// and Holiday only.
constexpr char kBudgets[] = R"({"data": {"budgets": [
    {"id": "b1", "name": "Home"}, {"id": "b2", "name": "Holiday"},
    {"id": "b3", "name": "Old", "deleted": true}]}})";

// The YNAB web-API page over a loopback YNAB API and the import service's road into the YNAB
// wizard, whose opener is noted instead of opened.
class YnabApiViewModelTest : public ::testing::Test {
 protected:
  // A constructor cannot use the ASSERT macros, which return from the function, so a journal that
  // fails to load is reported with EXPECT and the test body still runs.
  YnabApiViewModelTest() {
    EXPECT_TRUE(screen_.Load(
        "account Assets:Checking\n\n2020-01-05 Opening\n    Assets:Checking    $10.00\n"
        "    Income:Salary\n"));
    screen_.SetYnab(QStringLiteral("good-token"), kBudgets);
    screen_.service->SetYnabApiScreen(screen_.ynab);
    // The file importers stay null because these tests reach the wizard through the web API alone;
    // the diff and the stores are still needed to build its review.
    screen_.service->SetYnabServices(
        ImportService::YnabServices{.CsvImporter = nullptr,
                                    .Ynab4Importer = nullptr,
                                    .Diff = std::make_shared<YnabDiffService>(screen_.serializer),
                                    .Records = screen_.records,
                                    .Accounts = screen_.accounts,
                                    .Rules = screen_.rules,
                                    .Config = screen_.config,
                                    .Files = screen_.files});
  }
  YnabApiViewModel& Page() { return *screen_.ynab; }
  int BudgetRequests() const {
    int count = 0;
    for (const RecordedRequest& request : screen_.server.Requests()) {
      if (request.Path() == u"/ynab/v1/budgets") ++count;
    }
    return count;
  }

  WebImportScreen screen_;
};

TEST_F(YnabApiViewModelTest, ConnectStoresTheTokenSelectsTheFirstBudgetAndAReopeningTheSavedOne) {
  WaitFor(Page().LoadForImportAsync(nullptr));
  EXPECT_TRUE(Page().IsSetupMode());
  EXPECT_EQ(screen_.server.RequestCount(), 0);

  // A token of blanks is refused before any traffic, which the request count of 0 below confirms.
  Page().SetPat(QStringLiteral("   "));
  WaitFor(Page().ConnectAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Please enter a personal access token.");
  EXPECT_EQ(screen_.server.RequestCount(), 0);
  Page().SetPat(QStringLiteral("wrong-token"));
  WaitFor(Page().ConnectAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Invalid or expired Personal Access Token");
  EXPECT_TRUE(Page().IsSetupMode());
  // A token is stored only once the service has accepted it, so the refused one leaves no entry
  // behind.
  EXPECT_TRUE(screen_.secrets->values.empty());

  Page().SetPat(QStringLiteral("good-token"));
  WaitFor(Page().ConnectAsync());
  // This has to be fatal: the lines below dereference the selected budget, which a page still in
  // setup mode may not have.
  ASSERT_FALSE(Page().IsSetupMode()) << Page().ErrorMessageText().toStdString();
  EXPECT_EQ(screen_.secrets->values[YnabApiViewModel::kTokenKey], "good-token");
  // The token leaves the bound field once it has listed the budgets.
  EXPECT_EQ(Page().Pat(), "");
  EXPECT_EQ(Page().BudgetNames(), QStringList({"Home", "Holiday"}));
  EXPECT_EQ(Page().SelectedBudget()->Id, "b1");

  // The saved budget is chosen on reopening; one that is gone falls back to the first.
  screen_.secrets->values[YnabApiViewModel::kBudgetIdKey] = QStringLiteral("b2");
  WaitFor(Page().LoadForImportAsync(nullptr));
  // Index 1 counts within the offered names, Home and Holiday, so it stands for b2.
  EXPECT_EQ(Page().SelectedBudgetIndex(), 1);
  screen_.secrets->values[YnabApiViewModel::kBudgetIdKey] = QStringLiteral("gone");
  WaitFor(Page().LoadForImportAsync(nullptr));
  EXPECT_EQ(Page().SelectedBudget()->Id, "b1");
  // A stored token that no longer lists budgets returns to the form with the service's message.
  screen_.secrets->values[YnabApiViewModel::kTokenKey] = QStringLiteral("revoked");
  WaitFor(Page().LoadForImportAsync(nullptr));
  EXPECT_TRUE(Page().IsSetupMode());
  EXPECT_EQ(Page().ErrorMessageText(), "Invalid or expired Personal Access Token");
  EXPECT_FALSE(Page().IsLoading());
}

TEST_F(YnabApiViewModelTest, TheDateFiltersAreFilledOnTheFirstSuccessfulLoadOnly) {
  screen_.secrets->values[YnabApiViewModel::kTokenKey] = QStringLiteral("good-token");
  WaitFor(Page().LoadForImportAsync(nullptr));
  const QDate today = QDate::currentDate();
  EXPECT_TRUE(Page().IgnoreBeforeEnabled());
  // The default window runs from thirty days back up to today: on 31 March it would start on 1
  // March.
  EXPECT_EQ(Page().IgnoreBeforeDate(), today.addDays(-30));
  EXPECT_TRUE(Page().IgnoreAfterEnabled());
  EXPECT_EQ(Page().IgnoreAfterDate(), today);
  // A date the user has changed must survive a reload; filling the defaults on every load would
  // overwrite it.
  Page().SetIgnoreBeforeDate(QDate(2021, 6, 1));
  WaitFor(Page().LoadForImportAsync(nullptr));
  EXPECT_EQ(Page().IgnoreBeforeDate(), QDate(2021, 6, 1));
}

TEST_F(YnabApiViewModelTest, ImportFromTheMenuOpensTheYnabWizardAndItsCancelComesBack) {
  screen_.secrets->values[YnabApiViewModel::kTokenKey] = QStringLiteral("good-token");
  WaitFor(screen_.service->IncrementalImportFromYnabApiAsync());
  EXPECT_EQ(screen_.navigator->CurrentView(), screen_.ynab.get());
  EXPECT_EQ(screen_.navigator->Title(), "YNAB API");
  ASSERT_FALSE(Page().IsSetupMode());
  // Picks Holiday instead of the preselected Home, so the secrets read at the end can only come
  // from this choice.
  Page().SetSelectedBudgetIndex(1);

  WaitFor(Page().ImportAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "");
  EXPECT_FALSE(screen_.service->ErrorMessage().has_value());
  YnabImportWizardViewModel* wizard = screen_.service->YnabWizard();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(screen_.navigator->CurrentView(), wizard);
  EXPECT_EQ(screen_.navigator->Title(), "Import Review");
  // A cancelled wizard of the web API goes back to its page.
  ASSERT_TRUE(WaitUntil([&] { return wizard->IsMappingStepReady(); }));
  wizard->MappingStep()->Cancel();
  wizard->MappingStep()->Cancel();
  // Polled instead of read at once, so the check holds whether the navigation happens inside
  // Cancel or later in the event loop.
  EXPECT_TRUE(WaitUntil([&] { return screen_.navigator->CurrentView() == screen_.ynab.get(); }));
  EXPECT_EQ(screen_.navigator->Title(), "YNAB API");
  // The chosen budget is remembered for the next opening.
  EXPECT_EQ(screen_.secrets->values[YnabApiViewModel::kBudgetIdKey], "b2");
  EXPECT_EQ(screen_.secrets->values[YnabApiViewModel::kBudgetNameKey], "Holiday");
}

TEST_F(YnabApiViewModelTest, DisconnectTakesTwoPressesAndClearsTheSecrets) {
  screen_.secrets->values[YnabApiViewModel::kTokenKey] = QStringLiteral("good-token");
  screen_.secrets->values[YnabApiViewModel::kBudgetIdKey] = QStringLiteral("b1");
  WaitFor(Page().LoadForImportAsync(nullptr));
  // The first press only arms. Lowering the flag takes that back, so the second press arms again
  // and the page stays connected; the third one disconnects.
  WaitFor(Page().DisconnectAsync());
  EXPECT_TRUE(Page().IsDisconnectArmed());
  Page().SetIsDisconnectArmed(false);
  WaitFor(Page().DisconnectAsync());
  EXPECT_FALSE(Page().IsSetupMode());
  WaitFor(Page().DisconnectAsync());
  EXPECT_TRUE(Page().IsSetupMode());
  for (const QString& key : {YnabApiViewModel::kTokenKey, YnabApiViewModel::kBudgetIdKey,
                             YnabApiViewModel::kBudgetNameKey}) {
    // Reading an absent key with the index operator yields a default string, so a removed entry
    // passes as well as a blanked one.
    EXPECT_EQ(screen_.secrets->values[key], QString()) << key.toStdString();
  }
  EXPECT_TRUE(Page().BudgetNames().isEmpty());
  // The selection is checked before the token.
  const int requests = screen_.server.RequestCount();
  WaitFor(Page().ImportAsync());
  EXPECT_EQ(Page().ErrorMessageText(), "Please select a budget.");
  EXPECT_EQ(screen_.server.RequestCount(), requests);
}

}  // namespace
}  // namespace quintavel::testing
