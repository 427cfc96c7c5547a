#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace quintavel {

// Renaming a row in place, shared by the plan's groups and categories and the accounts screen's
// accounts: what Enter, Escape and leaving the name box do to the row the box edits. The box
// itself is InlineNameEditor; the rows know how to save a name and report failures themselves.
//
// A row takes part when it is one of the renameable kinds; any other object is left alone.
class RowEditing : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit RowEditing(QObject* parent = nullptr) : QObject(parent) {}

  // Whether `row` is a renameable row.
  static bool IsRenameable(const QObject* row);
  // Whether the row's name is being edited.
  static bool IsEditing(const QObject* row);
  // Saves the trimmed `text` as the row's name; a blank text cancels instead. While a save of the
  // same row is still running a second commit does nothing, so Enter followed by the focus
  // leaving the box saves once. Completes with whether a name was saved.
  static QCoro::Task<bool> CommitAsync(QObject* row, QString text);
  // Gives up the edit: the name from before it comes back (a category that was never saved goes
  // away).
  static void Cancel(QObject* row);

  // The QML spellings; the commit runs on without being awaited.
  Q_INVOKABLE void commit(QObject* row, const QString& text);
  // On focus loss: commits only while the row is still being edited (a commit or cancel has
  // already ended the edit otherwise).
  Q_INVOKABLE void commitIfEditing(QObject* row, const QString& text);
  Q_INVOKABLE void cancel(QObject* row) { Cancel(row); }
};

}  // namespace quintavel
