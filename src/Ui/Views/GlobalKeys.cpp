/*
 * Watches a window's key presses through an event filter and turns a few of them into a dialog
 * cancel or an undo or redo signal. SetWindow moves the filter from the old window to the new one,
 * and eventFilter hands that window's key presses to OnKeyPress. A true result stops the event
 * there, so the focused control does not see the key. The window and the modal service are held by
 * guarded pointers, so either may be destroyed before this object.
 */
#include "Ui/Views/GlobalKeys.h"

#include <QKeyEvent>
#include <QQuickItem>

namespace quintavel {

GlobalKeys::~GlobalKeys() {
  if (window_) window_->removeEventFilter(this);
}

void GlobalKeys::SetWindow(QQuickWindow* window) {
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
  emit windowChanged();
}

void GlobalKeys::SetModals(IModalService* modals) {
  if (modals_ == modals) return;
  modals_ = modals;
  emit modalsChanged();
}

bool GlobalKeys::IsInTextEditor(const QQuickItem* item) {
  // The focused item can be an inner part of a control, so its parents are tested up to the root;
  // a null item gives false.
  for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
    if (at->inherits("QQuickTextInput") || at->inherits("QQuickTextEdit")) return true;
    // The auto-complete box is a QML type (and the base of others): a class of its own whose
    // name starts with the type's.
    for (const QMetaObject* type = at->metaObject(); type != nullptr; type = type->superClass()) {
      if (QLatin1String(type->className()).startsWith(QLatin1String("AutoCompleteBox"))) {
        return true;
      }
    }
  }
  return false;
}

bool GlobalKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    return OnKeyPress(static_cast<QKeyEvent&>(*event));
  }
  return QObject::eventFilter(watched, event);
}

bool GlobalKeys::OnKeyPress(QKeyEvent& event) {
  if (event.key() == Qt::Key_Escape) {
    if (!modals_) return false;
    ModalViewModel* top = modals_->Current();
    if (top == nullptr) return false;
    top->Cancel();
    return true;
  }
  // On macOS, Qt by default reports Command as ControlModifier and the Control key as
  // MetaModifier, so either one counts.
  const bool command = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  if (!command || (event.key() != Qt::Key_Z && event.key() != Qt::Key_Y)) return false;
  if (window_ && IsInTextEditor(window_->activeFocusItem())) return false;
  if (event.key() == Qt::Key_Z) {
    emit undoRequested();
  } else {
    emit redoRequested();
  }
  return true;
}

}  // namespace quintavel
