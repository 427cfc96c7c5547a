#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Themes/AppResources.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/Themes/VariantPalette.h"

namespace quintavel::testing {
namespace theme_view_test {

QColor Rgb(const char* text) { return QColor::fromString(QLatin1StringView(text)); }

QColor PaletteColor(QObject* control, const char* role) {
  auto* palette = control->property("palette").value<QObject*>();
  return palette != nullptr ? palette->property(role).value<QColor>() : QColor();
}

// The application's own resources, as the views see them through the Theme singleton.
class ThemeViewTest : public QmlViewTest {
 protected:
  void SetUp() override { ThemeService::Current().ApplyTheme(QStringLiteral("Roastwood")); }
  void TearDown() override {
    QmlViewTest::TearDown();
    ThemeService::Current().ApplyTheme(QStringLiteral("Roastwood"));
  }
};

TEST_F(ThemeViewTest, ABindingFollowsAThemeChangeWithoutRebuildingTheView) {
  QObject* view = LoadViewFromUrl(ControlFixture("ThemedView.qml"));
  ASSERT_NE(view, nullptr);
  QQuickItem* surface = FindItem(view, "surface");
  EXPECT_EQ(surface->property("color").value<QColor>(), Rgb("#282320"));

  ThemeService::Current().ApplyTheme(QStringLiteral("Breeze"));
  EXPECT_EQ(FindItem(view, "surface"), surface);
  EXPECT_EQ(surface->property("color").value<QColor>(), Rgb("#F7F9FC"));

  ThemeService::Current().ApplyTheme(QStringLiteral("Tropical"));
  EXPECT_EQ(surface->property("color").value<QColor>(), Rgb("#0F1F2E"));
}

TEST_F(ThemeViewTest, ABrushObjectIsTheResourcesOwn) {
  QObject* view = LoadViewFromUrl(ControlFixture("ThemedView.qml"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(FindItem(view, "positive")->property("color").value<QColor>(), Rgb("#27AE60"));
  SolidColorBrush* positive = AppResources::Current().FindBrush(QStringLiteral("Positive"));
  positive->SetColor(Rgb("#00FF00"));
  EXPECT_EQ(FindItem(view, "positive")->property("color").value<QColor>(), Rgb("#00FF00"));
  positive->SetColor(Rgb("#27AE60"));
}

TEST_F(ThemeViewTest, ALightThemeLightensTheControlsButNotThoseInTheDarkHeader) {
  QObject* view = LoadViewFromUrl(ControlFixture("ThemedView.qml"));
  ASSERT_NE(view, nullptr);
  const QColor dark_text = VariantPalette::For(ThemeVariant::Dark)->ButtonText();
  const QColor light_text = VariantPalette::For(ThemeVariant::Light)->ButtonText();
  ASSERT_NE(dark_text, light_text);
  EXPECT_EQ(PaletteColor(FindItem(view, "bodyButton"), "buttonText"), dark_text);

  ThemeService::Current().ApplyTheme(QStringLiteral("Breeze"));
  DrainEvents();
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::ButtonText), light_text);
  EXPECT_EQ(PaletteColor(FindItem(view, "bodyButton"), "buttonText"), light_text);
  EXPECT_EQ(PaletteColor(FindItem(view, "headerButton"), "buttonText"), dark_text);
}

}  // namespace theme_view_test
}  // namespace quintavel::testing
