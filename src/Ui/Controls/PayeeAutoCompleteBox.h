#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

#include "Ui/ViewModels/AutoCompleteRow.h"

namespace quintavel {

// The key handling of PayeeAutoCompleteBox.qml, the register's payee box: while its drop-down
// mixes hint or header rows with selectable payees, Up and Down move only between the payees.
class PayeeAutoCompleteBox {
 public:
  PayeeAutoCompleteBox() = delete;

  // The index of the next TransferPayee or KnownPayee after `current` (-1: nothing selected) in
  // `direction` (+1 or -1), or -1 when the list ends first. Going past the last payee in either
  // direction therefore clears the selection, and the next press starts again from nothing.
  static int NextSelectableIndex(const std::vector<AutoCompleteRow>& rows, int current,
                                 int direction);

  // The drop-down's new selected index for a key press, or nothing when the box's own handling
  // applies: any other key, a closed drop-down, or rows without both a hint and a payee.
  static std::optional<int> OnKeyDown(int key, bool drop_down_open, const QVariantList& rows,
                                      int selected_index);
};

// PayeeAutoCompleteBox for QML.
class PayeeAutoCompleteKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit PayeeAutoCompleteKeys(QObject* parent = nullptr);

  // The new selected index, or undefined to leave the key to the box.
  Q_INVOKABLE QVariant onKeyDown(int key, bool dropDownOpen, const QVariantList& rows,
                                 int selectedIndex) const;
};

}  // namespace quintavel
