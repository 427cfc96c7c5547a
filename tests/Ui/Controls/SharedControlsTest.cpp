#include <gtest/gtest.h>

#include <QQuickItem>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"

namespace quintavel::testing {
namespace {

class SharedControlsTest : public QmlViewTest {
 protected:
  ControlHostViewModel view_model_;
};

TEST_F(SharedControlsTest, TheErrorBarShowsAMessageAndItsButtonDismissesIt) {
  QObject* view = LoadViewFromUrl(ControlFixture("ErrorBarHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  QQuickItem* bar = FindItem(view, "errorBar");
  EXPECT_FALSE(bar->isVisible());

  view_model_.SetErrorMessage(QStringLiteral("Failed to save record: disk full"));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(FindItem(bar, "MessageText")->property("text").toString(),
            "Failed to save record: disk full");

  Click(FindItem(bar, "DismissButton"));
  EXPECT_EQ(view_model_.ErrorMessage(), "");
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(SharedControlsTest, TheSavingBadgeShowsWhileSavingAndLetsClicksThrough) {
  QObject* view = LoadViewFromUrl(ControlFixture("SavingIndicatorHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  QQuickItem* indicator = FindItem(view, "savingIndicator");
  EXPECT_FALSE(indicator->isVisible());

  view_model_.SetIsSaving(true);
  EXPECT_TRUE(indicator->isVisible());
  QQuickItem* badge = FindItem(indicator, "Badge");
  // At the bottom right, 16 pixels in.
  const QPointF corner = badge->mapToItem(indicator, QPointF(badge->width(), badge->height()));
  EXPECT_EQ(corner, QPointF(indicator->width() - 16, indicator->height() - 16));

  Click(badge);
  Click(FindItem(badge, "Progress"));
  EXPECT_EQ(view->property("rowClicks").toInt(), 2);
}

TEST_F(SharedControlsTest, TheBlurredAreaBlursOnlyWhileItHasAnEffect) {
  QObject* view = LoadViewFromUrl(ControlFixture("BlurredAreaHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  QQuickItem* area = FindItem(view, "blurredArea");
  QQuickItem* content = FindItem(area, "BlurredContent");
  const auto layered = [&] {
    return content->property("layer").value<QObject*>()->property("enabled").toBool();
  };
  EXPECT_EQ(area->property("radius").toDouble(), 0);
  EXPECT_FALSE(layered());

  view_model_.SetIsSaving(true);
  EXPECT_EQ(area->property("radius").toDouble(), 10);
  EXPECT_TRUE(layered());
  // The content is drawn from a texture five times smaller.
  EXPECT_EQ(content->property("layer").value<QObject*>()->property("textureSize").toSize(),
            QSize(240, 154));
  DrainEvents();

  view_model_.SetIsSaving(false);
  EXPECT_FALSE(layered());
}

}  // namespace
}  // namespace quintavel::testing
