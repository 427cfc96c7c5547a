/*
 * Prepares one automation rule for display in a list, as a name, a condition summary and an action
 * summary. The constructor builds these texts once from its own copy of the rule, and only the
 * match count is changed afterwards, through SetMatchCount. The static builders work from the
 * stored rule types and not from editor rows.
 */
#include "Ui/ViewModels/Rules/RuleListItemViewModel.h"

#include <QStringList>
#include <utility>

#include "Ui/ViewModels/Rules/RuleEditorViewModel.h"

namespace quintavel {

namespace {

// A missing value is shown as a pair of empty quotes, the same as an empty one.
QString Quoted(const std::optional<QString>& value) {
  return u'"' + value.value_or(QString()) + u'"';
}

}  // namespace

RuleListItemViewModel::RuleListItemViewModel(AutomationRule rule, int match_count, QObject* parent)
    : ViewModelBase(parent), rule_(std::move(rule)), match_count_(match_count) {
  // Reads rule_ because the parameter has been moved from. The action summary must exist before
  // the name, which falls back to it when the rule is blank or still has the editor's placeholder
  // name.
  condition_summary_ = BuildConditionSummary(rule_.Conditions);
  action_summary_ = rule_.Actions ? BuildActionSummary(*rule_.Actions) : QString();
  const bool unnamed =
      rule_.Name.trimmed().isEmpty() || rule_.Name == RuleEditorViewModel::kNewRuleName;
  name_ = unnamed ? action_summary_ : rule_.Name;
}

// Two reserved count values are handled before the number is formatted: kNotCounted shows no text
// and kStopped shows the reason. A count of 12 gives "12 matches".
QString RuleListItemViewModel::MatchCountText() const {
  if (match_count_ == kNotCounted) return QString();
  if (match_count_ == kStopped) return QStringLiteral("Stopped: pattern too slow");
  return QStringLiteral("%1 matches").arg(match_count_);
}

void RuleListItemViewModel::SetMatchCount(int count) {
  SetProperty(match_count_, count, QStringLiteral("MatchCount"), {QStringLiteral("HasMatchCount")});
}

QString RuleListItemViewModel::FormatOperator(ConditionOperator op) {
  switch (op) {
    case ConditionOperator::Equals:
      return QStringLiteral("equals");
    case ConditionOperator::Contains:
      return QStringLiteral("contains");
    case ConditionOperator::StartsWith:
      return QStringLiteral("starts with");
    case ConditionOperator::EndsWith:
      return QStringLiteral("ends with");
    case ConditionOperator::MatchesRegex:
      return QStringLiteral("matches regex");
    case ConditionOperator::GreaterThan:
      return QStringLiteral(">");
    case ConditionOperator::LessThan:
      return QStringLiteral("<");
    case ConditionOperator::GreaterThanOrEqual:
      return QStringLiteral(">=");
    case ConditionOperator::LessThanOrEqual:
      return QStringLiteral("<=");
    case ConditionOperator::Between:
      return QStringLiteral("between");
  }
  // Reached only for a value outside the listed operators, which is shown as its number.
  return QString::number(static_cast<int>(op));
}

// Sub-groups are summarised by recursion and put in brackets, so each level keeps its own
// separator. With A and a sub-group of B and C, where the outer group matches all and the inner
// one any, the result is: A AND (B OR C).
QString RuleListItemViewModel::BuildConditionSummary(const ConditionGroup& group) {
  const QString separator = group.MatchAll ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
  QStringList parts;
  if (group.Conditions) {
    for (const RuleCondition& condition : *group.Conditions) {
      parts.append(ConditionFieldName(condition.Field) + u' ' + FormatOperator(condition.Op) +
                   u' ' + Quoted(condition.Value));
    }
  }
  if (group.Groups) {
    for (const ConditionGroup& sub_group : *group.Groups) {
      parts.append(u'(' + BuildConditionSummary(sub_group) + u')');
    }
  }
  const QString summary = parts.join(separator);
  // A nested group without content also gets this text, inside the brackets its parent adds.
  return summary.isEmpty() ? QStringLiteral("(no conditions)") : summary;
}

// Unlike the editor's generated name, the quotes stay when a value is missing. An unlisted type
// appears as its number, and an empty span gives an empty string.
QString RuleListItemViewModel::BuildActionSummary(std::span<const RuleAction> actions) {
  QStringList parts;
  for (const RuleAction& action : actions) {
    switch (action.Type) {
      case RuleActionType::RenamePayee:
        parts.append(QStringLiteral("Set payee to ") + Quoted(action.Value));
        break;
      case RuleActionType::SetCategory:
        parts.append(QStringLiteral("Set category to ") + Quoted(action.Value));
        break;
      case RuleActionType::SetAccount:
        parts.append(QStringLiteral("Set account to ") + Quoted(action.Value));
        break;
      case RuleActionType::Clear:
        parts.append(QStringLiteral("Mark cleared"));
        break;
      case RuleActionType::AddTag:
        parts.append(QStringLiteral("Add tag ") + Quoted(action.Value));
        break;
      default:
        parts.append(QString::number(static_cast<int>(action.Type)));
        break;
    }
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace quintavel
