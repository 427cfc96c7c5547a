/*
 * Turns hledger-style "if" blocks into automation rules. Parse walks the lines, takes the pattern
 * from an if line and the account from the indented lines below it, then passes both through
 * ParseMatcher and MakeRule to get one rule with one condition and one action. HoldsJournalSyntax
 * is a separate test of an account name that Parse does not apply.
 */
#include "Application/Services/HledgerRulesImporter.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "Domain/ValueObjects/ConditionGroup.h"
#include "Domain/ValueObjects/RuleAction.h"
#include "Domain/ValueObjects/RuleActionType.h"
#include "Domain/ValueObjects/RuleCondition.h"

namespace quintavel {

namespace {

// Leading white space is kept, because Account2Regex tells a block line by its indentation.
QString TrimEnd(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return text.first(end).toString();
}

// The lines of the text without their terminators: a "\r" before a "\n" belongs to the line end,
// so a file written with "\r\n" reads exactly like one written with "\n" (a blank line included).
QStringList SplitLines(const QString& text) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    // A leftover "\r" counts as white space, so Parse would take a blank line for an indented one
    // and carry the block on past it.
    if (line.endsWith(u'\r')) line.chop(1);
  }
  return lines;
}

AutomationRule MakeRule(const HledgerRulesImporter::ParsedMatcher& matcher,
                        const QString& account) {
  RuleCondition condition;
  condition.Field = matcher.Field;
  condition.Op = matcher.Op;
  condition.Value = matcher.Value;

  ConditionGroup group;
  group.MatchAll = true;
  group.Conditions = std::make_shared<const std::vector<RuleCondition>>(
      std::vector<RuleCondition>{std::move(condition)});

  AutomationRule rule;
  // The value comes without its field prefix: "%memo rent" with account2 expenses:home is named
  // "rent -> expenses:home".
  rule.Name = matcher.Value + QStringLiteral(" -> ") + account;
  rule.Conditions = std::move(group);
  rule.Actions = std::make_shared<const std::vector<RuleAction>>(
      std::vector<RuleAction>{RuleAction{RuleActionType::SetCategory, account}});
  return rule;
}

}  // namespace

// The pattern must stand on the same line: a bare "if" does not match and starts no block, nor
// does an indented one.
const QRegularExpression& HledgerRulesImporter::IfLineRegex() {
  static const QRegularExpression regex(
      QStringLiteral(R"(^if\s+(.+)$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return regex;
}

const QRegularExpression& HledgerRulesImporter::Account2Regex() {
  static const QRegularExpression regex(
      QStringLiteral(R"(^\s+account2\s+(.+)$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return regex;
}

const QRegularExpression& HledgerRulesImporter::FieldMatcherRegex() {
  static const QRegularExpression regex(QStringLiteral(R"(^%(\w+)\s+(.+)$)"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  return regex;
}

std::vector<AutomationRule> HledgerRulesImporter::Parse(const QString& text) {
  std::vector<AutomationRule> rules;
  const QStringList lines = SplitLines(text);
  qsizetype i = 0;
  while (i < lines.size()) {
    const QRegularExpressionMatch if_line = IfLineRegex().match(TrimEnd(lines[i]));
    // Moving on before the test lets the block start at the next line and keeps a line that does
    // not match from being read forever.
    ++i;
    if (!if_line.hasMatch()) continue;

    const QString pattern = if_line.captured(1).trimmed();
    std::optional<QString> account;
    // The block is the indented lines that follow; a blank line or a line at the left margin
    // ends it and is read again as a possible if line.
    for (; i < lines.size(); ++i) {
      const QString& line = lines[i];
      if (line.isEmpty() || !line[0].isSpace()) break;
      const QRegularExpressionMatch account2 = Account2Regex().match(TrimEnd(line));
      // A later account2 line in the same block replaces an earlier one; other indented lines are
      // passed over. A block with none yields no rule.
      if (account2.hasMatch()) account = account2.captured(1).trimmed();
    }
    if (!account) continue;
    rules.push_back(MakeRule(ParseMatcher(pattern), *account));
  }
  return rules;
}

// "%comment rent" gives Memo, "rent" and Contains. Any field name besides memo and comment falls
// back to Payee, and so does text without a field prefix, which is kept whole. A name with no
// value after it, such as "%memo", counts as such text.
HledgerRulesImporter::ParsedMatcher HledgerRulesImporter::ParseMatcher(const QString& text) {
  const QRegularExpressionMatch match = FieldMatcherRegex().match(text);
  if (!match.hasMatch()) {
    return ParsedMatcher{
        text, ConditionField::Payee,
        LooksLikeRegex(text) ? ConditionOperator::MatchesRegex : ConditionOperator::Contains};
  }
  const QString field = match.captured(1).toLower();
  const QString value = match.captured(2).trimmed();
  const bool memo = field == QLatin1String("memo") || field == QLatin1String("comment");
  return ParsedMatcher{
      value, memo ? ConditionField::Memo : ConditionField::Payee,
      LooksLikeRegex(value) ? ConditionOperator::MatchesRegex : ConditionOperator::Contains};
}

// One marker anywhere is enough, so "^rent" and "a|b" are regexes, while a lone dot or bracket is
// not: "st. mary (north)" stays a plain substring.
bool HledgerRulesImporter::LooksLikeRegex(QStringView text) {
  static const char16_t* const kMarkers[] = {u"^",   u"$",   u"|",  u"\\d", u"\\w", u"\\s",
                                             u"(.*", u"(.+", u"[^", u"[a-", u"[0-"};
  return std::any_of(std::begin(kMarkers), std::end(kMarkers), [text](const char16_t* marker) {
    return text.contains(QStringView(marker), Qt::CaseSensitive);
  });
}

bool HledgerRulesImporter::HoldsJournalSyntax(QStringView account) {
  const QStringView name = account.trimmed();
  if (name.isEmpty()) return true;
  // Trimming comes first, so only inner white space counts: "expenses:eating out" passes with its
  // single space, but two spaces or a tab inside the name give true.
  if (name.contains(u';') || name.contains(u'\t') || name.contains(u"  ") || name.contains(u'%') ||
      name.contains(u'\n') || name.contains(u'\r')) {
    return true;
  }
  const QChar first = name.front();
  // These characters matter only at the start: "(expenses:food)" gives true, "expenses:food
  // (home)" gives false.
  return first == u'(' || first == u'[' || first == u'"';
}

}  // namespace quintavel
