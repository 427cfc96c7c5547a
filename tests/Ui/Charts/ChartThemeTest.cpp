#include <gtest/gtest.h>

#include <QFontInfo>
#include <QTemporaryDir>

#include "Common/Exceptions.h"
#include "Ui/Charts/ChartTheme.h"
#include "Ui/Themes/AppResources.h"
#include "Ui/Themes/ThemeService.h"

namespace quintavel::testing {
namespace chart_theme_test {

const char* const kPalette[] = {"#F5A623", "#00B8A9", "#27AE60", "#3498DB",
                                "#F39C12", "#9B59B6", "#E91E63", "#E57373"};

QStringList Names(const ChartTheme::PaletteColors& colors) {
  QStringList names;
  for (const QColor& color : colors) names << color.name(QColor::HexArgb).toUpper();
  return names;
}

QStringList Expected() {
  QStringList names;
  for (const char* hex : kPalette) names << QStringLiteral("#FF") + QString::fromLatin1(hex + 1);
  return names;
}

TEST(ChartThemeTest, ThePaletteIsTheEightChartColoursOfTheStylesFullyOpaque) {
  EXPECT_EQ(Names(ChartTheme::Palette()), Expected());
  EXPECT_EQ(Names(ChartTheme::LoadPalette(AppResources())), Expected());
}

TEST(ChartThemeTest, PaintsRepeatEveryEightAndAreNewEachTime) {
  EXPECT_EQ(ChartTheme::PaintFor(0).Color, QColor("#F5A623"));
  EXPECT_EQ(ChartTheme::PaintFor(8), ChartTheme::PaintFor(0));
  EXPECT_EQ(ChartTheme::PaintFor(13).Color, QColor("#9B59B6"));
  EXPECT_EQ(ChartTheme::PaintFor(0).StrokeThickness, 1);

  ChartPaint first = ChartTheme::PaintFor(2);
  const ChartPaint second = ChartTheme::PaintFor(2);
  first.Color = Qt::black;
  EXPECT_EQ(second.Color, QColor("#27AE60"));
  EXPECT_EQ(ChartTheme::PaintFor(2).Color, QColor("#27AE60"));
}

TEST(ChartThemeTest, AMissingOrNonBrushKeyNamesItselfAndTheKeysAfterItAreNotRead) {
  for (const QVariant& replacement : {QVariant(), QVariant(QColor(Qt::red))}) {
    AppResources resources;
    if (replacement.isValid()) {
      resources.Set(QStringLiteral("Chart3"), replacement);
    } else {
      resources.Remove(QStringLiteral("Chart3"));
    }
    resources.Remove(QStringLiteral("Chart4"));
    try {
      ChartTheme::LoadPalette(resources);
      ADD_FAILURE() << "no error";
    } catch (const InvalidStateError& error) {
      EXPECT_EQ(error.Message(), "Missing chart color resource: Chart3");
    }
  }
}

TEST(ChartThemeTest, EveryThemeLeavesTheChartColoursAlone) {
  AppResources resources;
  ThemeService themes(resources);
  for (const char* name : {"Breeze", "Midnight", "Cotton", "HoHoHo", "Roastwood"}) {
    themes.ApplyTheme(QString::fromLatin1(name));
    SCOPED_TRACE(name);
    EXPECT_EQ(Names(ChartTheme::LoadPalette(resources)), Expected());
  }
}

TEST(ChartThemeTest, TheTypefaceIsInterFromTheEmbeddedFontReadOnce) {
  const QByteArray data = ChartTheme::FontData();
  ASSERT_FALSE(data.isEmpty());
  EXPECT_EQ(ChartTheme::FontData().constData(), data.constData()) << "the cached bytes";
  const QFont font = ChartTheme::CreateTypeface();
  EXPECT_EQ(QFontInfo(font).family(), "Inter");
  EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST(ChartThemeTest, WithoutTheFontChartsUseTheDefaultFontAndALaterReadTriesAgain) {
  const QTemporaryDir folder;
  ChartTheme::SetFontResourceForTesting(folder.filePath(QStringLiteral("missing.otf")));
  EXPECT_TRUE(ChartTheme::FontData().isEmpty());
  EXPECT_EQ(ChartTheme::CreateTypeface(), QFont());
  ChartTheme::SetFontResourceForTesting({});
  EXPECT_FALSE(ChartTheme::FontData().isEmpty());
}

}  // namespace chart_theme_test
}  // namespace quintavel::testing
