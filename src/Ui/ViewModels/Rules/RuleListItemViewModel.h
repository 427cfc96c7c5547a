#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <span>

#include "Domain/Entities/AutomationRule.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One row of the rules list: the rule with its name, summaries and how many records of the
// journal it matches. Only the count changes, once it has been worked out.
class RuleListItemViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the rules screen")
  Q_PROPERTY(QString name READ Name CONSTANT FINAL)
  Q_PROPERTY(QString conditionSummary READ ConditionSummary CONSTANT FINAL)
  Q_PROPERTY(QString actionSummary READ ActionSummary CONSTANT FINAL)
  Q_PROPERTY(int matchCount READ MatchCount NOTIFY matchCountChanged FINAL)
  Q_PROPERTY(bool hasMatchCount READ HasMatchCount NOTIFY hasMatchCountChanged FINAL)
  Q_PROPERTY(QString matchCountText READ MatchCountText NOTIFY matchCountChanged FINAL)

 public:
  static constexpr int kNotCounted = -1;
  // The count was stopped: the rule's patterns took longer than a rule run allows.
  static constexpr int kStopped = -2;

  RuleListItemViewModel(AutomationRule rule, int match_count, QObject* parent = nullptr);

  const AutomationRule& Rule() const { return rule_; }
  const QString& Name() const { return name_; }
  const QString& ConditionSummary() const { return condition_summary_; }
  const QString& ActionSummary() const { return action_summary_; }
  // kNotCounted until known, kStopped when stopped.
  int MatchCount() const { return match_count_; }
  // The badge's text: "12 matches", or that the count was stopped; empty until known.
  QString MatchCountText() const;
  void SetMatchCount(int count);
  bool HasMatchCount() const { return match_count_ != kNotCounted; }

  static QString BuildConditionSummary(const ConditionGroup& group);
  static QString BuildActionSummary(std::span<const RuleAction> actions);
  static QString FormatOperator(ConditionOperator op);

 signals:
  void matchCountChanged();
  void hasMatchCountChanged();

 private:
  AutomationRule rule_;
  QString name_;
  QString condition_summary_;
  QString action_summary_;
  int match_count_;
};

}  // namespace quintavel
