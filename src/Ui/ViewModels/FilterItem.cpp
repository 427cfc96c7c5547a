#include "Ui/ViewModels/FilterItem.h"

#include <utility>

namespace quintavel {

FilterItem::FilterItem(QString name, ChangedCallback on_changed, QObject* parent)
    : ViewModelBase(parent), name_(std::move(name)), on_changed_(std::move(on_changed)) {}

void FilterItem::SetName(QString name) {
  SetProperty(name_, std::move(name), QStringLiteral("Name"));
}

void FilterItem::SetIsSelected(bool selected) {
  if (SetIsSelectedSilently(selected) && on_changed_) on_changed_();
}

bool FilterItem::SetIsSelectedSilently(bool selected) {
  return SetProperty(is_selected_, selected, QStringLiteral("IsSelected"));
}

QStringList FilterItemExtensions::SelectedNames(const ObjectList<FilterItem>& items) {
  QStringList names;
  for (int row = 0; row < items.Count(); ++row) {
    const FilterItem* item = items.At(row);
    if (item->IsSelected()) names.append(item->Name());
  }
  return names;
}

bool FilterItemExtensions::IsNarrowed(const ObjectList<FilterItem>& items) {
  int selected = 0;
  for (int row = 0; row < items.Count(); ++row) {
    if (items.At(row)->IsSelected()) ++selected;
  }
  return selected > 0 && selected < items.Count();
}

void FilterItemExtensions::SetSelection(const ObjectList<FilterItem>& items,
                                        const std::function<bool(const FilterItem&)>& test) {
  for (int row = 0; row < items.Count(); ++row) {
    FilterItem* item = items.At(row);
    item->SetIsSelectedSilently(test(*item));
  }
}

}  // namespace quintavel
