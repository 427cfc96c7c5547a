#include "Ui/Services/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quintavel {

void Clipboard::setText(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QString Clipboard::text() const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr ? clipboard->text() : QString();
}

}  // namespace quintavel
