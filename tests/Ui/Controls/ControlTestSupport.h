#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>

#include "Support/TestPaths.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

inline QUrl ControlFixture(const char* name) {
  return QUrl::fromLocalFile(
      TestDataPath(QStringLiteral("Ui/Fixtures/Controls/") + QString::fromLatin1(name)));
}

// Every item named `name` under `item` in the item tree (which holds what repeaters and views
// made), depth first.
inline void CollectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  if (item == nullptr) return;
  for (QQuickItem* child : item->childItems()) {
    if (child->objectName() == name) found.append(child);
    CollectItems(child, name, found);
  }
}

// Also inside the pop-ups declared under `root`, whose items live in the window's overlay.
inline QList<QQuickItem*> FindItems(QObject* root, const char* name) {
  QList<QQuickItem*> found;
  const QString wanted = QString::fromLatin1(name);
  CollectItems(qobject_cast<QQuickItem*>(root), wanted, found);
  if (root == nullptr) return found;
  for (QObject* object : root->findChildren<QObject*>()) {
    if (!object->inherits("QQuickPopup")) continue;
    auto* content = object->property("contentItem").value<QQuickItem*>();
    if (content == nullptr) continue;
    if (content->objectName() == wanted) found.append(content);
    CollectItems(content, wanted, found);
  }
  return found;
}

// The item named `name` under `root`: in the object tree (pop-ups stay QObject children of the
// item that declares them), else in the item tree.
inline QQuickItem* FindItem(QObject* root, const char* name) {
  auto* item = root != nullptr ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
  if (item == nullptr) {
    const QList<QQuickItem*> found = FindItems(root, name);
    if (!found.isEmpty()) item = found.first();
  }
  EXPECT_NE(item, nullptr) << "no item named " << name;
  return item;
}

// A left click in the middle of the item, through its window.
inline void Click(QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  DrainEvents();
}

inline void PressKey(QQuickWindow& window, Qt::Key key) {
  QTest::keyClick(&window, key);
  DrainEvents();
}

}  // namespace quintavel::testing
