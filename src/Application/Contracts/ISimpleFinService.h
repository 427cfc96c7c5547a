#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Result.h"

namespace quintavel {

// One account behind a SimpleFIN access URL.
struct SimpleFinAccount {
  QString Id{};
  QString Name{};
  // The institution's name; "" when the bridge names none.
  QString OrgName{};
  // 0 when the bridge sends none or an unreadable one.
  Decimal Balance{};
  std::optional<QString> Currency{};

  bool operator==(const SimpleFinAccount&) const = default;
  QString ToString() const;
};

// One transaction of an account, pending ones included: a readable one, or one that carries the
// reason it cannot be imported (Error) and must be left out.
struct SimpleFinTransaction {
  QString Id{};
  // The "id" of the account it arrived under.
  QString AccountId{};
  // The local calendar day of the posting instant.
  QDate Date{};
  // Signed as the bridge sends it.
  Decimal Amount{};
  QString Description{};
  std::optional<QString> Payee{};
  bool IsPending = false;
  std::optional<QString> Error{};

  bool IsValid() const noexcept { return !Error.has_value(); }

  bool operator==(const SimpleFinTransaction&) const = default;
  QString ToString() const;
};

// The client of the SimpleFIN bridge protocol. Every failure has the code SimpleFin. Keeps
// nothing between calls, and never writes a setup token, an access URL or a credential anywhere:
// the access URL is a secret that the caller keeps in the secret store under kAccessUrlSecretKey
// (SimpleFinConnection does that). An access URL must use https; plain http is accepted only for
// the loopback interface.
class ISimpleFinService {
 public:
  static inline const QString kAccessUrlSecretKey = QStringLiteral("simplefin_access_url");

  virtual ~ISimpleFinService() = default;

  // Exchanges a setup token (the Base64 form of a claim URL) for an access URL.
  virtual QCoro::Task<Result<QString>> ClaimAccessUrlAsync(QString setup_token,
                                                           CancellationToken cancel = {}) = 0;
  // The accounts behind the access URL, in the bridge's order.
  virtual QCoro::Task<Result<std::vector<SimpleFinAccount>>> FetchAccountsAsync(
      QString access_url, CancellationToken cancel = {}) = 0;
  // The transactions of the given accounts (all of them for an empty list) posted from `start`
  // on, account by account in the bridge's order, as the bridge sends them.
  virtual QCoro::Task<Result<std::vector<SimpleFinTransaction>>> FetchTransactionsAsync(
      QString access_url, std::vector<QString> account_ids, std::optional<QDateTime> start,
      CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
