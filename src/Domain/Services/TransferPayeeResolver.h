#pragma once

#include <QString>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/AccountType.h"

namespace quintavel {

// The payee text of a transfer between two of the user's own accounts ("Transfer To: Savings",
// "Payment From: Checking"), and the other account read back out of such a text.
class TransferPayeeResolver final {
 public:
  TransferPayeeResolver() = delete;

  // "Payment" between an asset and a liability (either way round), else "Transfer"; "From" when
  // money comes into this side (amount > 0), else "To"; then ": " and the other account's name.
  static QString Resolve(AccountType this_type, AccountType other_type, const QString& other_name,
                         const Decimal& amount);

  // The text after the first recognised prefix (letter case ignored), trimmed; nothing for an
  // empty text or one without a recognised prefix.
  static std::optional<QString> ParseAccount(const std::optional<QString>& payee);
};

}  // namespace quintavel
