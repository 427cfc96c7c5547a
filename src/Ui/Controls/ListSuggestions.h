#pragma once

#include <QtQml/qqmlregistration.h>

#include <QStringList>

#include "Ui/Controls/AutoCompletePopulator.h"

namespace quintavel {

// Suggestions from a fixed list of names: those that contain the typed text, ignoring case, in
// the list's order (all of them for an empty text). For the account, category and currency boxes.
class ListSuggestions : public quintavel::AutoCompletePopulator {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList items READ Items WRITE SetItems NOTIFY itemsChanged FINAL)

 public:
  explicit ListSuggestions(QObject* parent = nullptr);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);
  QVariantList Matching(const QString& text) const;

 signals:
  void itemsChanged();

 private:
  QStringList items_;
};

}  // namespace quintavel
