#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace quintavel {

// The names of the plan's categories: a category's display name is "Group:Category", and a name
// the user types must read back from the journal as the same account.
struct BudgetCategoryNames {
  BudgetCategoryNames() = delete;

  // The group of a display name: what comes before the first ":" (all of it without one, or
  // when it starts with ":").
  static QString MasterCategory(const QString& name);
  // What follows the group's ":" (all of it when there is no group).
  static QString SubcategoryName(const QString& name);

  // Why `name` cannot be a category's or group's name (`kind` "Category" or "Group", the first
  // word of the text), or none. Two spaces end an account name in the journal, a tab or ";"
  // starts an amount or a comment, brackets and parentheses mark virtual postings and a line
  // break starts a new line; a group's name is the first segment of its categories' accounts, so
  // it cannot hold ":" either.
  static std::optional<QString> NameProblem(const QString& name, const QString& kind);

  // Display names sorted into their groups: the groups, and within each its members (positions
  // in `display_names`), in the user's language's order; equal names keep their given order.
  struct Group {
    QString Name;
    std::vector<std::size_t> Members;
  };
  static std::vector<Group> Grouped(const std::vector<QString>& display_names);
};

}  // namespace quintavel
