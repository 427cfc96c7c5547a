#pragma once

#include <QString>
#include <optional>

#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionOperator.h"

namespace quintavel {

// One test of an automation rule: compare a record's field with a value.
struct RuleCondition {
  ConditionField Field = ConditionField::Payee;
  ConditionOperator Op = ConditionOperator::Equals;
  // Absent only in a hand-edited file; such a condition matches nothing.
  std::optional<QString> Value{};
  // The upper bound of Between; the other operators ignore it.
  std::optional<QString> Value2{};

  bool operator==(const RuleCondition&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
