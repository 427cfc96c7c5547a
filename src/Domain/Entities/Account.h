#pragma once

#include <QString>
#include <optional>

#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"

namespace quintavel {

// A declared account.
struct Account {
  AccountPath Path{};
  // From a "type:" tag of the declaration.
  std::optional<AccountType> DeclaredType{};
  std::optional<QString> Description{};
  bool IsActive = true;

  // The declared type when there is one, else the type the path's root names (so an undeclared
  // credit-card path is a Liability while IsCreditCard() holds).
  AccountType Type() const { return DeclaredType.value_or(Path.InferType()); }
  QString Name() const { return Path.Name(); }
  bool IsCreditCard() const { return Path.IsCreditCard(); }

  bool operator==(const Account&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
