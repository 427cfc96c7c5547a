#include "Ui/Controls/ListSuggestions.h"

namespace quintavel {

ListSuggestions::ListSuggestions(QObject* parent)
    : AutoCompletePopulator(
          [this](QString text, CancellationToken) -> QCoro::Task<QVariantList> {
            QVariantList matching = Matching(text);
            co_return matching;
          },
          parent) {}

void ListSuggestions::SetItems(const QStringList& items) {
  if (items_ == items) return;
  items_ = items;
  emit itemsChanged();
}

QVariantList ListSuggestions::Matching(const QString& text) const {
  QVariantList matching;
  for (const QString& item : items_) {
    if (item.contains(text, Qt::CaseInsensitive)) matching.append(item);
  }
  return matching;
}

}  // namespace quintavel
