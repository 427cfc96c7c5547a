#include "Ui/Controls/AutoCompleteItems.h"

#include "Ui/ViewModels/AutoCompleteRow.h"

namespace quintavel {

AutoCompleteItems::AutoCompleteItems(QObject* parent) : QObject(parent) {}

bool AutoCompleteItems::IsAutoCompleteRow(const QVariant& item) {
  return item.metaType() == QMetaType::fromType<AutoCompleteRow>();
}

QString AutoCompleteItems::TextOf(const QVariant& item) {
  if (IsAutoCompleteRow(item)) return item.value<AutoCompleteRow>().ToString();
  return item.toString();
}

bool AutoCompleteItems::IsHitTestable(const QVariant& item) {
  return !IsAutoCompleteRow(item) || item.value<AutoCompleteRow>().IsPayee();
}

}  // namespace quintavel
