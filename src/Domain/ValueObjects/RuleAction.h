#pragma once

#include <QString>
#include <optional>

#include "Domain/ValueObjects/RuleActionType.h"

namespace quintavel {

// One change an automation rule makes to a record it matches.
struct RuleAction {
  RuleActionType Type = RuleActionType::RenamePayee;
  // The new payee, category, account or tag; Clear uses none. Every other type is given one by
  // the rules screen, so it is absent only in a hand-edited file.
  std::optional<QString> Value{};

  bool operator==(const RuleAction&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
