#include "Domain/ValueObjects/MixedAmount.h"

#include <QStringList>

namespace quintavel {

MixedAmount MixedAmount::Add(const quintavel::Commodity& commodity, Decimal amount) const {
  Map amounts = amounts_;
  const auto found = amounts.find(commodity);
  if (found == amounts.end()) {
    amounts.insert(commodity, amount);
  } else {
    *found += amount;
  }
  return MixedAmount(std::move(amounts));
}

MixedAmount MixedAmount::Add(const MixedAmount& other) const {
  Map amounts = amounts_;
  for (auto it = other.amounts_.cbegin(); it != other.amounts_.cend(); ++it) {
    const auto found = amounts.find(it.key());
    if (found == amounts.end()) {
      amounts.insert(it.key(), it.value());
    } else {
      *found += it.value();
    }
  }
  return MixedAmount(std::move(amounts));
}

std::optional<Money> MixedAmount::AsSingle() const {
  if (amounts_.size() != 1) return std::nullopt;
  return Money(amounts_.cbegin().value(), amounts_.cbegin().key());
}

QString MixedAmount::ToString() const {
  if (amounts_.isEmpty()) return QStringLiteral("0");
  QStringList parts;
  parts.reserve(amounts_.size());
  for (auto it = amounts_.cbegin(); it != amounts_.cend(); ++it) {
    parts.append(Money(it.value(), it.key()).ToString());
  }
  return parts.join(QStringLiteral(", "));
}

bool operator==(const MixedAmount& a, const MixedAmount& b) {
  if (a.amounts_.size() != b.amounts_.size()) return false;
  for (auto it = a.amounts_.cbegin(); it != a.amounts_.cend(); ++it) {
    const auto found = b.amounts_.constFind(it.key());
    if (found == b.amounts_.cend() || found.value() != it.value()) return false;
  }
  return true;
}

std::size_t qHash(const MixedAmount& amount, std::size_t seed) noexcept {
  std::size_t hash = 0;
  for (auto it = amount.Amounts().cbegin(); it != amount.Amounts().cend(); ++it) {
    hash ^= qHashMulti(0, it.key(), it.value());
  }
  return ::qHash(hash, seed);
}

}  // namespace quintavel
