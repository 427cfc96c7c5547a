#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"

#include <QHostAddress>
#include <QTimeZone>

#include "Common/Exceptions.h"
#include "Infrastructure/Http/HttpStatusName.h"

namespace quintavel {

namespace {

Error SimpleFinError(QString message) { return Error{ErrorCode::SimpleFin, std::move(message)}; }

bool IsLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// Whether credentials or a secret answer may travel to `url`: https, or http on this machine.
bool IsSafeScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"https" || (scheme == u"http" && IsLoopbackHost(url.host()));
}

bool IsAbsoluteWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
         (scheme == u"http" || scheme == u"https");
}

// The standard Base64 alphabet, white space skipped, whole groups of four.
std::optional<QByteArray> DecodeBase64(QStringView text) {
  QByteArray compact;
  compact.reserve(text.size());
  for (const QChar c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
    const char16_t u = c.unicode();
    const bool alphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u'+' || u == u'/' || u == u'=';
    if (!alphabet) return std::nullopt;
    compact += static_cast<char>(u);
  }
  if (compact.size() % 4 != 0) return std::nullopt;
  const qsizetype padding = compact.endsWith("==") ? 2 : (compact.endsWith('=') ? 1 : 0);
  if (compact.left(compact.size() - padding).contains('=')) return std::nullopt;
  auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// Every byte of the UTF-8 form except A-Z, a-z, 0-9, "-", ".", "_" and "~" as %XX.
QString EncodeQueryValue(const QString& value) {
  return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%'));
}

std::optional<QDate> LocalDayOf(std::int64_t posted) {
  const QDateTime instant = QDateTime::fromSecsSinceEpoch(posted, Qt::UTC);
  if (!instant.isValid()) return std::nullopt;
  const QDate day = instant.toLocalTime().date();
  if (!day.isValid()) return std::nullopt;
  return day;
}

}  // namespace

SimpleFinService::SimpleFinService(std::shared_ptr<IHttpClientFactory> http)
    : http_(std::move(http)) {}

QString SimpleFinService::StatusMessage(int status_code) {
  const QString reason = HttpReasonPhrase(status_code);
  QString message = QStringLiteral("Response status code does not indicate success: ") +
                    QString::number(status_code);
  if (!reason.isEmpty()) message += QStringLiteral(" (") + reason + u')';
  return message + u'.';
}

std::optional<Decimal> SimpleFinService::ParseDecimal(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const auto strip_currency = [](QStringView value) {
    value = value.trimmed();
    if (value.startsWith(u'¤')) value = value.mid(1).trimmed();
    if (value.endsWith(u'¤')) value = value.chopped(1).trimmed();
    return value;
  };
  QStringView value = strip_currency(*text);
  bool negative = false;
  if (value.size() >= 2 && value.front() == u'(' && value.back() == u')') {
    negative = true;
    value = strip_currency(value.mid(1, value.size() - 2));
  }
  if (!value.isEmpty() && (value.front() == u'-' || value.front() == u'+')) {
    if (negative && value.front() == u'-') return std::nullopt;
    negative = negative || value.front() == u'-';
    value = strip_currency(value.mid(1));
  } else if (!value.isEmpty() && (value.back() == u'-' || value.back() == u'+')) {
    if (negative && value.back() == u'-') return std::nullopt;
    negative = negative || value.back() == u'-';
    value = strip_currency(value.chopped(1));
  }

  // Mantissa digits (integer part with group commas, then a fraction) and an exponent.
  QString integer_digits;
  QString fraction_digits;
  qsizetype i = 0;
  while (i < value.size() && ((value[i] >= u'0' && value[i] <= u'9') || value[i] == u',')) {
    if (value[i] != u',') integer_digits += value[i];
    ++i;
  }
  if (i < value.size() && value[i] == u'.') {
    ++i;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9') fraction_digits += value[i++];
  }
  if (integer_digits.isEmpty() && fraction_digits.isEmpty()) return std::nullopt;
  long long exponent = 0;
  if (i < value.size() && (value[i] == u'e' || value[i] == u'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) {
      exponent_negative = value[i] == u'-';
      ++i;
    }
    const qsizetype digits_start = i;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9') {
      exponent = std::min<long long>(exponent * 10 + (value[i].unicode() - u'0'), 100000);
      ++i;
    }
    if (i == digits_start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != value.size()) return std::nullopt;

  // Moves the decimal point by the exponent within the digit text, so nothing is rounded twice.
  QString digits = integer_digits + fraction_digits;
  qsizetype point = integer_digits.size() + exponent;
  const bool all_zero =
      std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
  if (all_zero) return Decimal::Zero;
  if (point > 40) return std::nullopt;  // beyond any decimal
  if (point < -40) return Decimal::Zero;
  if (point < 0) {
    digits.prepend(QString(-point, u'0'));
    point = 0;
  }
  if (point > digits.size()) digits.append(QString(point - digits.size(), u'0'));
  QString plain = (negative ? QStringLiteral("-") : QString()) +
                  (point == 0 ? QStringLiteral("0") : digits.left(point));
  if (point < digits.size()) plain += u'.' + digits.mid(point);
  return Decimal::TryParse(plain);
}

Result<SimpleFinService::AuthenticatedClient> SimpleFinService::CreateAuthenticatedClient(
    const QString& access_url) const {
  const QUrl url(access_url, QUrl::StrictMode);
  if (!IsAbsoluteWebUrl(url)) {
    return SimpleFinError(QStringLiteral("The access URL is not an absolute https address."));
  }
  if (!IsSafeScheme(url)) {
    return SimpleFinError(
        QStringLiteral("The access URL must use https, so that its credentials stay private."));
  }

  const QString user_info = url.userInfo(QUrl::FullyEncoded);
  const qsizetype colon = user_info.indexOf(u':');
  const QString user = colon < 0 ? user_info : user_info.left(colon);
  const QString password = colon < 0 ? QString() : user_info.mid(colon + 1);
  const QByteArray credentials = QByteArray::fromPercentEncoding(user.toLatin1()) + ':' +
                                 QByteArray::fromPercentEncoding(password.toLatin1());

  QUrl base;
  base.setScheme(url.scheme().toLower());
  base.setHost(url.host());
  const int default_port = base.scheme() == u"https" ? 443 : 80;
  if (url.port() != -1 && url.port() != default_port) base.setPort(url.port());
  QString path = url.path(QUrl::FullyEncoded);
  while (path.endsWith(u'/')) path.chop(1);
  base.setPath(path, QUrl::TolerantMode);

  return AuthenticatedClient{.Client = http_->CreateClient(),
                             .BaseAddress = base.toString(QUrl::FullyEncoded),
                             .Authorization = "Basic " + credentials.toBase64()};
}

QCoro::Task<Result<QString>> SimpleFinService::ClaimAccessUrlAsync(QString setup_token,
                                                                   CancellationToken cancel) {
  const auto decoded = DecodeBase64(QStringView(setup_token).trimmed());
  const Error undecodable = SimpleFinError(QStringLiteral("Invalid setup token: could not decode"));
  if (!decoded) co_return undecodable;
  const QString claim_text = QString::fromUtf8(*decoded).trimmed();
  const QUrl claim_url(claim_text, QUrl::StrictMode);
  if (!IsAbsoluteWebUrl(claim_url)) co_return undecodable;
  // The answer is the access URL itself, a secret: it may only come back over https.
  if (!IsSafeScheme(claim_url)) {
    co_return SimpleFinError(
        QStringLiteral("Invalid setup token: the claim address must use https"));
  }

  HttpRequest request;
  request.Method = "POST";
  request.Url = claim_url;
  request.Url.setUserInfo(QString());
  std::shared_ptr<IHttpClient> client = http_->CreateClient();
  Result<HttpResponse> answer = co_await client->SendAsync(std::move(request), cancel);
  const QString prefix = QStringLiteral("Failed to claim access URL: ");
  if (!answer.IsOk()) co_return SimpleFinError(prefix + answer.Error().Message);
  if (!answer.Value().IsSuccess()) {
    co_return SimpleFinError(prefix + StatusMessage(answer.Value().StatusCode));
  }
  const QString body = QString::fromUtf8(answer.Value().Body).trimmed();
  if (body.isEmpty()) co_return SimpleFinError(QStringLiteral("Claim response was empty"));
  co_return body;
}

QCoro::Task<Result<SimpleFinAccountSetResponse>> SimpleFinService::GetAccountSetAsync(
    QString access_url, QString target, QString prefix, QString null_message,
    CancellationToken cancel) {
  Result<AuthenticatedClient> client = CreateAuthenticatedClient(access_url);
  if (!client.IsOk()) co_return SimpleFinError(prefix + client.Error().Message);
  const AuthenticatedClient& bridge = client.Value();
  HttpRequest request;
  request.Url = QUrl::fromEncoded((bridge.BaseAddress + target).toUtf8(), QUrl::StrictMode);
  request.Headers.append({"Authorization", bridge.Authorization});
  Result<HttpResponse> answer = co_await bridge.Client->SendAsync(std::move(request), cancel);
  if (!answer.IsOk()) co_return SimpleFinError(prefix + answer.Error().Message);
  if (!answer.Value().IsSuccess()) {
    co_return SimpleFinError(prefix + StatusMessage(answer.Value().StatusCode));
  }
  std::optional<SimpleFinAccountSetResponse> response;
  try {
    response = SimpleFinJsonContext::Deserialize(answer.Value().Body);
  } catch (...) {
    co_return SimpleFinError(prefix + ExceptionMessage(std::current_exception()));
  }
  if (!response) co_return SimpleFinError(null_message);
  if (!response->Errors.empty()) {
    co_return SimpleFinError(
        QStringList(response->Errors.begin(), response->Errors.end()).join(QStringLiteral("; ")));
  }
  co_return std::move(*response);
}

QCoro::Task<Result<std::vector<SimpleFinAccount>>> SimpleFinService::FetchAccountsAsync(
    QString access_url, CancellationToken cancel) {
  Result<SimpleFinAccountSetResponse> response = co_await GetAccountSetAsync(
      std::move(access_url), QStringLiteral("/accounts"),
      QStringLiteral("Failed to fetch accounts: "),
      QStringLiteral("Failed to parse account response"), std::move(cancel));
  if (!response.IsOk()) co_return response.Error();
  std::vector<SimpleFinAccount> accounts;
  for (const SimpleFinAccountDto& dto : response.Value().Accounts) {
    accounts.push_back(
        SimpleFinAccount{.Id = dto.Id.value_or(QString()),
                         .Name = dto.Name.value_or(QString()),
                         .OrgName = dto.Org && dto.Org->Name ? *dto.Org->Name : QStringLiteral(""),
                         .Balance = ParseDecimal(dto.Balance).value_or(Decimal::Zero),
                         .Currency = dto.Currency});
  }
  co_return accounts;
}

QCoro::Task<Result<std::vector<SimpleFinTransaction>>> SimpleFinService::FetchTransactionsAsync(
    QString access_url, std::vector<QString> account_ids, std::optional<QDateTime> start,
    CancellationToken cancel) {
  QStringList items{QStringLiteral("pending=1")};
  if (start) items << QStringLiteral("start-date=") + QString::number(start->toSecsSinceEpoch());
  for (const QString& id : account_ids) items << QStringLiteral("account=") + EncodeQueryValue(id);
  Result<SimpleFinAccountSetResponse> response = co_await GetAccountSetAsync(
      std::move(access_url), QStringLiteral("/accounts?") + items.join(u'&'),
      QStringLiteral("Failed to fetch transactions: "),
      QStringLiteral("Failed to parse transaction response"), std::move(cancel));
  if (!response.IsOk()) co_return response.Error();

  std::vector<SimpleFinTransaction> transactions;
  for (const SimpleFinAccountDto& account : response.Value().Accounts) {
    for (const SimpleFinTransactionDto& dto : account.Transactions) {
      SimpleFinTransaction transaction{.Id = dto.Id.value_or(QString()),
                                       .AccountId = account.Id.value_or(QString()),
                                       .Description = dto.Description.value_or(QString()),
                                       .Payee = dto.Payee,
                                       .IsPending = dto.Pending.value_or(false)};
      // A transaction without a readable amount or posting time is refused rather than
      // imported as 0 or as today's.
      const auto amount = ParseDecimal(dto.Amount);
      const auto day = dto.Posted > 0 ? LocalDayOf(dto.Posted) : std::nullopt;
      if (!dto.Amount) {
        transaction.Error = QStringLiteral("Missing amount");
      } else if (!amount) {
        transaction.Error = QStringLiteral("Invalid amount: ") + *dto.Amount;
      } else if (dto.Posted <= 0) {
        transaction.Error = QStringLiteral("Missing date");
      } else if (!day) {
        transaction.Error = QStringLiteral("Invalid date: ") + QString::number(dto.Posted);
      }
      if (amount) transaction.Amount = *amount;
      if (day) transaction.Date = *day;
      transactions.push_back(std::move(transaction));
    }
  }
  co_return transactions;
}

}  // namespace quintavel
