#include "Domain/Services/TransferPayeeResolver.h"

#include <array>

namespace quintavel {

namespace {

// Tried in this order; "Transfer : " comes last so that the longer prefixes win.
constexpr std::array<QLatin1StringView, 6> kPrefixes = {
    QLatin1StringView("To/From "),        QLatin1StringView("Transfer To: "),
    QLatin1StringView("Transfer From: "), QLatin1StringView("Payment To: "),
    QLatin1StringView("Payment From: "),  QLatin1StringView("Transfer : "),
};

bool IsAssetAndLiability(AccountType a, AccountType b) {
  return (a == AccountType::Asset() && b == AccountType::Liability()) ||
         (a == AccountType::Liability() && b == AccountType::Asset());
}

}  // namespace

QString TransferPayeeResolver::Resolve(AccountType this_type, AccountType other_type,
                                       const QString& other_name, const Decimal& amount) {
  const QLatin1StringView kind = IsAssetAndLiability(this_type, other_type)
                                     ? QLatin1StringView("Payment")
                                     : QLatin1StringView("Transfer");
  const QLatin1StringView direction =
      amount.Sign() > 0 ? QLatin1StringView("From") : QLatin1StringView("To");
  return kind + QLatin1Char(' ') + direction + QLatin1StringView(": ") + other_name;
}

std::optional<QString> TransferPayeeResolver::ParseAccount(const std::optional<QString>& payee) {
  if (!payee || payee->isEmpty()) return std::nullopt;
  for (QLatin1StringView prefix : kPrefixes) {
    if (payee->startsWith(prefix, Qt::CaseInsensitive)) {
      return payee->mid(prefix.size()).trimmed();
    }
  }
  return std::nullopt;
}

}  // namespace quintavel
