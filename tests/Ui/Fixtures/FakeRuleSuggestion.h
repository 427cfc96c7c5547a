#pragma once

#include <QObject>
#include <QString>

#include "Ui/Commands/Command.h"

namespace quintavel::testing {

// What the review page's rule card reads of a rule suggestion, with commands that count their
// runs.
class FakeRuleSuggestion : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString conditionFieldLabel MEMBER condition_field_label CONSTANT FINAL)
  Q_PROPERTY(QString operatorLabel MEMBER operator_label CONSTANT FINAL)
  Q_PROPERTY(QString nextOperatorTooltip MEMBER next_operator_tooltip CONSTANT FINAL)
  Q_PROPERTY(QString conditionValueLabel MEMBER condition_value_label CONSTANT FINAL)
  Q_PROPERTY(QString actionLabel MEMBER action_label CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* saveCommand MEMBER save_command CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cycleOperatorCommand MEMBER cycle_operator_command CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissCommand MEMBER dismiss_command CONSTANT FINAL)

 public:
  QString condition_field_label = QStringLiteral("payee");
  QString operator_label = QStringLiteral("contains");
  QString next_operator_tooltip = QStringLiteral("Click: switch to equals");
  QString condition_value_label = QStringLiteral("\"Coffee Cart\"");
  QString action_label = QStringLiteral("set category to \"Dining\"");
  int saves = 0;
  int cycles = 0;
  int dismissals = 0;
  Command* save_command = Command::Create(this, [this] { ++saves; });
  Command* cycle_operator_command = Command::Create(this, [this] { ++cycles; });
  Command* dismiss_command = Command::Create(this, [this] { ++dismissals; });
};

}  // namespace quintavel::testing
