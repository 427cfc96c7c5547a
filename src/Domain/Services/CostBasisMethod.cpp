#include "Domain/Services/CostBasisMethod.h"

namespace quintavel {

const CostBasisMethod& CostBasisMethod::Fifo() {
  static const CostBasisMethod method(QStringLiteral("FIFO"));
  return method;
}

const CostBasisMethod& CostBasisMethod::Lifo() {
  static const CostBasisMethod method(QStringLiteral("LIFO"));
  return method;
}

const CostBasisMethod& CostBasisMethod::Hifo() {
  static const CostBasisMethod method(QStringLiteral("HIFO"));
  return method;
}

const CostBasisMethod& CostBasisMethod::AverageCost() {
  static const CostBasisMethod method(QStringLiteral("Average cost"));
  return method;
}

const QList<CostBasisMethod>& CostBasisMethod::All() {
  static const QList<CostBasisMethod> all{Fifo(), Lifo(), Hifo(), AverageCost()};
  return all;
}

}  // namespace quintavel
