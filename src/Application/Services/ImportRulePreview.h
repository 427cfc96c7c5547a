#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Domain/Entities/AutomationRule.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// What the automation rules make of one bank row in the import review: the payee and memo they
// change (none when no rule changes it) and the category to show.
struct ImportRuleOutcome {
  std::optional<QString> Payee;
  std::optional<QString> Memo;
  std::optional<QString> Category;
};

class ImportRulePreview final {
 public:
  ImportRulePreview() = delete;

  // Runs `rules` in order over `record` (the row as a record in `account_path`), each matching
  // rule seeing what the ones before it made. The category is the resulting record's category (an
  // income one with its root, since the bare name reads back as an expense), else the first
  // other real account whole (a transfer); an uncategorised result shows the bank's own category
  // when it gave one, else none.
  static ImportRuleOutcome Apply(Record record, const std::vector<AutomationRule>& rules,
                                 const QString& account_path,
                                 const std::optional<QString>& bank_category);
};

}  // namespace quintavel
