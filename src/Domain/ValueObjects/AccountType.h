#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <cstddef>
#include <functional>

namespace quintavel {

// What kind of account a path names, with the root segment each kind is written under.
class AccountType {
 public:
  enum class Kind {
    Unknown = 0,
    Asset = 1,
    Liability = 2,
    Equity = 3,
    Income = 4,
    Expense = 5,
    Budget = 6,
    Tracking = 7,
    CreditCard = 8,
  };

  constexpr AccountType() noexcept = default;
  constexpr explicit AccountType(Kind kind) noexcept : kind_(kind) {}

  static constexpr AccountType Unknown() noexcept { return AccountType(Kind::Unknown); }
  static constexpr AccountType Asset() noexcept { return AccountType(Kind::Asset); }
  static constexpr AccountType Liability() noexcept { return AccountType(Kind::Liability); }
  static constexpr AccountType Equity() noexcept { return AccountType(Kind::Equity); }
  static constexpr AccountType Income() noexcept { return AccountType(Kind::Income); }
  static constexpr AccountType Expense() noexcept { return AccountType(Kind::Expense); }
  static constexpr AccountType Budget() noexcept { return AccountType(Kind::Budget); }
  static constexpr AccountType Tracking() noexcept { return AccountType(Kind::Tracking); }
  static constexpr AccountType CreditCard() noexcept { return AccountType(Kind::CreditCard); }

  // The kinds a user may give an account on the accounts screen, in the order offered.
  static const QList<AccountType>& Selectable();

  // Named GetKind because the enumeration already takes the name Kind.
  constexpr Kind GetKind() const noexcept { return kind_; }

  // The leading segment(s) of paths of this kind: "Assets", "Liabilities:CreditCard", "" for
  // Unknown.
  QString RootSegment() const;
  // Whether money can be moved to or from an account of this kind by a transfer.
  bool IsTransferable() const noexcept;

  // The kind's name: "Asset", "CreditCard".
  QString ToString() const;

  constexpr bool operator==(const AccountType&) const noexcept = default;

 private:
  Kind kind_ = Kind::Unknown;
};

// The kind's name, as AccountType::ToString gives it.
QString ToText(AccountType::Kind kind);

inline std::size_t qHash(AccountType type, std::size_t seed = 0) noexcept {
  return ::qHash(static_cast<int>(type.GetKind()), seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::AccountType> {
  std::size_t operator()(quintavel::AccountType type) const noexcept {
    return quintavel::qHash(type);
  }
};
