#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <vector>

#include "Domain/Entities/AutomationRule.h"
#include "Domain/ValueObjects/ConditionField.h"
#include "Domain/ValueObjects/ConditionOperator.h"

namespace quintavel {

// Turns the conditional blocks of an hledger CSV rules file into automation rules: each "if"
// line with one matcher, followed by an indented "account2" line, becomes one rule that sets the
// category. Everything else in the file is left alone. A matcher that looks like a regular
// expression becomes a MatchesRegex condition, which the rule matcher runs under its backtracking
// limits like every other rule's pattern. Keeps no state.
class HledgerRulesImporter final {
 public:
  HledgerRulesImporter() = delete;

  struct ParsedMatcher {
    QString Value;
    ConditionField Field = ConditionField::Payee;
    ConditionOperator Op = ConditionOperator::Contains;

    bool operator==(const ParsedMatcher&) const = default;
  };

  // The rules of the text's if/account2 blocks, in the order of the blocks. Line ends may be
  // "\n" or "\r\n". Never fails: text without a usable block gives no rules.
  static std::vector<AutomationRule> Parse(const QString& text);

  // "%field value" picks the field (description and payee: Payee; memo and comment: Memo; any
  // other: Payee); a plain text matches the payee.
  static ParsedMatcher ParseMatcher(const QString& text);

  // Whether the text holds regular-expression syntax: "^", "$", "|", "\d", "\w", "\s", "(.*",
  // "(.+", "[^", "[a-" or "[0-".
  static bool LooksLikeRegex(QStringView text);

  // True when an account2 value is more than an account name: a comment (";"), an amount after
  // two spaces or a tab, a field reference ("%1"), brackets or parentheses around it, a line
  // break. Such a rule would write that text into the journal as an account.
  static bool HoldsJournalSyntax(QStringView account);

  // "^if\s+(.+)$", letter case ignored.
  static const QRegularExpression& IfLineRegex();
  // "^\s+account2\s+(.+)$", letter case ignored.
  static const QRegularExpression& Account2Regex();
  // "^%(\w+)\s+(.+)$".
  static const QRegularExpression& FieldMatcherRegex();
};

}  // namespace quintavel
