/*
 * Sums up the register's active filters in one line of text, with a tooltip for lists of names too
 * long for it. The parts follow a fixed order of dates, search, accounts and categories, and a
 * filter that narrows nothing is left out. When there are no parts, the banner's text is not set.
 */
#include "Ui/ViewModels/Register/RegisterFilterBanner.h"

#include "Ui/ViewModels/FilterItem.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

void RegisterFilterBanner::AppendFacet(QStringList& parts, QStringList& tooltip_lines,
                                       const QString& label, const QStringList& names, int most) {
  // With a limit of 3, three names are shown in full; of five, the text shows three and an
  // ellipsis, and the tooltip lists all five.
  if (names.size() <= most) {
    parts.append(label + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
    return;
  }
  parts.append(label + QStringLiteral(": ") + names.mid(0, most).join(QStringLiteral(", ")) +
               QStringLiteral(", \u2026"));
  // An empty line parts this list from the one before it.
  if (!tooltip_lines.isEmpty()) tooltip_lines.append(QString());
  tooltip_lines.append(label + QStringLiteral(":"));
  for (const QString& name : names) tooltip_lines.append(QStringLiteral("  ") + name);
}

RegisterFilterBanner RegisterFilterBanner::For(ReportFilterBarViewModel& bar,
                                               const QString& search_text) {
  QStringList parts;
  QStringList tooltip;
  if (bar.SelectedPreset() != DateRangePreset::AllDates) {
    parts.append(bar.DateRangeLabel());
  }
  if (!search_text.trimmed().isEmpty()) {
    parts.append(QStringLiteral("Search: \"") + search_text.trimmed() + QStringLiteral("\""));
  }
  if (FilterItemExtensions::IsNarrowed(bar.AvailableAccounts())) {
    AppendFacet(parts, tooltip, QStringLiteral("Accounts"),
                FilterItemExtensions::SelectedNames(bar.AvailableAccounts()), 3);
  }
  if (FilterItemExtensions::IsNarrowed(bar.AvailableCategories())) {
    AppendFacet(parts, tooltip, QStringLiteral("Categories"),
                FilterItemExtensions::SelectedNames(bar.AvailableCategories()), 3);
  }
  RegisterFilterBanner banner;
  if (!parts.isEmpty()) {
    banner.Text = QStringLiteral("Filtered: ") + parts.join(QStringLiteral("  |  "));
  }
  if (!tooltip.isEmpty()) banner.Tooltip = tooltip.join(u'\n');
  return banner;
}

}  // namespace quintavel
