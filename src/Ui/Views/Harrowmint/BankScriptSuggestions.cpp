/*
 * Filters a list of scripts by the typed text for the auto-complete base class, which receives the
 * filter as a coroutine. The coroutine calls Matching on the list as it is at that moment, and
 * Matching keeps the list's order while Matches decides on one candidate at a time.
 */
#include "Ui/Views/Harrowmint/BankScriptSuggestions.h"

#include "Application/ValueObjects/HarrowmintResults.h"

namespace quintavel {

BankScriptSuggestions::BankScriptSuggestions(QObject* parent)
    : AutoCompletePopulator(
          [this](QString text, CancellationToken) -> QCoro::Task<QVariantList> {
            QVariantList matching = Matching(text);
            co_return matching;
          },
          parent) {}

bool BankScriptSuggestions::Matches(const QString& text, const QVariant& candidate) {
  // The type is tested before the empty text, so a foreign value stays out even when every script
  // is offered.
  if (candidate.metaType() != QMetaType::fromType<ScriptInfo>()) return false;
  if (text.isEmpty()) return true;
  const ScriptInfo script = candidate.value<ScriptInfo>();
  return script.Name.contains(text, Qt::CaseInsensitive) ||
         script.Id.contains(text, Qt::CaseInsensitive);
}

void BankScriptSuggestions::SetScripts(const QVariantList& scripts) {
  if (scripts_ == scripts) return;
  scripts_ = scripts;
  emit scriptsChanged();
}

QVariantList BankScriptSuggestions::Matching(const QString& text) const {
  QVariantList matching;
  for (const QVariant& candidate : scripts_) {
    if (Matches(text, candidate)) matching.append(candidate);
  }
  return matching;
}

}  // namespace quintavel
