#pragma once

#include "Domain/ValueObjects/AccountType.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>

namespace quintavel {

// An account's colon-separated name ("Assets:Bank:Checking"); a virtual path ("[Budget:Food]")
// stands for a budget posting that moves no real money. Segments are kept exactly as split: not
// trimmed, empty ones included.
class AccountPath {
 public:
  // The default path has no segments; it prints as "" and equals only another default path.
  AccountPath() = default;
  // Trims the text; brackets around it make the path virtual whatever `is_virtual` says. The
  // rest is split at every ":" (an empty text gives one empty segment).
  explicit AccountPath(const QString& text, bool is_virtual = false);
  AccountPath(QStringList segments, bool is_virtual);

  // Empty for the default path.
  const QStringList& Segments() const noexcept;
  bool IsVirtual() const noexcept { return is_virtual_; }

  // The last segment; "" without segments.
  QString Name() const;
  // Starts with "Liabilities:CreditCard", ignoring ASCII letter case.
  bool IsCreditCard() const;
  // The name shown to users: the path without its root ("Bank:Checking", "Visa" for
  // "Liabilities:CreditCard:Visa"); a one-segment path shows that segment.
  QString DisplayName() const;
  // The type named by the first segment alone; never CreditCard.
  quintavel::AccountType InferType() const;
  // CreditCard for credit-card paths, otherwise InferType().
  quintavel::AccountType AccountType() const;

  // The same path under the root of `type` in place of the current type's root (an unknown first
  // segment counts as the root and is replaced too).
  AccountPath WithType(quintavel::AccountType type) const;
  // The inverse of DisplayName: keeps the root that DisplayName drops and puts `name` after it.
  AccountPath WithDisplayName(const QString& name) const;

  // The journal form: segments joined by ":", in brackets when virtual; "" for the default path.
  QString ToString() const;

  bool operator==(const AccountPath&) const = default;

 private:
  std::optional<QStringList> segments_;
  bool is_virtual_ = false;
};

inline std::size_t qHash(const AccountPath& path, std::size_t seed = 0) noexcept {
  std::size_t hash = qHashMulti(seed, path.IsVirtual());
  for (const QString& segment : path.Segments()) hash = qHashMulti(hash, segment);
  return hash;
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::AccountPath> {
  std::size_t operator()(const quintavel::AccountPath& path) const noexcept {
    return quintavel::qHash(path);
  }
};
