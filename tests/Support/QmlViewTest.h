#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

class QQmlComponent;

namespace quintavel::testing {

// A fixture that loads views offscreen with their view model. A view that cannot be created
// fails the test with the component's errors; QML warnings raised while it loads or later
// (a binding to a property that does not exist) fail it through the test main's handler.
class QmlViewTest : public ::testing::Test {
 protected:
  QmlViewTest();
  ~QmlViewTest() override;
  // Deletes the views while the derived fixture's view models still exist (a view that outlives
  // its view model re-evaluates its bindings against null). An override must call it.
  void TearDown() override;

  // Creates the view of the Quintavel.Ui module named `type_name` ("MainView") with `view_model`
  // as its `viewModel`. An item is shown in the fixture's window, filling it; a window shows
  // itself. Returns nullptr after failing the test when the view cannot be created. The view
  // lives until the end of the test.
  QObject* LoadView(const QString& type_name, QObject* view_model = nullptr);
  // The same for a QML file.
  QObject* LoadViewFromUrl(const QUrl& url, QObject* view_model = nullptr);

  QQmlEngine& Engine() { return *engine_; }
  // The window that hosts item views (1200 by 768).
  QQuickWindow& Window() { return *window_; }

 private:
  QObject* Create(QQmlComponent& component, QObject* view_model);

  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::vector<std::unique_ptr<QObject>> views_;
};

}  // namespace quintavel::testing
