#pragma once

// Walking a view's Tab chain with real key presses: which control each Tab reaches, and whether
// the control shows that it has the focus (some of its pixels change when it takes it).

#include <QtQuickTest/quicktest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>

#include "Support/WaitFor.h"

namespace quintavel::testing {

struct FocusStop {
  // The focused control's object name, else its class.
  QString Name;
  // Its rectangle drew differently once it had the focus.
  bool Drawn = false;
};

// The name a focus stop is known by: the control's own, else that of the nearest named control
// it is part of (a text field inside a component), else its class.
inline QString FocusName(QQuickItem* item) {
  for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
    if (!at->objectName().isEmpty()) return at->objectName();
  }
  return item != nullptr ? QString::fromLatin1(item->metaObject()->className()) : QString();
}

// Presses Tab `count` times (Backtab with `backwards`) and gives what each press reached.
inline std::vector<FocusStop> TabThrough(QQuickWindow& window, int count, bool backwards = false) {
  std::vector<FocusStop> stops;
  for (int i = 0; i < count; ++i) {
    QQuickTest::qWaitForPolish(&window);
    DrainEvents();
    const QImage before = window.grabWindow();
    QTest::keyClick(&window, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
    DrainEvents();
    QQuickTest::qWaitForPolish(&window);
    const QImage after = window.grabWindow();
    QQuickItem* focused = window.activeFocusItem();
    FocusStop stop;
    stop.Name = FocusName(focused);
    if (focused != nullptr) {
      const QRect area = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()))
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2)
                             .intersected(before.rect());
      stop.Drawn = !area.isEmpty() && before.copy(area) != after.copy(area);
    }
    stops.push_back(stop);
  }
  return stops;
}

inline QStringList NamesOf(const std::vector<FocusStop>& stops) {
  QStringList names;
  for (const FocusStop& stop : stops) names << stop.Name;
  return names;
}

}  // namespace quintavel::testing
