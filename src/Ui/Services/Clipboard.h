#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace quintavel {

// The application's clipboard for views that copy a text themselves:
// `onClicked: Clipboard.setText(root.viewModel.promptContent)`.
class Clipboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Clipboard(QObject* parent = nullptr) : QObject(parent) {}

  // Puts `text` on the clipboard as plain text; nothing when there is no clipboard.
  Q_INVOKABLE void setText(const QString& text);
  Q_INVOKABLE QString text() const;
};

}  // namespace quintavel
