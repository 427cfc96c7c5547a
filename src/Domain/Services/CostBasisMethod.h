#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <cstddef>
#include <utility>

namespace quintavel {

// How the gains report picks the lots a sale draws from.
class CostBasisMethod {
 public:
  static const CostBasisMethod& Fifo();         // "FIFO"
  static const CostBasisMethod& Lifo();         // "LIFO"
  static const CostBasisMethod& Hifo();         // "HIFO"
  static const CostBasisMethod& AverageCost();  // "Average cost"
  // The four methods in the order above.
  static const QList<CostBasisMethod>& All();

  const QString& Name() const noexcept { return name_; }

  // Ordinal equality of the names.
  friend bool operator==(const CostBasisMethod&, const CostBasisMethod&) = default;

  QString ToString() const { return name_; }

 private:
  explicit CostBasisMethod(QString name) : name_(std::move(name)) {}

  QString name_;
};

inline std::size_t qHash(const CostBasisMethod& method, std::size_t seed = 0) noexcept {
  return ::qHash(method.Name(), seed);
}

}  // namespace quintavel
