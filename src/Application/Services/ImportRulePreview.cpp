/*
 * Runs the rules on a working copy of the row's record and reports the changes with a category to
 * show. Payee and memo are collected rule by rule, while the category is read once, from the final
 * record.
 */
#include "Application/Services/ImportRulePreview.h"

#include "Domain/Entities/Record.h"
#include "Domain/Services/RecordMatcher.h"
#include "Domain/Services/RecordModifier.h"

namespace quintavel {

ImportRuleOutcome ImportRulePreview::Apply(Record record, const std::vector<AutomationRule>& rules,
                                           const QString& account_path,
                                           const std::optional<QString>& bank_category) {
  ImportRuleOutcome outcome;
  for (const AutomationRule& rule : rules) {
    if (!RecordMatcher::Matches(record, rule.Conditions, account_path)) continue;
    if (!rule.Actions) continue;
    std::optional<Record> changed = RecordModifier::ApplyActions(record, *rule.Actions);
    if (!changed) continue;
    // Compared with the record before this rule, not with the original: if one rule turns A into B
    // and a later one restores A, the outcome holds A rather than none.
    if (changed->Payee != record.Payee) outcome.Payee = changed->Payee;
    if (changed->Memo().value_or(QString()) != record.Memo().value_or(QString())) {
      outcome.Memo = changed->Memo().value_or(QString());
    }
    record = std::move(*changed);
  }
  std::optional<QString>& category = outcome.Category;
  if (const std::optional<AccountPath> account = record.CategoryAccount()) {
    category = account->InferType() == AccountType::Income() ? account->ToString()
                                                             : account->DisplayName();
  } else {
    // With postings on Assets:Checking and Assets:Savings, reviewed from Assets:Checking, this
    // picks Assets:Savings.
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() ||
          posting.Account.ToString().compare(account_path, Qt::CaseInsensitive) == 0) {
        continue;
      }
      category = posting.Account.ToString();
      break;
    }
  }
  if (!category || *category == QLatin1String("Uncategorized")) category = bank_category;
  return outcome;
}

}  // namespace quintavel
