#include "Domain/ValueObjects/Commodity.h"

namespace quintavel {

const Commodity& Commodity::None() {
  static const Commodity none;
  return none;
}

}  // namespace quintavel
