#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "Ui/Controls/AutoCompletePopulator.h"

namespace quintavel {

// The bank box's suggestions: the bank scripts (ScriptInfo values) whose name, or else whose
// bank id, contains the typed text, ignoring letter case; every script for an empty text.
class BankScriptSuggestions : public quintavel::AutoCompletePopulator {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList scripts READ Scripts WRITE SetScripts NOTIFY scriptsChanged FINAL)

 public:
  explicit BankScriptSuggestions(QObject* parent = nullptr);

  // Whether `candidate` is offered for `text`; a candidate that is no script never is.
  static bool Matches(const QString& text, const QVariant& candidate);

  QVariantList Scripts() const { return scripts_; }
  void SetScripts(const QVariantList& scripts);
  QVariantList Matching(const QString& text) const;

 signals:
  void scriptsChanged();

 private:
  QVariantList scripts_;
};

}  // namespace quintavel
