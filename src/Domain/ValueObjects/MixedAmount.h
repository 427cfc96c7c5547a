#pragma once

#include <QMap>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/Commodity.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

// A sum over several commodities: one total per commodity. A commodity whose total reaches zero
// keeps its entry (with 0). Adding gives a new value; the map is never changed in place.
class MixedAmount {
 public:
  // Each commodity's total. Callers must not rely on the order of the entries.
  using Map = QMap<quintavel::Commodity, Decimal>;

  MixedAmount() = default;
  explicit MixedAmount(Map amounts) : amounts_(std::move(amounts)) {}

  const Map& Amounts() const noexcept { return amounts_; }

  // A new value with `amount` added to that commodity's total (created at `amount`).
  MixedAmount Add(const quintavel::Commodity& commodity, Decimal amount) const;
  // A new value with each of `other`'s totals added in turn.
  MixedAmount Add(const MixedAmount& other) const;

  // The single Money when exactly one commodity is held (whatever its total, zero included);
  // nothing for none or several.
  std::optional<Money> AsSingle() const;

  // "0" when empty; otherwise each entry's Money display form, joined by ", ".
  QString ToString() const;

  // The same commodities with numerically equal totals.
  friend bool operator==(const MixedAmount& a, const MixedAmount& b);

 private:
  Map amounts_;
};

// Independent of the order of the entries.
std::size_t qHash(const MixedAmount& amount, std::size_t seed = 0) noexcept;

}  // namespace quintavel

template <>
struct std::hash<quintavel::MixedAmount> {
  std::size_t operator()(const quintavel::MixedAmount& amount) const noexcept {
    return quintavel::qHash(amount);
  }
};
