#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Themes/AppResources.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/Themes/VariantPalette.h"

namespace quintavel::testing {
namespace theme_view_test {

QColor Rgb(const char* text) { return QColor::fromString(QLatin1StringView(text)); }

// The contrast ratio of two colours by their relative luminance (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& colour) {
    const auto channel = [](double c) {
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The visible item under `item` whose `highlighted` property is true.
QQuickItem* HighlightedRow(QQuickItem* item) {
  if (item == nullptr || !item->isVisible()) return nullptr;
  if (item->property("highlighted").toBool()) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = HighlightedRow(child)) return found;
  }
  return nullptr;
}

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

TEST_F(ThemeViewTest, AnOpenDropDownDrawsItsCurrentRowReadablyInBothVariants) {
  QObject* view = LoadViewFromUrl(ControlFixture("ThemedView.qml"));
  ASSERT_NE(view, nullptr);
  QQuickItem* choice = FindItem(view, "bodyChoice");
  ASSERT_NE(choice, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  for (const char* theme : {"Roastwood", "Breeze"}) {
    ThemeService::Current().ApplyTheme(QString::fromLatin1(theme));
    DrainEvents();
    choice->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&Window(), Qt::Key_Space);
    QObject* popup = choice->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); })) << theme;
    // The row opened on is the current one.
    QQuickItem* row = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      return (row = HighlightedRow(Window().contentItem())) != nullptr;
    })) << theme;
    EXPECT_EQ(row->property("text").toString(), QStringLiteral("EUR")) << theme;
    auto* text = row->property("contentItem").value<QQuickItem*>();
    auto* fill = row->property("background").value<QQuickItem*>();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(fill, nullptr);
    ASSERT_TRUE(fill->isVisible()) << theme;
    const QColor ink = text->property("color").value<QColor>();
    const QColor ground = fill->property("color").value<QColor>();
    EXPECT_GE(Contrast(ink, ground), 4.5)
        << theme << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
    // A menu's highlighted item draws the window text on the same fill.
    EXPECT_GE(Contrast(QGuiApplication::palette().color(QPalette::WindowText), ground), 3.5)
        << theme;
    QTest::keyClick(&Window(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !popup->property("visible").toBool(); })) << theme;
  }
}

}  // namespace theme_view_test
}  // namespace quintavel::testing
