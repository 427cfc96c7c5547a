#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quintavel {

class ReportFilterBarViewModel;

// The line above the register that says what its rows are narrowed to ("Filtered: ..."), and
// the tooltip that lists the accounts or categories the line shortens.
struct RegisterFilterBanner {
  // Empty when nothing is narrowed.
  QString Text;
  std::optional<QString> Tooltip;

  static RegisterFilterBanner For(ReportFilterBarViewModel& bar, const QString& search_text);
  // Adds "label: names" to `parts`; past `most` names it shortens the list and puts every name
  // in the tooltip.
  static void AppendFacet(QStringList& parts, QStringList& tooltip_lines, const QString& label,
                          const QStringList& names, int most);
};

}  // namespace quintavel
