#pragma once

#include <QString>
#include <optional>

#include "Application/ValueObjects/AccountMap.h"

namespace quintavel {

// One bank link of the companion tool as its sync run receives it: the link's id, the journal
// account its rows go to, and the same filter and script as the link's AccountMap::Harrowmint.
struct BankAccount {
  QString Id{};
  QString QuintavelAccount{};
  std::optional<QString> AccountFilter{};
  std::optional<QString> ScriptPath{};

  // The link of a saved map; an unmapped map gives an empty account.
  static BankAccount FromMap(const AccountMap::Harrowmint& map);

  bool operator==(const BankAccount&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
