#pragma once

#include <QString>

#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// Maps a budget category's name to its expense-side account, and an income source's name to its
// income account.
class CategoryPath final {
 public:
  CategoryPath() = delete;

  // "Expenses:<name>", or "Income:<name>" for income; a name that already starts with "Income:"
  // or "Expenses:" is not prefixed twice (an "Income:" prefix makes it income). "Ready to Assign"
  // (any ASCII letter case) and a blank income name give "Income:Ready to Assign"; a blank expense
  // name gives "Expenses:Uncategorized". A null name counts as "".
  static AccountPath For(const QString& name, bool is_income = false, bool is_virtual = false);

  // The account a rule or an import sends a record's other side to: a name under an asset,
  // liability, equity or income root ("assets:bank:savings", "Revenues:Pay") is that account as
  // written; any other name is an expense category as For makes it.
  static AccountPath ForTarget(const QString& name, bool is_virtual = false);
};

}  // namespace quintavel
