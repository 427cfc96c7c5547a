#include "Ui/ViewModels/AutoCompleteRow.h"

namespace quintavel {

QVariantList AutoCompleteRow::ToVariantList(const std::vector<AutoCompleteRow>& rows) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(rows.size()));
  for (const AutoCompleteRow& row : rows) list.append(QVariant::fromValue(row));
  return list;
}

}  // namespace quintavel
