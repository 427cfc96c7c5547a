#include "Ui/Controls/PayeeAutoCompleteBox.h"

#include <Qt>

namespace quintavel {

int PayeeAutoCompleteBox::NextSelectableIndex(const std::vector<AutoCompleteRow>& rows, int current,
                                              int direction) {
  if (rows.empty()) return -1;
  const int count = static_cast<int>(rows.size());
  int index = current;
  for (int step = 0; step < count; ++step) {
    index += direction;
    if (index < 0 || index >= count) return -1;
    if (rows[static_cast<std::size_t>(index)].IsPayee()) return index;
  }
  return -1;
}

std::optional<int> PayeeAutoCompleteBox::OnKeyDown(int key, bool drop_down_open,
                                                   const QVariantList& rows, int selected_index) {
  if ((key != Qt::Key_Up && key != Qt::Key_Down) || !drop_down_open || rows.isEmpty()) {
    return std::nullopt;
  }
  std::vector<AutoCompleteRow> typed;
  typed.reserve(static_cast<std::size_t>(rows.size()));
  bool has_hint = false;
  bool has_payee = false;
  for (const QVariant& row : rows) {
    // A plain text is neither a hint nor a payee, but keeps its place in the list.
    const AutoCompleteRow value = row.metaType() == QMetaType::fromType<AutoCompleteRow>()
                                      ? row.value<AutoCompleteRow>()
                                      : PayeeGroup(row.toString());
    const bool is_row = row.metaType() == QMetaType::fromType<AutoCompleteRow>();
    has_payee = has_payee || value.IsPayee();
    has_hint = has_hint || (is_row && !value.IsPayee());
    typed.push_back(value);
  }
  if (!has_hint || !has_payee) return std::nullopt;
  return NextSelectableIndex(typed, selected_index, key == Qt::Key_Down ? +1 : -1);
}

PayeeAutoCompleteKeys::PayeeAutoCompleteKeys(QObject* parent) : QObject(parent) {}

QVariant PayeeAutoCompleteKeys::onKeyDown(int key, bool dropDownOpen, const QVariantList& rows,
                                          int selectedIndex) const {
  const auto index = PayeeAutoCompleteBox::OnKeyDown(key, dropDownOpen, rows, selectedIndex);
  return index ? QVariant(*index) : QVariant();
}

}  // namespace quintavel
