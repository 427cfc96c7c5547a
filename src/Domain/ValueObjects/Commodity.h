#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>
#include <utility>

namespace quintavel {

// The unit of an amount: a currency symbol ("$"), a currency code ("EUR"), a security ("AAPL")
// or any other unit, kept exactly as written (no trimming, no case folding).
class Commodity {
 public:
  Commodity() = default;
  // Implicit: a commodity is its text, and amounts are built from texts everywhere.
  Commodity(QString symbol) : Symbol(std::move(symbol)) {}  // NOLINT(google-explicit-constructor)
  Commodity(const char* symbol)                             // NOLINT(google-explicit-constructor)
      : Symbol(QString::fromUtf8(symbol)) {}

  // The empty commodity, the one a bare number read from text gets.
  static const Commodity& None();

  QString Symbol;

  // Ordinal, case-sensitive.
  friend bool operator==(const Commodity&, const Commodity&) = default;
  // Ordinal; only so commodities can key ordered containers.
  friend bool operator<(const Commodity& a, const Commodity& b) noexcept {
    return QStringView(a.Symbol).compare(QStringView(b.Symbol), Qt::CaseSensitive) < 0;
  }

  QString ToString() const { return Symbol; }
};

inline std::size_t qHash(const Commodity& commodity, std::size_t seed = 0) noexcept {
  return ::qHash(commodity.Symbol, seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::Commodity> {
  std::size_t operator()(const quintavel::Commodity& commodity) const noexcept {
    return quintavel::qHash(commodity);
  }
};
