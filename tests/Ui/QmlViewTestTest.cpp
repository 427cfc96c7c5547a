/*
 * Tests the QmlViewTest fixture itself by loading small views with one view model and checking
 * what it hosts or which failure it reports. Cases with a faulty view wrap the load in
 * EXPECT_NONFATAL_FAILURE, which demands exactly one nonfatal failure containing the given text
 * and keeps it from failing the outer test. Three of those cases also require the load to return
 * null.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QUrl>

#include "Support/QmlViewTest.h"
#include "Support/TestPaths.h"
#include "Ui/Fixtures/FixtureViewModel.h"

namespace quintavel::testing {
namespace {

QUrl Fixture(const char* name) {
  return QUrl::fromLocalFile(
      TestDataPath(QStringLiteral("Ui/Fixtures/") + QString::fromLatin1(name)));
}

class QmlViewTestTest : public QmlViewTest {
 protected:
  FixtureViewModel view_model_;
};

TEST_F(QmlViewTestTest, SetsTheViewModelAndHostsTheItemInTheWindow) {
  QObject* view = LoadViewFromUrl(Fixture("TitleView.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->property("viewModel").value<QObject*>(), &view_model_);
  EXPECT_EQ(view->property("shownTitle").toString(), "Groceries");
  auto* item = qobject_cast<QQuickItem*>(view);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->window(), &Window());
  EXPECT_EQ(item->size(), QSizeF(1200, 768));
}

TEST_F(QmlViewTestTest, BindingToAMissingPropertyFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(LoadViewFromUrl(Fixture("MissingPropertyView.qml"), &view_model_),
                          "Unable to assign [undefined] to QString");
}

TEST_F(QmlViewTestTest, BindingToAMissingPropertyLaterFailsTheTest) {
  ASSERT_NE(LoadViewFromUrl(Fixture("LateMissingPropertyView.qml"), &view_model_), nullptr);
  // Loading must succeed first, because the faulty binding is only evaluated once
  // SetDetailed(true) changes the view model. The fixture therefore has to keep watching for QML
  // warnings after the load has returned.
  EXPECT_NONFATAL_FAILURE(view_model_.SetDetailed(true), "Unable to assign [undefined] to QString");
}

TEST_F(QmlViewTestTest, AViewThatDoesNotCompileFailsWithTheComponentErrors) {
  QObject* view = nullptr;
  // The nonfatal macro runs its statement in this scope, so it can assign the local view; the
  // fatal variant could not use locals.
  EXPECT_NONFATAL_FAILURE(view = LoadViewFromUrl(Fixture("BrokenView.qml"), &view_model_),
                          "NoSuchControl is not a type");
  EXPECT_EQ(view, nullptr);
}

TEST_F(QmlViewTestTest, AViewWithoutAViewModelPropertyFails) {
  QObject* view = nullptr;
  EXPECT_NONFATAL_FAILURE(view = LoadViewFromUrl(Fixture("NoViewModelView.qml"), &view_model_),
                          "does not have a property called viewModel");
  EXPECT_EQ(view, nullptr);
}

TEST_F(QmlViewTestTest, AnUnknownModuleTypeFails) {
  QObject* view = nullptr;
  EXPECT_NONFATAL_FAILURE(view = LoadView("NoSuchView"), "NoSuchView is not a type");
  EXPECT_EQ(view, nullptr);
}

}  // namespace
}  // namespace quintavel::testing
