/*
 * Splits category display names at their first colon, checks names the user types and sorts
 * display names into groups. Grouping uses the same split as the lookups, so a group's heading is
 * what MasterCategory returns for each of its members.
 */
#include "Application/Services/BudgetCategoryNames.h"

#include <algorithm>
#include <map>

namespace quintavel {

QString BudgetCategoryNames::MasterCategory(const QString& name) {
  const qsizetype colon = name.indexOf(u':');
  // "Home:Rent:Flat" has the group "Home" and the subcategory "Rent:Flat", as only the first colon
  // divides. With the colon at position 0, ":Rent" is returned whole by both methods.
  return colon <= 0 ? name : name.left(colon);
}

QString BudgetCategoryNames::SubcategoryName(const QString& name) {
  const qsizetype colon = name.indexOf(u':');
  return colon <= 0 ? name : name.mid(colon + 1);
}

std::optional<QString> BudgetCategoryNames::NameProblem(const QString& name, const QString& kind) {
  static const QString kForbidden = QStringLiteral("\t;[]()\r\n");
  bool bad = name.contains(QStringLiteral("  "));
  for (QChar c : name) {
    if (kForbidden.contains(c) || c == QChar(0x2028) || c == QChar(0x2029)) bad = true;
  }
  // Only a group is refused for a colon, and that message wins when the name has other forbidden
  // characters too.
  const bool colon = kind == QLatin1String("Group") && name.contains(u':');
  if (!bad && !colon) return std::nullopt;
  return kind + QStringLiteral(" name \"") + name +
         (colon ? QStringLiteral("\" cannot contain \":\"")
                : QStringLiteral("\" cannot contain two spaces in a row, a tab, a semicolon, "
                                 "brackets, parentheses or a line break"));
}

std::vector<BudgetCategoryNames::Group> BudgetCategoryNames::Grouped(
    const std::vector<QString>& display_names) {
  std::map<QString, std::vector<std::size_t>> by_group;  // keyed ordinally; sorted below
  for (std::size_t i = 0; i < display_names.size(); ++i) {
    // Positions are added in rising order, which the stable sort below preserves for names that
    // compare equal.
    by_group[MasterCategory(display_names[i])].push_back(i);
  }
  std::vector<Group> groups;
  groups.reserve(by_group.size());
  for (auto& [name, members] : by_group) groups.push_back({name, std::move(members)});
  // The map's ordinal order only makes the groups distinct; this puts them in the user's order.
  // Groups the locale compares as equal stay separate, in ordinal order.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return QString::localeAwareCompare(a.Name, b.Name) < 0;
  });
  for (Group& group : groups) {
    std::stable_sort(group.Members.begin(), group.Members.end(),
                     [&display_names](std::size_t a, std::size_t b) {
                       return QString::localeAwareCompare(display_names[a], display_names[b]) < 0;
                     });
  }
  return groups;
}

}  // namespace quintavel
