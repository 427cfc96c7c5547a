#pragma once

#include <QString>
#include <optional>
#include <span>

#include "Domain/ValueObjects/RuleAction.h"

namespace quintavel {

struct Record;

// Applies the actions of automation rules to records. Every operation answers the changed copy,
// or nothing when the record already is as the action would make it. Keeps no state.
class RecordModifier final {
 public:
  RecordModifier() = delete;

  // The actions in order, each seeing the result of the ones before it; nothing when none of them
  // changed anything.
  static std::optional<Record> ApplyActions(const Record& record,
                                            std::span<const RuleAction> actions);
  // One action. An action other than Clear without a value (possible only in a hand-edited file)
  // changes nothing.
  static std::optional<Record> ApplyAction(const Record& record, const RuleAction& action);

  // Moves the record's category to `name`: real expense and income postings to its expense
  // account, virtual ones to its virtual twin, virtual budget postings to "[Budget:<name>]".
  static std::optional<Record> SetCategory(const Record& record, const QString& name);
  // Moves every real asset and liability posting (credit cards included) to the account `name`.
  static std::optional<Record> SetAccount(const Record& record, const QString& name);
  // Appends `tag` to the header comment (after ", " when there is one) unless the comment
  // already contains that text.
  static std::optional<Record> AddTag(const Record& record, const QString& tag);
};

}  // namespace quintavel
