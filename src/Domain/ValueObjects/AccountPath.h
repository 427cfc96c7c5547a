#pragma once

#include <QExplicitlySharedDataPointer>
#include <QHashFunctions>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "Domain/ValueObjects/AccountType.h"

namespace quintavel {

// An account's colon-separated name ("Assets:Bank:Checking"); a virtual path ("[Budget:Food]")
// stands for a budget posting that moves no real money. Segments are kept exactly as split: not
// trimmed, empty ones included.
//
// A path is one pointer to an immutable node shared by its copies: a journal names a few hundred
// accounts over hundreds of thousands of postings, and the parser hands out one node per distinct
// path. The node keeps what is asked of a path over and over (its hash, its type), so reports pay
// for them once per account rather than once per posting. Two paths on one node are the same
// path, and their Segments() are the same list object: code that meets many copies of a few
// paths may recognise them by that address before comparing text.
class AccountPath {
 public:
  // The default path has no segments; it prints as "" and equals only another default path.
  AccountPath() = default;
  // Trims the text; brackets around it make the path virtual whatever `is_virtual` says. The
  // rest is split at every ":" (an empty text gives one empty segment).
  explicit AccountPath(const QString& text, bool is_virtual = false);
  AccountPath(QStringList segments, bool is_virtual);

  // Empty for the default path. Lives as long as this path (or any copy of it).
  const QStringList& Segments() const noexcept { return node_ ? node_->segments : kNoSegments; }
  bool IsVirtual() const noexcept { return node_ && node_->is_virtual; }

  // The last segment; "" without segments.
  QString Name() const;
  // Starts with "Liabilities:CreditCard", ignoring ASCII letter case.
  bool IsCreditCard() const noexcept { return node_ && node_->credit_card; }
  // The name shown to users: the path without its root ("Bank:Checking", "Visa" for
  // "Liabilities:CreditCard:Visa"); a one-segment path shows that segment.
  QString DisplayName() const;
  // The type named by the first segment alone; never CreditCard.
  quintavel::AccountType InferType() const noexcept {
    return node_ ? node_->inferred : quintavel::AccountType::Unknown();
  }
  // CreditCard for credit-card paths, otherwise InferType().
  quintavel::AccountType AccountType() const noexcept {
    return IsCreditCard() ? quintavel::AccountType::CreditCard() : InferType();
  }

  // The same path under the root of `type` in place of the current type's root (an unknown first
  // segment counts as the root and is replaced too).
  AccountPath WithType(quintavel::AccountType type) const;
  // The inverse of DisplayName: keeps the root that DisplayName drops and puts `name` after it.
  AccountPath WithDisplayName(const QString& name) const;

  // The journal form: segments joined by ":", in brackets when virtual; "" for the default path.
  QString ToString() const;
  // The same text without a copy (made once per path, when the path is made).
  const QString& Text() const noexcept { return node_ ? node_->text : kNoText; }

  // The virtual flag and every segment, ordinally. Copies of one path are equal at once.
  friend bool operator==(const AccountPath& a, const AccountPath& b) noexcept {
    if (a.node_ == b.node_) return true;
    if (!a.node_ || !b.node_) return false;
    return a.node_->hash == b.node_->hash && a.node_->is_virtual == b.node_->is_virtual &&
           a.node_->segments == b.node_->segments;
  }

  friend std::size_t qHash(const AccountPath& path, std::size_t seed) noexcept;

 private:
  struct Node : QSharedData {
    Node(QStringList segments, bool is_virtual);

    const QStringList segments;
    const QString text;
    // Of the flag and the segments, unseeded (the default path hashes as 0).
    const std::size_t hash;
    const quintavel::AccountType inferred;
    const bool is_virtual;
    const bool credit_card;
  };

  static const QStringList kNoSegments;
  static const QString kNoText;

  // Null for the default path.
  QExplicitlySharedDataPointer<const Node> node_;
};

static_assert(sizeof(AccountPath) == sizeof(void*));

inline std::size_t qHash(const AccountPath& path, std::size_t seed = 0) noexcept {
  const std::size_t hash = path.node_ ? path.node_->hash : 0;
  return seed == 0 ? hash : ::qHash(hash, seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::AccountPath> {
  std::size_t operator()(const quintavel::AccountPath& path) const noexcept {
    return quintavel::qHash(path);
  }
};
