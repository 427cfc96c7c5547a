#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/RuleCondition.h"

namespace quintavel {

struct Record;

// Tests records against the conditions of automation rules. Keeps no state.
class RecordMatcher final {
 public:
  RecordMatcher() = delete;

  // With MatchAll: every condition and every subgroup matches (so an empty group matches every
  // record). Otherwise: at least one condition or subgroup matches (an empty group matches none).
  // `account` is the account the record is seen from (a register's, an import's); see
  // AmountOf.
  static bool Matches(const Record& record, const ConditionGroup& group,
                      const std::optional<QString>& account = std::nullopt);
  // Amount conditions go to MatchesAmount with AmountOf. Text conditions compare the field's
  // value, ignoring letter case unless the condition's value is mixed-case; an absent field
  // value or condition value matches nothing, and so do the numeric operators.
  static bool Matches(const Record& record, const RuleCondition& condition,
                      const std::optional<QString>& account = std::nullopt);

  // The amount an Amount condition looks at: what the record moves on `account` (its postings
  // there, letter case ignored); without one, its first real posting on an asset or liability
  // account, as that account's register shows it. A balanced record's total is 0, which no
  // rule on an amount means. The record's total when it has no such posting.
  static Decimal AmountOf(const Record& record, const std::optional<QString>& account);

  // The text a condition on `field` looks at: the payee, the memo, the category account's display
  // name; nothing for an absent memo or category, and for Amount.
  static std::optional<QString> GetFieldValue(const Record& record, ConditionField field);

  // Smart case: true when the text holds at least one upper-case and one lower-case letter,
  // judged per UTF-16 unit.
  static bool IsCaseSensitive(QStringView text);

  // Compares `amount` with the condition's number(s), signed; text operators match nothing, and so
  // does a value that is absent or not a number.
  static bool MatchesAmount(const Decimal& amount, const RuleCondition& condition);

  // Whether `pattern` matches anywhere in `input`; an invalid pattern or one that backtracks
  // without end matches nothing.
  static bool MatchesRegex(QStringView input, QStringView pattern, bool case_sensitive);
};

}  // namespace quintavel
