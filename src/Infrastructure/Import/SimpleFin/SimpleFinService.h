#pragma once

#include <QByteArray>
#include <QUrl>
#include <memory>

#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/ISimpleFinService.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinJsonContext.h"

namespace quintavel {

// The SimpleFIN bridge client over the default HTTP client: every operation takes a fresh client
// and drops it at its end, and every request has the client's 100-second time-out. The access
// URL's credentials travel only in the Authorization header of https requests (http only to the
// loopback interface); request addresses and failure texts never carry them.
class SimpleFinService final : public ISimpleFinService {
 public:
  explicit SimpleFinService(std::shared_ptr<IHttpClientFactory> http);

  QCoro::Task<Result<QString>> ClaimAccessUrlAsync(QString setup_token,
                                                   CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SimpleFinAccount>>> FetchAccountsAsync(
      QString access_url, CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::vector<SimpleFinTransaction>>> FetchTransactionsAsync(
      QString access_url, std::vector<QString> account_ids, std::optional<QDateTime> start,
      CancellationToken cancel = {}) override;

  // A client for the bridge behind an access URL: the base address (scheme, host, a port other
  // than the scheme's default, the path without trailing "/"; no credentials, query or fragment)
  // and the Basic credentials of its user information.
  struct AuthenticatedClient {
    std::shared_ptr<IHttpClient> Client;
    QString BaseAddress;
    QByteArray Authorization;
  };
  // Fails (with a message that never quotes the URL) for a text that is no absolute http or https
  // URL, and for plain http to anything but the loopback interface.
  Result<AuthenticatedClient> CreateAuthenticatedClient(const QString& access_url) const;

  // The bridge's decimal texts: white space, a leading or trailing sign, parentheses, group
  // commas in the integer part, "." as the decimal point, an exponent, the sign "¤". Nothing for
  // an absent, unreadable or out-of-range text.
  static std::optional<Decimal> ParseDecimal(const std::optional<QString>& text);

  // "Response status code does not indicate success: 403 (Forbidden)."
  static QString StatusMessage(int status_code);

 private:
  // GETs `target` (path and query below the base address) and reads the answer. The document
  // null fails with `null_message`, the bridge's errors with their texts, anything else with
  // `prefix` and the failure's message.
  QCoro::Task<Result<SimpleFinAccountSetResponse>> GetAccountSetAsync(QString access_url,
                                                                      QString target,
                                                                      QString prefix,
                                                                      QString null_message,
                                                                      CancellationToken cancel);

  std::shared_ptr<IHttpClientFactory> http_;
};

}  // namespace quintavel
