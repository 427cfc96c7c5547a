#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "Ui/Services/IModalService.h"

class QKeyEvent;
class QQuickItem;

namespace quintavel {

// The main view's global keys, seen before the focused control sees them (a filter on the
// window's key events):
// - Escape, with any modifiers: while a dialog is open, cancels the top one (only that one) and
//   takes the key; otherwise the key goes on.
// - Control or Command (with any other modifiers) and Z or Y: asks for an undo (Z, also with
//   Shift) or a redo (Y) and takes the key, unless the focus is in a text box or an
//   auto-complete box, which keep their own undo.
class GlobalKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickWindow* window READ Window WRITE SetWindow NOTIFY windowChanged FINAL)
  Q_PROPERTY(
      quintavel::IModalService* modals READ Modals WRITE SetModals NOTIFY modalsChanged FINAL)

 public:
  explicit GlobalKeys(QObject* parent = nullptr) : QObject(parent) {}
  ~GlobalKeys() override;

  QQuickWindow* Window() const { return window_; }
  void SetWindow(QQuickWindow* window);
  IModalService* Modals() const { return modals_; }
  void SetModals(IModalService* modals);

  // Whether `item` is a text box or an auto-complete box, or lies inside one.
  static bool IsInTextEditor(const QQuickItem* item);

 signals:
  void windowChanged();
  void modalsChanged();
  void undoRequested();
  void redoRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the key was taken.
  bool OnKeyPress(QKeyEvent& event);

  QPointer<QQuickWindow> window_;
  QPointer<IModalService> modals_;
};

}  // namespace quintavel
