/*
 * Runs YnabApiService against a local HTTP server that plays the YNAB API, then checks both the
 * requests sent and the records, accounts and errors that come back. The canned bodies at the top
 * describe one budget, b1, whose entries are chosen so that each meets a different conversion
 * rule. The fixture maps request paths to answers; a test fills the map first, starts a fetch, and
 * waits for it. The last test writes a download to disk as a journal, loads it, and compares it
 * with a second, slightly changed download.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Import/Ynab/YnabTestSupport.h"
#include "Infrastructure/Import/YnabApi/YnabApiService.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordRepoWriter.h"
#include "Support/LocalHttpServer.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace ynab_api_service_test {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::WaitFor;

// Gives one string per posting, such as "Assets:Checking -12.34", so that a whole record can be
// compared in one line. Amounts are normalized first so that their scale does not show in the
// text, and a posting without an amount ends in "-". The currency symbol is left out and has to be
// checked separately.
QStringList Texts(const Record& record) {
  QStringList texts;
  for (const Posting& posting : *record.Postings) {
    texts.append(posting.Account.ToString() + u' ' +
                 (posting.Amount ? posting.Amount->Amount.Normalize().ToString() : QString("-")));
  }
  return texts;
}

// The delimiter j is needed because the account name "amex (Gold)" puts a closing parenthesis
// right before a quote, which would end a plain raw string. The accounts differ in what matters
// later: a3 has characters that are dropped from its name, a4 is off budget and a5 is closed.
const QByteArray kAccounts = R"j({"data": {"accounts": [
  {"id": "a1", "name": "Checking", "type": "checking", "on_budget": true, "closed": false,
   "deleted": false, "balance": 1000},
  {"id": "a2", "name": "Savings", "on_budget": true},
  {"id": "a3", "name": "amex (Gold)", "on_budget": true},
  {"id": "a4", "name": "Brokerage", "on_budget": false},
  {"id": "a5", "name": "Old Card", "on_budget": true, "closed": true}]}})j";

// Of these five categories just Rent is listed in the result. Phone is hidden, Inflow and Internal
// Master Category are left out as groups, and X sits in a hidden group.
const QByteArray kCategories = R"({"data": {"category_groups": [
  {"id": "g1", "name": "Bills", "categories": [{"id": "c1", "name": "Rent"},
                                               {"id": "c2", "name": "Phone", "hidden": true}]},
  {"id": "g2", "name": "Inflow", "categories": [{"id": "c3", "name": "Ready to Assign"}]},
  {"id": "g3", "name": "Internal Master Category", "categories": [{"id": "c4", "name": "Un"}]},
  {"id": "g4", "name": "Hidden Stuff", "hidden": true, "categories": [{"id": "c5", "name": "X"}]}
]}})";

// Both arguments are pasted into the JSON as they are. first_payee must therefore hold no
// unescaped quote or backslash, and extra must begin with a comma, since it follows the last
// transaction. Amounts are in thousandths of a currency unit: -12340 means -12.34. t2 and t3 are
// the two sides of one transfer, and the parts of t4 add up to its total: -10000 - 5000 - 15000 =
// -30000.
QByteArray Transactions(const char* first_payee = "Shop; Co", const char* extra = "") {
  return QByteArray(R"({"data": {"transactions": [
  {"id": "t1", "date": "2026-03-05", "amount": -12340, "payee_name": ")") +
         first_payee +
         R"(", "category_id": "c1",
   "account_id": "a1", "account_name": "Checking", "cleared": "reconciled", "memo": "a\r\nb"},
  {"id": "t2", "date": "2026-03-06", "amount": -50000, "payee_name": "Transfer : Savings",
   "account_id": "a1", "transfer_account_id": "a2", "cleared": "cleared"},
  {"id": "t3", "date": "2026-03-06", "amount": 50000, "payee_name": "Transfer : Checking",
   "account_id": "a2", "transfer_account_id": "a1", "cleared": "cleared"},
  {"id": "t4", "date": "2026-03-07", "amount": -30000, "payee_name": "Market", "account_id": "a1",
   "category_id": "c1", "memo": "parent", "cleared": "cleared", "subtransactions": [
     {"id": "s1", "amount": -10000, "category_id": "c1", "memo": "one"},
     {"id": "s2", "amount": -5000, "category_id": "c1", "deleted": true},
     {"id": "s3", "amount": -15000, "category_id": "zz", "category_name": "Misc"}]},
  {"id": "t5", "date": "2026-03-01", "amount": 100000, "payee_name": "Starting Balance",
   "account_id": "a4", "account_name": "Brokerage"},
  {"id": "t6", "date": "2026-03-08", "amount": -1000, "account_id": "a5",
   "account_name": "Old Card", "category_id": "c1"},
  {"id": "t7", "date": "2026-03-08", "amount": -1, "account_id": "a1", "deleted": true},
  {"id": "t8", "date": "2026-03-09", "amount": -2000, "account_id": "a1",
   "transfer_account_id": "a5"},
  {"id": "t9", "date": "2026-03-10", "amount": -3000, "account_id": "a3", "category_id": "c2",
   "cleared": "Cleared"})" +
         QByteArray(extra) + "]}}";
}

// The deleted February must not be asked for, which leaves two month requests.
const QByteArray kMonths = R"({"data": {"months": [
  {"month": "2026-01-01"}, {"month": "2026-02-01", "deleted": true}, {"month": "2026-03-01"}]}})";

// Just the rent becomes a budget record, 900000 giving 900. Phone is hidden, Ready to Assign
// belongs to the Inflow group, and c9 names a group g9 that the category list does not have. The
// parameter lets a later download raise the rent.
QByteArray January(int rent = 900000) {
  return QStringLiteral(R"({"data": {"month": {"month": "2026-01-01", "categories": [
    {"id": "c1", "name": "Rent", "category_group_id": "g1", "budgeted": %1},
    {"id": "c2", "name": "Phone", "category_group_id": "g1", "budgeted": 5000, "hidden": true},
    {"id": "c3", "name": "Ready to Assign", "category_group_id": "g2", "budgeted": 7000},
    {"id": "c9", "name": "Gone", "category_group_id": "g9", "budgeted": 7000}]}}})")
      .arg(rent)
      .toUtf8();
}

// A negative allocation is kept as -25, while the second row for the same category has 0 and
// yields no record.
const QByteArray kMarch = R"({"data": {"month": {"month": "2026-03-01", "categories": [
    {"id": "c1", "name": "Rent", "category_group_id": "g1", "budgeted": -25000},
    {"id": "c1", "name": "Rent", "category_group_id": "g1", "budgeted": 0}]}}})";

// Holds the server, the answers by path, and a service pointed at the server. The service member
// is initialised from server_ and formatter_, so it has to be declared after both. formatter_ is
// shared with the service, which lets a test change the currency symbol after the service exists.
class YnabApiServiceTest : public ::testing::Test {
 protected:
  YnabApiServiceTest() {
    // A path without an answer gets 404, so a request the test did not foresee shows up as a
    // network error rather than hanging.
    server_.SetHandler([this](const RecordedRequest& request) {
      QMutexLocker lock(&mutex_);
      // insert replaces an earlier entry, so the map holds the latest arrival for each path, in
      // milliseconds since clock_ was started.
      arrivals_.insert(request.Path(), clock_.elapsed());
      const auto it = answers_.constFind(request.Path());
      return it == answers_.constEnd() ? CannedResponse::Json("{}", 404) : *it;
    });
    clock_.start();
  }

  // Adds the /v1 that the service's base address carries. An earlier answer for the same path is
  // replaced, so a test that wants one different answer calls AnswerBudget first and overrides it
  // afterwards; the other way round the override would be lost.
  void Answer(const QString& path, CannedResponse response) {
    QMutexLocker lock(&mutex_);
    answers_.insert(QStringLiteral("/v1") + path, std::move(response));
  }
  // There is no answer for 2026-02-01: asking for the deleted month would get a 404.
  void AnswerBudget(const QByteArray& transactions = Transactions()) {
    Answer("/budgets/b1/accounts", CannedResponse::Json(kAccounts));
    Answer("/budgets/b1/transactions", CannedResponse::Json(transactions));
    Answer("/budgets/b1/categories", CannedResponse::Json(kCategories));
    Answer("/budgets/b1/months", CannedResponse::Json(kMonths));
    Answer("/budgets/b1/months/2026-01-01", CannedResponse::Json(January()));
    Answer("/budgets/b1/months/2026-03-01", CannedResponse::Json(kMarch));
  }
  QStringList Paths() const {
    QStringList paths;
    for (const RecordedRequest& request : server_.Requests()) paths.append(request.Path());
    return paths;
  }
  QString Address(const QString& path) const { return server_.Url("/v1" + path).toString(); }

  LocalHttpServer server_;
  QMutex mutex_;
  QMap<QString, CannedResponse> answers_;
  QMap<QString, qint64> arrivals_;
  QElapsedTimer clock_;
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  YnabApiService service_{std::make_shared<HttpClientFactory>(), formatter_, server_.Url("/v1")};
};

TEST_F(YnabApiServiceTest, BudgetListLeavesOutDeletedBudgetsAndSendsTheToken) {
  Answer("/budgets", CannedResponse::Json(R"({"data": {"budgets": [
      {"id": "b2", "name": "Second"}, {"id": "b1", "name": "Old", "deleted": true},
      {"id": "b3", "name": "Third", "last_modified_on": "2026-01-01"}]}})"));
  const auto budgets = WaitFor(service_.FetchBudgetsAsync("secret-token"));
  ASSERT_TRUE(budgets.IsOk()) << budgets.Error().Message.toStdString();
  // The deleted b1 is gone and the others keep the order of the response.
  EXPECT_EQ(budgets.Value(), (std::vector<YnabApiBudget>{{"b2", "Second"}, {"b3", "Third"}}));
  ASSERT_EQ(server_.RequestCount(), 1);
  EXPECT_EQ(server_.Requests().front().Header("Authorization"), "Bearer secret-token");
}

// 401 and 429 have messages of their own, while 404 falls to the general network error with its
// code and reason. A null body and one without a budget list are reported alike.
TEST_F(YnabApiServiceTest, RefusalsAndBadBodiesOfTheBudgetList) {
  const struct {
    CannedResponse response;
    const char* message;
  } cases[] = {
      {CannedResponse::Json("{}", 401), "Invalid or expired Personal Access Token"},
      {CannedResponse::Json("{}", 429),
       "YNAB API rate limit exceeded. Please wait a few minutes and try again."},
      {CannedResponse::Json("{}", 404),
       "Network error: Response status code does not indicate success: 404 (Not Found)."},
      {CannedResponse::Json("null"), "Failed to parse budgets response"},
      {CannedResponse::Json(R"({"data": {}})"), "Failed to parse budgets response"},
  };
  for (const auto& c : cases) {
    // Replaces the answer of the previous case, so one service goes through all of them and a
    // refusal must not affect the next call.
    Answer("/budgets", c.response);
    const auto budgets = WaitFor(service_.FetchBudgetsAsync("t"));
    ASSERT_FALSE(budgets.IsOk());
    EXPECT_EQ(budgets.Error(), (Error{ErrorCode::YnabApi, QString::fromUtf8(c.message)}));
  }
}

TEST_F(YnabApiServiceTest, ARefusedConnectionIsANetworkError) {
  QUrl closed;
  {
    // The server lives just for this block. Its address is taken while it runs, and once it is
    // destroyed nothing listens there, so the connection is refused.
    LocalHttpServer gone;
    closed = gone.Url("/v1");
  }
  YnabApiService service(std::make_shared<HttpClientFactory>(), formatter_, closed);
  const auto budgets = WaitFor(service.FetchBudgetsAsync("t"));
  ASSERT_FALSE(budgets.IsOk());
  EXPECT_EQ(budgets.Error().Code, ErrorCode::YnabApi);
  EXPECT_TRUE(budgets.Error().Message.startsWith(QStringLiteral("Network error: ")))
      << budgets.Error().Message.toStdString();
}

TEST_F(YnabApiServiceTest, DownloadsAndConvertsABudget) {
  AnswerBudget();
  // Each collection answers late: requests sent one after another would arrive that far apart.
  for (const char* path : {"/accounts", "/transactions", "/categories", "/months"}) {
    // Copies the answer already set and puts it back with a delay. With 1500 ms on each, a client
    // that waits for one answer before the next request would spread the arrivals by at least that
    // much, so a spread below 1500 shows the requests overlapped.
    CannedResponse late = answers_.value(QStringLiteral("/v1/budgets/b1") + path);
    late.Delay = std::chrono::milliseconds(1500);
    Answer(QStringLiteral("/budgets/b1") + path, late);
  }
  // Set before the fetch, because the records take their symbol from the formatter; one of the
  // checks below expects the euro sign.
  formatter_->SetConfig({QStringLiteral("€"), SymbolPosition::After});
  const auto result = WaitFor(service_.FetchBudgetDataAsync("secret", "b1"));
  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();

  const QStringList paths = Paths();
  ASSERT_EQ(paths.size(), 6);
  // Compared as a set, since requests sent together may arrive in any order.
  EXPECT_EQ(QSet<QString>(paths.begin(), paths.begin() + 4),
            QSet<QString>({"/v1/budgets/b1/accounts", "/v1/budgets/b1/transactions",
                           "/v1/budgets/b1/categories", "/v1/budgets/b1/months"}));
  // The months follow after the four collections, in calendar order.
  EXPECT_EQ(paths.mid(4),
            QStringList({"/v1/budgets/b1/months/2026-01-01", "/v1/budgets/b1/months/2026-03-01"}));
  qint64 first = INT64_MAX;
  qint64 last = 0;
  for (int i = 0; i < 4; ++i) {
    first = std::min(first, arrivals_.value(paths[i]));
    last = std::max(last, arrivals_.value(paths[i]));
  }
  EXPECT_LT(last - first, 1500) << "the collection requests were not in flight together";
  for (const RecordedRequest& request : server_.Requests()) {
    EXPECT_EQ(request.Header("Authorization"), "Bearer secret");
  }

  const std::vector<Record>& records = *result.Value().Transactions;
  // Eight transactions and two budget allocations. t1, t5, t6, t8 and t9 give one record each, t2
  // and t3 give one together, t4 gives two for its remaining parts, and the deleted t7 none: 5 + 1
  // + 2 = 8.
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(Texts(records[0]),
            QStringList({"Assets:Checking -12.34", "Expenses:Bills:Rent 12.34"}));
  EXPECT_EQ(records[0].Postings->front().Amount->Amount, Decimal::Parse(u"-12.34"));
  EXPECT_EQ(records[0].Postings->front().Amount->Commodity.Symbol, u"€");
  EXPECT_EQ(records[0].Postings->front().ImportTag(), QStringLiteral("ynab:t1"));
  // The tag goes on the account's posting and not on the balancing one, so each imported record
  // carries its id once.
  EXPECT_FALSE(records[0].Postings->back().ImportTag().has_value());
  EXPECT_EQ(records[0].Status, ClearedStatus::Pending);
  // In an hledger journal a semicolon starts a comment, so one in a payee is turned into a comma.
  EXPECT_EQ(records[0].Payee, u"Shop, Co");
  // The carriage return and line feed in the memo become a single space, which keeps the memo on
  // one line.
  EXPECT_EQ(records[0].Memo(), u"a b");
  // The transfer is one record, though YNAB lists it under both accounts.
  EXPECT_EQ(Texts(records[1]), QStringList({"Assets:Checking -50", "Assets:Savings 50"}));
  // The split's deleted middle part gives no record; each part keeps its own memo.
  EXPECT_EQ(records[2].Postings->front().ImportTag(), QStringLiteral("ynab:s1"));
  EXPECT_EQ(records[2].Memo(), u"one");
  EXPECT_EQ(records[2].Payee, u"Market");
  // The category id zz is not in the category list, so the name sent with the part is used,
  // without a group.
  EXPECT_EQ(Texts(records[3]), QStringList({"Assets:Checking -15", "Expenses:Misc 15"}));
  EXPECT_EQ(records[3].Postings->front().ImportTag(), QStringLiteral("ynab:s3"));
  // s3 has no memo, and it does not take over the memo "parent" of the whole transaction.
  EXPECT_EQ(records[3].Memo(), u"");
  // An account that is off budget goes under Tracking, and a starting balance is set against
  // Equity:Opening Balances.
  EXPECT_EQ(Texts(records[4]),
            QStringList({"Tracking:Brokerage 100", "Equity:Opening Balances -100"}));
  // The closed account still gets its past transactions, although it is missing from the account
  // list checked further down.
  EXPECT_EQ(Texts(records[5]), QStringList({"Assets:Old Card -1", "Expenses:Bills:Rent 1"}));
  // t8 names the closed a5 as its transfer target and has no category, and its other side ends up
  // in Equity:Adjustment.
  EXPECT_EQ(Texts(records[6]), QStringList({"Assets:Checking -2", "Equity:Adjustment 2"}));
  // The hidden category Phone still names the expense here; being hidden only keeps it out of the
  // category list and the allocations.
  EXPECT_EQ(Texts(records[7]),
            QStringList({"Liabilities:CreditCard:amex Gold -3", "Expenses:Bills:Phone 3"}));
  // t9 says "Cleared" with a capital, which does not match the lower-case word, so it counts as
  // uncleared.
  EXPECT_EQ(records[7].Status, ClearedStatus::Uncleared);
  // The second posting has no amount and is left for hledger to infer. The square brackets mark
  // virtual postings that must balance among themselves.
  EXPECT_EQ(Texts(records[8]),
            QStringList({"[Budget:Bills:Rent] 900", "[Income:Ready to Assign] -"}));
  EXPECT_EQ(records[8].Date, QDate(2026, 1, 1));
  EXPECT_EQ(records[8].Payee, u"Budget allocation");
  EXPECT_EQ(Texts(records[9]).front(), u"[Budget:Bills:Rent] -25");
  EXPECT_EQ(records[9].Date, QDate(2026, 3, 1));

  // The closed Old Card is left out.
  EXPECT_EQ(*result.Value().Accounts,
            QStringList({"Assets:Checking", "Assets:Savings", "Liabilities:CreditCard:amex Gold",
                         "Tracking:Brokerage"}));
  // One visible category yields two accounts, one for spending and one for its budget.
  EXPECT_EQ(*result.Value().Categories, QStringList({"Expenses:Bills:Rent", "Budget:Bills:Rent"}));
}

// Two collections fail with different codes. The accounts' 429 is reported and not the
// transactions' 401, so the outcome does not depend on which answer arrives first.
TEST_F(YnabApiServiceTest, TheFirstFailingCollectionDecidesAndNoMonthIsAsked) {
  AnswerBudget();
  Answer("/budgets/b1/accounts", CannedResponse::Json("{}", 429));
  Answer("/budgets/b1/transactions", CannedResponse::Json("{}", 401));
  const auto limited = WaitFor(service_.FetchBudgetDataAsync("t", "b1"));
  ASSERT_FALSE(limited.IsOk());
  EXPECT_EQ(limited.Error().Message,
            "YNAB API rate limit exceeded. Please wait a few minutes and try again.");
  // All four collection requests had gone out, and no month request followed.
  EXPECT_EQ(server_.RequestCount(), 4);

  const auto unknown = WaitFor(service_.FetchBudgetDataAsync("t", "nope"));
  ASSERT_FALSE(unknown.IsOk());
  EXPECT_EQ(unknown.Error().Message,
            "Network error: Response status code does not indicate success: 404 (Not Found).");
  // For the unknown budget another four requests were sent, each answered with 404: 4 + 4 = 8.
  EXPECT_EQ(server_.RequestCount(), 8);
}

TEST_F(YnabApiServiceTest, MonthsAreAskedOneAtATimeAndARefusalStopsThem) {
  AnswerBudget();
  Answer("/budgets/b1/months", CannedResponse::Json(R"({"data": {"months": [
      {"month": "2026-01-01"}, {"month": "2026-02-01", "deleted": true}, {"month": "2026-03-01"},
      {"month": "2026-04-01"}, {"month": "2026-05-01"}]}})"));
  Answer("/budgets/b1/months/2026-04-01", CannedResponse::Json("{}", 429));
  // May has a good answer, so its absence from the paths below comes from the stop at April's 429.
  Answer("/budgets/b1/months/2026-05-01", CannedResponse::Json(January()));
  const auto result = WaitFor(service_.FetchBudgetDataAsync("t", "b1"));
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Message,
            "YNAB API rate limit exceeded. Please wait a few minutes and try again.");
  EXPECT_EQ(Paths().mid(4),
            QStringList({"/v1/budgets/b1/months/2026-01-01", "/v1/budgets/b1/months/2026-03-01",
                         "/v1/budgets/b1/months/2026-04-01"}));
}

TEST_F(YnabApiServiceTest, ANullBodyNamesTheAddress) {
  AnswerBudget();
  Answer("/budgets/b1/transactions", CannedResponse::Json("null"));
  const auto result = WaitFor(service_.FetchBudgetDataAsync("t", "b1"));
  ASSERT_FALSE(result.IsOk());
  // The error quotes the full address of the request, which tells the user's log which collection
  // was bad.
  EXPECT_EQ(result.Error(), (Error{ErrorCode::YnabApi, "Failed to parse response from " +
                                                           Address("/budgets/b1/transactions")}));
}

TEST_F(YnabApiServiceTest, IdsFromOutsideArePercentEncodedIntoThePath) {
  Answer("/budgets/../x?y#z/months", CannedResponse::Json(R"({"data": {"months": []}})"));
  // The result is ignored, because just the request targets matter here.
  WaitFor(service_.FetchBudgetDataAsync("t", "../x?y#z"));
  ASSERT_GE(server_.RequestCount(), 1);
  for (const RecordedRequest& request : server_.Requests()) {
    // Target is compared in its encoded form. Left as they are, the slash would split the id into
    // path segments, the question mark would start a query and the number sign would cut off the
    // rest.
    EXPECT_TRUE(request.Target.startsWith("/v1/budgets/..%2Fx%3Fy%23z/")) << request.Target.data();
  }
}

// --- a repeated download against the journal made from the first one ---

TEST_F(YnabApiServiceTest, ASecondDownloadShowsOnlyWhatChanged) {
  QTemporaryDir folder;
  AnswerBudget();
  const auto first = WaitFor(service_.FetchBudgetDataAsync("t", "b1"));
  ASSERT_TRUE(first.IsOk()) << first.Error().Message.toStdString();
  auto files = std::make_shared<DesktopFileSystem>();
  const QString journal_folder = folder.filePath("journal");
  // The first download becomes a journal on disk, written with "$", so the comparison later runs
  // against what was read back from files and not against the records in memory.
  ASSERT_TRUE(WaitFor(JournalWriter::WriteToJournalFolderAsync(
                          files, journal_folder, *first.Value().Transactions,
                          *first.Value().Accounts, *first.Value().Categories, "YNAB", "$"))
                  .IsOk());

  auto bus = std::make_shared<LocalBus>();
  auto journal = std::make_shared<JournalRepo>(files, bus);
  auto serializer = std::make_shared<const JournalSerializer>(formatter_);
  auto records = std::make_shared<RecordRepo>(journal, files, serializer, bus);
  auto accounts = std::make_shared<AccountRepo>(journal, files, serializer, records, bus);
  ASSERT_TRUE(WaitFor(journal->LoadAsync(journal_folder + "/main.journal")).IsOk());

  // YNAB changed a payee, added a transaction and raised January's rent.
  AnswerBudget(Transactions("Shop Renamed", R"(,
      {"id": "t10", "date": "2026-03-11", "amount": -4000, "account_id": "a1",
       "category_id": "c1", "payee_name": "New"})"));
  // Has to come after AnswerBudget, which would put January's rent back to 900000.
  Answer("/budgets/b1/months/2026-01-01", CannedResponse::Json(January(950000)));
  const auto second = WaitFor(service_.FetchBudgetDataAsync("t", "b1"));
  ASSERT_TRUE(second.IsOk());

  const auto loaded = WaitFor(records->GetAllAsync());
  const auto all_accounts = WaitFor(accounts->GetAllAsync());
  QStringList account_paths;
  QStringList category_paths;
  // Sorts the accounts by inferred type: the expense, budget and income ones count as categories
  // for the comparison, and the full list is passed as well.
  for (const Account& account : *all_accounts) {
    account_paths.append(account.Path.ToString());
    const AccountType type = account.Path.InferType();
    if (type == AccountType::Expense() || type == AccountType::Budget() ||
        type == AccountType::Income()) {
      category_paths.append(account.Path.ToString());
    }
  }
  YnabDiffService diff_service(serializer);
  const YnabDiffResult diff =
      diff_service.ComputeDiff(second.Value(), *loaded.Value(), account_paths, category_paths);
  ASSERT_EQ(diff.NewTransactions->size(), 1u);
  EXPECT_EQ(diff.NewTransactions->front().Payee, u"New");
  ASSERT_EQ(diff.Modifications->size(), 1u);
  // The old value is "Shop, Co" with a comma, as the journal holds the payee after conversion, so
  // the semicolon in the first download is not taken for a change.
  EXPECT_EQ(*diff.Modifications->front().ChangedFields,
            std::vector<FieldDiff>({{"Payee", "Shop, Co", "Shop Renamed"}}));
  // The rent for January exists in the journal with 900 and now comes as 950, so it is a conflict
  // to decide and not a new allocation.
  ASSERT_EQ(diff.BudgetConflicts->size(), 1u);
  EXPECT_EQ(diff.BudgetConflicts->front().YnabAmount, Money(Decimal::Parse(u"950"), "$"));
  EXPECT_TRUE(diff.NewBudgetAllocations->empty());
  EXPECT_TRUE(diff.NewAccounts->isEmpty());
  EXPECT_TRUE(diff.NewCategories->isEmpty());
  // The second download has 11 records. One is new, one modified and one in conflict, which leaves
  // 11 - 3 = 8 that the journal already has.
  EXPECT_EQ(diff.SkippedDuplicates(), 8);

  // Applies the chosen conflict; the new transaction is added in a separate step below.
  const Result<Unit> applied =
      WaitFor(diff_service.ApplyBaseAsync(diff, {diff.BudgetConflicts->front()}, accounts,
                                          std::make_shared<RecordRepoWriter>(records)));
  ASSERT_TRUE(applied.IsOk()) << applied.Error().Message.toStdString();
  ASSERT_TRUE(WaitFor(records->AddManyAsync(*diff.NewTransactions)).IsOk());
  // Runs the real hledger program on the result, which must be installed for this test to pass.
  const testing::PeerRun check = testing::RunPeer(
      QStringLiteral("hledger"), {"-f", journal_folder + "/main.journal", "check"});
  EXPECT_EQ(check.ExitCode, 0) << check.Output.toStdString();
  const testing::PeerRun balance = testing::RunPeer(
      QStringLiteral("hledger"),
      {"-f", journal_folder + "/main.journal", "balance", "Budget:Bills:Rent", "--no-total", "-N"});
  // January's 950 and March's -25 make 925. Had the conflict been added next to the old allocation
  // instead of replacing it, the balance would be 900 + 950 - 25 = 1825.
  EXPECT_TRUE(balance.Output.contains(QStringLiteral("925"))) << balance.Output.toStdString();
}

}  // namespace ynab_api_service_test
}  // namespace quintavel
