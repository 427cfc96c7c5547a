#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/ICredentialStore.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Import/ImportTestSupport.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinConnection.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::RecordedRequest;
using testing::WaitFor;

QByteArray Basic(const QByteArray& user_and_password) {
  return "Basic " + user_and_password.toBase64();
}

// A bridge on 127.0.0.1 that answers like SimpleFIN: the claim path gives an access URL, every
// other path the JSON that the test sets.
class SimpleFinServiceTest : public ::testing::Test {
 protected:
  SimpleFinServiceTest() {
    server_.SetHandler([this](const RecordedRequest& request) {
      if (request.Path().startsWith(u"/claim/")) return claim_answer_;
      return bridge_answer_;
    });
  }

  // The bridge's access URL, with credentials that need percent-encoding.
  QString AccessUrl(const QString& path = QStringLiteral("/simplefin/")) const {
    return QStringLiteral("http://user:p%40ss:word@127.0.0.1:%1%2").arg(server_.Port()).arg(path);
  }

  QString SetupToken(const QString& claim_path = QStringLiteral("/claim/abc")) const {
    return QString::fromLatin1(server_.Url(claim_path).toString().toUtf8().toBase64());
  }

  void Answer(const QByteArray& json, int status = 200) {
    bridge_answer_ = CannedResponse::Json(json, status);
  }

  std::vector<SimpleFinTransaction> TransactionsOk(const QByteArray& json) {
    Answer(json);
    auto result = WaitFor(service_.FetchTransactionsAsync(AccessUrl(), {}, std::nullopt));
    EXPECT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
    return result.IsOk() ? std::move(result).Value() : std::vector<SimpleFinTransaction>{};
  }

  LocalHttpServer server_;
  CannedResponse claim_answer_ = CannedResponse::Text("");
  CannedResponse bridge_answer_ = CannedResponse::Json(R"j({"errors": [], "accounts": []})j");
  std::shared_ptr<HttpClientFactory> factory_ = std::make_shared<HttpClientFactory>();
  SimpleFinService service_{factory_};
};

TEST_F(SimpleFinServiceTest, ClaimPostsToTheDecodedUrlWithoutCredentials) {
  claim_answer_ = CannedResponse::Text("  https://u:p@bridge.example/simplefin\n");
  const auto claimed =
      WaitFor(service_.ClaimAccessUrlAsync(QStringLiteral(" \n") + SetupToken() + "\r\n "));
  ASSERT_TRUE(claimed.IsOk()) << claimed.Error().Message.toStdString();
  EXPECT_EQ(claimed.Value(), "https://u:p@bridge.example/simplefin");
  ASSERT_EQ(server_.RequestCount(), 1);
  const RecordedRequest request = server_.Requests()[0];
  EXPECT_EQ(request.Method, "POST");
  EXPECT_EQ(request.Target, "/claim/abc");
  EXPECT_TRUE(request.Body.isEmpty());
  EXPECT_TRUE(request.Header("Authorization").isEmpty());
}

TEST_F(SimpleFinServiceTest, ClaimFailures) {
  const Error undecodable{ErrorCode::SimpleFin, "Invalid setup token: could not decode"};
  for (const QString& token :
       {QStringLiteral("not base64!"), QStringLiteral("abc"),
        QString::fromLatin1(QByteArray("no url here").toBase64()), QString()}) {
    EXPECT_EQ(WaitFor(service_.ClaimAccessUrlAsync(token)).Error(), undecodable)
        << token.toStdString();
  }
  EXPECT_EQ(server_.RequestCount(), 0);

  const QString plain_http =
      QString::fromLatin1(QByteArray("http://bridge.example/claim/x").toBase64());
  EXPECT_EQ(WaitFor(service_.ClaimAccessUrlAsync(plain_http)).Error().Message,
            "Invalid setup token: the claim address must use https");

  claim_answer_ = CannedResponse::Text("no", 403);
  EXPECT_EQ(WaitFor(service_.ClaimAccessUrlAsync(SetupToken())).Error(),
            (Error{ErrorCode::SimpleFin,
                   "Failed to claim access URL: Response status code does not indicate success: "
                   "403 (Forbidden)."}));

  claim_answer_ = CannedResponse::Text(" \n\t ");
  EXPECT_EQ(WaitFor(service_.ClaimAccessUrlAsync(SetupToken())).Error().Message,
            "Claim response was empty");
}

TEST_F(SimpleFinServiceTest, AccountsAreFetchedWithTheAccessUrlsBasicCredentials) {
  Answer(R"j({"accounts": [
      {"id": "A1", "name": "Checking", "org": {"name": "First Bank"}, "balance": "1,234.56",
       "currency": "USD", "transactions": [{"id": "ignored"}], "extra": [1, 2]},
      {"id": "A2", "name": "Card", "balance": "(45.10)"},
      {"id": "A3", "name": "Odd", "org": {}, "balance": "n/a"}]})j");
  const auto accounts = WaitFor(service_.FetchAccountsAsync(AccessUrl()));
  ASSERT_TRUE(accounts.IsOk()) << accounts.Error().Message.toStdString();
  EXPECT_EQ(accounts.Value(),
            (std::vector<SimpleFinAccount>{
                {.Id = "A1",
                 .Name = "Checking",
                 .OrgName = "First Bank",
                 .Balance = Dec("1234.56"),
                 .Currency = "USD"},
                {.Id = "A2", .Name = "Card", .OrgName = "", .Balance = Dec("-45.10")},
                {.Id = "A3", .Name = "Odd", .OrgName = "", .Balance = Decimal::Zero}}));
  const RecordedRequest request = server_.Requests().back();
  EXPECT_EQ(request.Method, "GET");
  EXPECT_EQ(request.Target, "/simplefin/accounts");
  // The encoded "@" is sent decoded and the password keeps its colon.
  EXPECT_EQ(request.Header("Authorization"), Basic("user:p@ss:word"));
}

TEST_F(SimpleFinServiceTest, AccessUrlWithoutUserInformationSendsAnEmptyPair) {
  Answer(R"j({"accounts": []})j");
  const QString bare = QStringLiteral("http://127.0.0.1:%1/sf").arg(server_.Port());
  ASSERT_TRUE(WaitFor(service_.FetchAccountsAsync(bare)).IsOk());
  EXPECT_EQ(server_.Requests().back().Header("Authorization"), Basic(":"));
  EXPECT_EQ(server_.Requests().back().Target, "/sf/accounts");
}

// For the checks that never reach the network.
class NoNetwork final : public IHttpClientFactory {
 public:
  std::shared_ptr<IHttpClient> CreateClient(const QString&) override { return nullptr; }
};

TEST(SimpleFinAddressTest, BaseAddressLeavesOutCredentialsDefaultPortQueryAndTrailingSlashes) {
  const SimpleFinService service(std::make_shared<NoNetwork>());
  const auto client =
      service.CreateAuthenticatedClient("https://a:b@bridge.example:443/simple%20fin//?x=1#f");
  ASSERT_TRUE(client.IsOk());
  EXPECT_EQ(client.Value().BaseAddress, "https://bridge.example/simple%20fin");
  EXPECT_EQ(client.Value().Authorization, Basic("a:b"));
  EXPECT_EQ(service.CreateAuthenticatedClient("https://bridge.example:8443/").Value().BaseAddress,
            "https://bridge.example:8443");
  EXPECT_TRUE(service.CreateAuthenticatedClient(QStringLiteral("http://u:p@localhost:9/x")).IsOk());
  EXPECT_TRUE(service.CreateAuthenticatedClient(QStringLiteral("http://u:p@[::1]:9/x")).IsOk());
}

TEST_F(SimpleFinServiceTest, CredentialsNeverGoOverPlainHttpToAnotherMachine) {
  for (const QString& url : {QStringLiteral("http://user:secret@bridge.example/simplefin"),
                             QStringLiteral("ftp://user:secret@127.0.0.1/simplefin"),
                             QStringLiteral("not a url"), QStringLiteral("/relative")}) {
    const auto accounts = WaitFor(service_.FetchAccountsAsync(url));
    ASSERT_FALSE(accounts.IsOk()) << url.toStdString();
    EXPECT_EQ(accounts.Error().Code, ErrorCode::SimpleFin);
    EXPECT_TRUE(accounts.Error().Message.startsWith("Failed to fetch accounts: "));
    EXPECT_FALSE(accounts.Error().Message.contains(u"secret"));
  }
  EXPECT_EQ(server_.RequestCount(), 0);
}

TEST_F(SimpleFinServiceTest, TransactionQueryItemsInOrder) {
  Answer(R"j({"accounts": []})j");
  ASSERT_TRUE(WaitFor(service_.FetchTransactionsAsync(AccessUrl(), {}, std::nullopt)).IsOk());
  EXPECT_EQ(server_.Requests().back().Target, "/simplefin/accounts?pending=1");

  const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'750, Qt::UTC);
  ASSERT_TRUE(WaitFor(service_.FetchTransactionsAsync(
                          AccessUrl(), {QStringLiteral("a/b"), QStringLiteral("c d~é")}, start))
                  .IsOk());
  EXPECT_EQ(
      server_.Requests().back().Target,
      "/simplefin/accounts?pending=1&start-date=1700000000&account=a%2Fb&account=c%20d~%C3%A9");
}

TEST_F(SimpleFinServiceTest, TransactionsComeAccountByAccountInResponseOrder) {
  const auto transactions = TransactionsOk(R"j({"accounts": [
      {"id": "A1", "transactions": [
         {"id": "t1", "posted": 1705320000, "amount": "-12.50", "description": "Coffee",
          "payee": "Cafe", "pending": true},
         {"id": "t2", "posted": 1705406400, "amount": "100", "description": "Pay",
          "pending": null}]},
      {"id": "A2", "transactions": [
         {"id": "t3", "posted": 1705320000, "amount": "1", "description": "Other"}]}]})j");
  ASSERT_EQ(transactions.size(), 3u);
  const QDate day = QDateTime::fromSecsSinceEpoch(1705320000, Qt::UTC).toLocalTime().date();
  EXPECT_EQ(transactions[0], (SimpleFinTransaction{.Id = "t1",
                                                   .AccountId = "A1",
                                                   .Date = day,
                                                   .Amount = Dec("-12.50"),
                                                   .Description = "Coffee",
                                                   .Payee = "Cafe",
                                                   .IsPending = true}));
  EXPECT_FALSE(transactions[1].IsPending);
  EXPECT_EQ(transactions[1].Payee, std::nullopt);
  EXPECT_EQ(transactions[2].AccountId, "A2");
  EXPECT_EQ(transactions[2].Id, "t3");
}

TEST_F(SimpleFinServiceTest, PostingInstantBecomesTheLocalDay) {
  // 23:30 UTC on the 4th: the day of this machine's time zone.
  const qint64 posted = QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
  const auto transactions = TransactionsOk(
      QStringLiteral(R"j({"accounts": [{"id": "A", "transactions": [{"id": "t", "posted": %1,
                       "amount": "1"}]}]})j")
          .arg(posted)
          .toUtf8());
  ASSERT_EQ(transactions.size(), 1u);
  EXPECT_EQ(transactions[0].Date,
            QDateTime::fromSecsSinceEpoch(posted, Qt::UTC).toLocalTime().date());
}

struct TransactionCase {
  const char* name;
  QByteArray members;  // of the transaction object
  std::optional<const char*> amount;
  std::optional<const char*> error;
};

class SimpleFinTransactionCaseTest : public SimpleFinServiceTest,
                                     public ::testing::WithParamInterface<TransactionCase> {};

TEST_P(SimpleFinTransactionCaseTest, AmountAndDateOrAnErrorRow) {
  const auto transactions =
      TransactionsOk(R"j({"accounts": [{"id": "A", "transactions": [{"id": "t", )j" +
                     GetParam().members + "}]}]}");
  ASSERT_EQ(transactions.size(), 1u);
  const SimpleFinTransaction& row = transactions[0];
  if (GetParam().error) {
    EXPECT_EQ(row.Error, QString::fromUtf8(*GetParam().error));
    EXPECT_FALSE(row.IsValid());
  } else {
    EXPECT_EQ(row.Error, std::nullopt);
  }
  if (GetParam().amount) {
    EXPECT_EQ(row.Amount, Dec(*GetParam().amount));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SimpleFinTransactionCaseTest,
    ::testing::Values(
        TransactionCase{
            "LeadingMinus", R"j("posted": 1705320000, "amount": "-12.50")j", "-12.50", {}},
        TransactionCase{
            "Parentheses", R"j("posted": 1705320000, "amount": "(12.50)")j", "-12.50", {}},
        TransactionCase{
            "TrailingMinus", R"j("posted": 1705320000, "amount": "12.50-")j", "-12.50", {}},
        TransactionCase{
            "GroupComma", R"j("posted": 1705320000, "amount": "1,234.56")j", "1234.56", {}},
        TransactionCase{"Exponent", R"j("posted": 1705320000, "amount": " 1.5E2 ")j", "150", {}},
        TransactionCase{"AbsentAmount", R"j("posted": 1705320000)j", {}, "Missing amount"},
        TransactionCase{
            "NullAmount", R"j("posted": 1705320000, "amount": null)j", {}, "Missing amount"},
        TransactionCase{
            "EmptyAmount", R"j("posted": 1705320000, "amount": "")j", {}, "Invalid amount: "},
        TransactionCase{
            "Letters", R"j("posted": 1705320000, "amount": "abc")j", {}, "Invalid amount: abc"},
        TransactionCase{
            "DollarSign", R"j("posted": 1705320000, "amount": "$12")j", {}, "Invalid amount: $12"},
        TransactionCase{"PostedZero", R"j("posted": 0, "amount": "1")j", "1", "Missing date"},
        TransactionCase{"PostedNegative", R"j("posted": -5, "amount": "1")j", "1", "Missing date"},
        TransactionCase{"PostedAbsent", R"j("amount": "1")j", "1", "Missing date"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimpleFinServiceTest, BridgeErrorsAreJoinedEvenWithAccounts) {
  Answer(R"j({"errors": ["Connection to First Bank lost", "Re-authenticate"],
             "accounts": [{"id": "A"}]})j");
  EXPECT_EQ(WaitFor(service_.FetchAccountsAsync(AccessUrl())).Error(),
            (Error{ErrorCode::SimpleFin, "Connection to First Bank lost; Re-authenticate"}));
  EXPECT_EQ(WaitFor(service_.FetchTransactionsAsync(AccessUrl(), {}, std::nullopt)).Error().Message,
            "Connection to First Bank lost; Re-authenticate");
  Answer(R"j({"errors": null, "accounts": [{"id": "A"}]})j");
  EXPECT_TRUE(WaitFor(service_.FetchAccountsAsync(AccessUrl())).IsOk());
}

TEST_F(SimpleFinServiceTest, UnreadableAnswersFailWithTheOperationsPrefix) {
  Answer("null");
  EXPECT_EQ(WaitFor(service_.FetchAccountsAsync(AccessUrl())).Error().Message,
            "Failed to parse account response");
  EXPECT_EQ(WaitFor(service_.FetchTransactionsAsync(AccessUrl(), {}, std::nullopt)).Error().Message,
            "Failed to parse transaction response");

  for (const QByteArray& body :
       {QByteArray(""), QByteArray("<html>"), QByteArray(R"j({"accounts": [{"id": 7}]})j"),
        QByteArray(R"j({"accounts": [{"id": "A", "transactions": [{"posted": "1705320000"}]}]})j"),
        QByteArray(R"j({"accounts": [{"id": "A", "transactions": [{"posted": 1.5}]}]})j"),
        QByteArray(R"j({"accounts": [{"id": "A", "transactions": [{"posted": null}]}]})j"),
        QByteArray(R"j({"accounts": [{"id": "A", "transactions": [{"pending": "yes"}]}]})j"),
        QByteArray(R"j({"accounts": [], /* comment */ "errors": []})j"),
        QByteArray(R"j({"accounts": [],})j")}) {
    Answer(body);
    const auto fetched = WaitFor(service_.FetchTransactionsAsync(AccessUrl(), {}, std::nullopt));
    ASSERT_FALSE(fetched.IsOk()) << body.toStdString();
    EXPECT_TRUE(fetched.Error().Message.startsWith("Failed to fetch transactions: "))
        << fetched.Error().Message.toStdString();
  }

  Answer(R"j({"accounts": []})j", 403);
  EXPECT_EQ(WaitFor(service_.FetchAccountsAsync(AccessUrl())).Error().Message,
            "Failed to fetch accounts: Response status code does not indicate success: 403 "
            "(Forbidden).");
  Answer(R"j({"accounts": []})j", 599);
  EXPECT_EQ(WaitFor(service_.FetchAccountsAsync(AccessUrl())).Error().Message,
            "Failed to fetch accounts: Response status code does not indicate success: 599.");
}

TEST_F(SimpleFinServiceTest, TransportFailuresNeverQuoteTheCredentials) {
  const QString unreachable = QStringLiteral("http://user:topsecret@127.0.0.1:1/simplefin");
  const auto accounts = WaitFor(service_.FetchAccountsAsync(unreachable));
  ASSERT_FALSE(accounts.IsOk());
  EXPECT_TRUE(accounts.Error().Message.startsWith("Failed to fetch accounts: "));
  EXPECT_FALSE(accounts.Error().Message.contains(u"topsecret"));
  EXPECT_FALSE(accounts.Error().Message.contains(u"user"));
}

struct DecimalCase {
  const char* name;
  std::optional<QString> text;
  std::optional<const char*> value;
};

class SimpleFinDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(SimpleFinDecimalTest, ReadsEveryInvariantNumberForm) {
  const auto value = SimpleFinService::ParseDecimal(GetParam().text);
  if (GetParam().value) {
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Dec(*GetParam().value));
  } else {
    EXPECT_EQ(value, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SimpleFinDecimalTest,
    ::testing::Values(
        DecimalCase{"Absent", std::nullopt, {}}, DecimalCase{"Plain", "12.50", "12.50"},
        DecimalCase{"Spaces", "  +7 ", "7"}, DecimalCase{"CurrencySign", QStringLiteral("¤5"), "5"},
        DecimalCase{"NegativeExponent", "1.5E-2", "0.015"},
        DecimalCase{"ExponentBeyondTheFraction", "123e-30", "0.0000000000000000000000000001"},
        DecimalCase{"ZeroWithHugeExponent", "0e999", "0"}, DecimalCase{"TooLarge", "1e40", {}},
        DecimalCase{"Empty", "", {}}, DecimalCase{"OnlySign", "-", {}},
        DecimalCase{"TwoPoints", "1.2.3", {}}, DecimalCase{"GroupInFraction", "1.2,3", {}},
        DecimalCase{"DoubleNegative", "(-5)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Secrets in memory, as the keychain would hold them.
class MemorySecrets final : public ICredentialStore {
 public:
  QCoro::Task<> DeleteCredentialAsync(QString, CancellationToken) override { co_return; }
  QCoro::Task<bool> HasCredentialAsync(QString, CancellationToken) override { co_return false; }
  QCoro::Task<bool> SetBankCredentialAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<bool> SetSecretAsync(QString key, QString value, CancellationToken) override {
    if (refuse_writes) co_return false;
    if (value.isEmpty()) {
      secrets.remove(key);
    } else {
      secrets.insert(key, value);
    }
    co_return true;
  }
  QCoro::Task<std::optional<QString>> GetSecretAsync(QString key, CancellationToken) override {
    if (!secrets.contains(key)) co_return std::nullopt;
    co_return secrets.value(key);
  }

  QHash<QString, QString> secrets;
  bool refuse_writes = false;
};

TEST_F(SimpleFinServiceTest, ConnectionKeepsTheAccessUrlOnlyInTheSecretStore) {
  auto secrets = std::make_shared<MemorySecrets>();
  SimpleFinConnection connection(std::make_shared<SimpleFinService>(factory_), secrets);
  EXPECT_FALSE(WaitFor(connection.IsConnectedAsync()));
  EXPECT_EQ(WaitFor(connection.FetchAccountsAsync()).Error().Message,
            "Not connected to SimpleFIN: claim a setup token first");

  claim_answer_ = CannedResponse::Text(AccessUrl().toUtf8());
  ASSERT_TRUE(WaitFor(connection.ConnectAsync(SetupToken())).IsOk());
  EXPECT_EQ(secrets->secrets.value("simplefin_access_url"), AccessUrl());
  EXPECT_TRUE(WaitFor(connection.IsConnectedAsync()));

  Answer(R"j({"accounts": [{"id": "A1", "name": "Checking"}]})j");
  const auto accounts = WaitFor(connection.FetchAccountsAsync());
  ASSERT_TRUE(accounts.IsOk());
  EXPECT_EQ(accounts.Value().size(), 1u);
  EXPECT_EQ(server_.Requests().back().Header("Authorization"), Basic("user:p@ss:word"));
  ASSERT_TRUE(WaitFor(connection.FetchTransactionsAsync({"A1"}, std::nullopt)).IsOk());
  EXPECT_EQ(server_.Requests().back().Target, "/simplefin/accounts?pending=1&account=A1");

  ASSERT_TRUE(WaitFor(connection.DisconnectAsync()).IsOk());
  EXPECT_FALSE(WaitFor(connection.IsConnectedAsync()));

  secrets->refuse_writes = true;
  EXPECT_EQ(WaitFor(connection.ConnectAsync(SetupToken())).Error().Message,
            "The SimpleFIN access could not be saved in the keychain");
}

}  // namespace
}  // namespace quintavel
