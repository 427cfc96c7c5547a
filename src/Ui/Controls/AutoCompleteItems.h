#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>

namespace quintavel {

// What an auto-complete box needs to know of its rows, which are AutoCompleteRow values or plain
// texts.
class AutoCompleteItems : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit AutoCompleteItems(QObject* parent = nullptr);

  // The text a row puts into the box: an AutoCompleteRow's text form, or the value's own text.
  static QString TextOf(const QVariant& item);
  // Whether the pointer can choose the row: anything but a header or hint row.
  static bool IsHitTestable(const QVariant& item);
  static bool IsAutoCompleteRow(const QVariant& item);

  Q_INVOKABLE QString textOf(const QVariant& item) const { return TextOf(item); }
  Q_INVOKABLE bool isHitTestable(const QVariant& item) const { return IsHitTestable(item); }
  Q_INVOKABLE bool isAutoCompleteRow(const QVariant& item) const { return IsAutoCompleteRow(item); }
};

}  // namespace quintavel
