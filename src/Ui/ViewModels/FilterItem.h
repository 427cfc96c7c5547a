#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>
#include <functional>

#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One entry of a filter choice: an account or a category the user ticks or unticks. Ticking
// through `IsSelected` (what a bound check box does) reaches the owner's callback once per
// change; the owner's bulk operations use SetIsSelectedSilently and refresh once themselves.
class FilterItem : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Filter items are made by their filter")
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged FINAL)

 public:
  using ChangedCallback = std::function<void()>;

  explicit FilterItem(QString name = {}, ChangedCallback on_changed = {},
                      QObject* parent = nullptr);

  QString Name() const { return name_; }
  void SetName(QString name);

  bool IsSelected() const { return is_selected_; }
  // Announces the change, then calls the owner's callback.
  void SetIsSelected(bool selected);
  // Announces the change like SetIsSelected but leaves the owner's callback alone. Answers
  // whether the value changed.
  bool SetIsSelectedSilently(bool selected);

 signals:
  void nameChanged();
  void isSelectedChanged();

 private:
  QString name_;
  bool is_selected_ = true;
  ChangedCallback on_changed_;
};

// The operations the register and the filter bar apply to a list of filter items.
class FilterItemExtensions {
 public:
  FilterItemExtensions() = delete;

  // The names of the selected items, in list order (a shared name repeats).
  static QStringList SelectedNames(const ObjectList<FilterItem>& items);
  // Some but not all items are selected. An empty list, all selected and none selected all
  // show everything.
  static bool IsNarrowed(const ObjectList<FilterItem>& items);
  // Sets each item's selection to `test(item)` without calling any item's callback, so the
  // caller refreshes once for the whole change.
  static void SetSelection(const ObjectList<FilterItem>& items,
                           const std::function<bool(const FilterItem&)>& test);
};

}  // namespace quintavel
