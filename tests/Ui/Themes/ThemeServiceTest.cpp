#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>

#include "Common/Exceptions.h"
#include "Support/TempDirTest.h"
#include "Ui/Themes/AppResources.h"
#include "Ui/Themes/AppStyles.h"
#include "Ui/Themes/ThemeService.h"

namespace quintavel {
namespace theme_service_test {

QColor Rgb(const char* text) { return QColor::fromString(QLatin1StringView(text)); }

// A fresh set of resources per test, so that the first application (which records the content
// colours) happens in the test.
class ThemeServiceTest : public ::testing::Test {
 protected:
  QColor BrushColor(const char* key) const {
    const SolidColorBrush* brush = resources_.FindBrush(QString::fromLatin1(key));
    return brush ? brush->Color() : QColor();
  }
  std::map<QString, QColor> AllBrushColors() const {
    std::map<QString, QColor> colors;
    for (const SemanticBrush& brush : AppStyles::Brushes()) {
      const QString key = QString::fromUtf16(brush.Key.data(), brush.Key.size());
      colors[key] = resources_.FindBrush(key)->Color();
    }
    return colors;
  }

  AppResources resources_;
  ThemeService service_{resources_};
};

TEST_F(ThemeServiceTest, AbsentEmptyOrUnknownNamesApplyRoastwood) {
  for (const QString& name : {QString(), QStringLiteral(""), QStringLiteral("breeze"),
                              QStringLiteral("Breeze "), QStringLiteral("Sepia")}) {
    service_.ApplyTheme(QStringLiteral("Breeze"));
    service_.ApplyTheme(name);
    SCOPED_TRACE(name.isNull() ? std::string("(null)") : name.toStdString());
    EXPECT_EQ(BrushColor("HeaderBg"), Rgb("#1E1A17"));
    EXPECT_EQ(BrushColor("SurfaceBg"), Rgb("#282320"));
    EXPECT_EQ(BrushColor("AccentPrimary"), Rgb("#F0B429"));
    EXPECT_EQ(BrushColor("ContentPrimary"), Rgb("#FFFFFF"));
    EXPECT_EQ(resources_.RequestedThemeVariant(), ThemeVariant::Dark);
  }
}

struct ThemeRow {
  const char* name;
  bool light;
  const char* bg900;
  const char* bg800;
  const char* bg700;
  const char* bg600;
  const char* bg500;
  const char* accent;
  const char* accent_muted;
};

const ThemeRow kThemes[] = {
    {"Breeze", true, "#2C3E50", "#F7F9FC", "#EDF1F7", "#E0E5EE", "#CDD4DF", "#0D9488", "#0A7A70"},
    {"Roastwood", false, "#1E1A17", "#282320", "#322C28", "#3D3632", "#4D4642", "#F0B429",
     "#C9A227"},
    {"Cotton", true, "#463E36", "#FAF8F5", "#F0ECE7", "#E5E0DA", "#D4CEC6", "#B87514", "#9A6210"},
    {"Harvest", false, "#1A120A", "#241A10", "#2F2218", "#3C2C20", "#4D3A2C", "#E8802F", "#C46B24"},
    {"HoHoHo", false, "#0F1A12", "#162314", "#1E2D1C", "#283926", "#364A33", "#D42A2A", "#A82222"},
    {"Midnight", false, "#100C1E", "#181328", "#201A34", "#2A2342", "#372F54", "#E8C547",
     "#C4A63A"},
    {"Slate", false, "#181818", "#242424", "#2E2E2E", "#3A3A3A", "#4A4A4A", "#F0B429", "#C9A227"},
    {"Stone", false, "#151921", "#1E2330", "#282E3E", "#353C4E", "#454D62", "#6BA3E8", "#4A7FC4"},
    {"Tropical", false, "#091520", "#0F1F2E", "#162A3B", "#1F374A", "#2B475C", "#FF6B4A",
     "#D9553A"},
    {"Valentine", false, "#220B1A", "#301428", "#3F1D35", "#502844", "#633557", "#FF4D8A",
     "#D43A70"},
};

TEST_F(ThemeServiceTest, EveryThemeColoursTheBackgroundsAndAccentsAndHasADarkHeader) {
  ASSERT_EQ(ThemeService::AvailableThemes().size(), static_cast<qsizetype>(std::size(kThemes)));
  for (std::size_t i = 0; i < std::size(kThemes); ++i) {
    const ThemeRow& row = kThemes[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ThemeService::AvailableThemes()[static_cast<qsizetype>(i)], row.name);
    service_.ApplyTheme(QString::fromLatin1(row.name));
    EXPECT_EQ(BrushColor("HeaderBg"), Rgb(row.bg900));
    EXPECT_EQ(BrushColor("SidebarBg"), Rgb(row.bg900));
    EXPECT_EQ(BrushColor("SurfaceBg"), Rgb(row.bg800));
    EXPECT_EQ(BrushColor("SurfaceRaised"), Rgb(row.bg700));
    EXPECT_EQ(BrushColor("ControlBg"), Rgb(row.bg600));
    EXPECT_EQ(BrushColor("BorderSubtle"), Rgb(row.bg500));
    EXPECT_EQ(BrushColor("AccentPrimary"), Rgb(row.accent));
    EXPECT_EQ(BrushColor("AccentPrimaryMuted"), Rgb(row.accent_muted));
    EXPECT_EQ(resources_.RequestedThemeVariant(),
              row.light ? ThemeVariant::Light : ThemeVariant::Dark);
    // Even the light themes keep a dark header (Breeze's #2C3E50 has a luminance of 58.7).
    EXPECT_EQ(resources_.HeaderThemeVariant(), ThemeVariant::Dark);
    // Only the fifteen mapped brushes follow the theme.
    EXPECT_EQ(BrushColor("SelectedRowHighlight"), Rgb("#C9A227"));
    EXPECT_EQ(resources_.FindBrush(QStringLiteral("SelectedRowHighlight"))->Opacity(), 0.5);
    EXPECT_EQ(BrushColor("Positive"), Rgb("#27AE60"));
  }
}

TEST_F(ThemeServiceTest, LightThemesGiveTheirContentColoursAndDarkOnesRestoreTheStartColours) {
  service_.ApplyTheme(QStringLiteral("Cotton"));
  EXPECT_EQ(BrushColor("ContentPrimary"), Rgb("#1A1A1A"));
  EXPECT_EQ(BrushColor("ContentSecondary"), Rgb("#5C6370"));
  EXPECT_EQ(BrushColor("ContentMuted"), Rgb("#8891A0"));
  EXPECT_EQ(BrushColor("ContentDimmed"), Rgb("#6E7788"));
  EXPECT_EQ(BrushColor("ContentDark"), Rgb("#1A1A1A"));
  EXPECT_EQ(BrushColor("ContentFaded"), Rgb("#7F000000"));
  EXPECT_EQ(BrushColor("RowAlt"), Rgb("#0A000000"));

  service_.ApplyTheme(QStringLiteral("Breeze"));
  EXPECT_EQ(BrushColor("ContentPrimary"), Rgb("#111827"));
  EXPECT_EQ(BrushColor("ContentSecondary"), Rgb("#4B5563"));

  service_.ApplyTheme(QStringLiteral("Slate"));
  EXPECT_EQ(BrushColor("ContentPrimary"), Rgb("#FFFFFF"));
  EXPECT_EQ(BrushColor("ContentSecondary"), Rgb("#808080"));
  EXPECT_EQ(BrushColor("ContentMuted"), Rgb("#AAAAAA"));
  EXPECT_EQ(BrushColor("ContentDimmed"), Rgb("#888888"));
  EXPECT_EQ(BrushColor("ContentDark"), Rgb("#1A1A1A"));
  EXPECT_EQ(BrushColor("ContentFaded"), Rgb("#80FFFFFF"));
  EXPECT_EQ(BrushColor("RowAlt"), Rgb("#0AFFFFFF"));
  EXPECT_EQ(BrushColor("HeaderBg"), Rgb("#181818"));
  EXPECT_EQ(resources_.RequestedThemeVariant(), ThemeVariant::Dark);
}

TEST_F(ThemeServiceTest, BrushesAreRecolouredInPlace) {
  SolidColorBrush* surface = resources_.FindBrush(QStringLiteral("SurfaceBg"));
  QSignalSpy recoloured(surface, &SolidColorBrush::colorChanged);
  service_.ApplyTheme(QStringLiteral("Breeze"));
  EXPECT_EQ(resources_.FindBrush(QStringLiteral("SurfaceBg")), surface);
  EXPECT_EQ(surface->Color(), Rgb("#F7F9FC"));
  EXPECT_EQ(recoloured.count(), 1);
}

TEST_F(ThemeServiceTest, ApplyingAThemeTwiceChangesNothingMore) {
  service_.ApplyTheme(QStringLiteral("Breeze"));
  service_.ApplyTheme(QStringLiteral("Valentine"));
  const auto once = AllBrushColors();
  const auto header = resources_.HeaderThemeVariant();
  QSignalSpy changed(&resources_, &AppResources::changed);
  service_.ApplyTheme(QStringLiteral("Valentine"));
  EXPECT_EQ(AllBrushColors(), once);
  EXPECT_EQ(resources_.HeaderThemeVariant(), header);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(ThemeServiceTest, AThemeChangeIsAnnouncedOnce) {
  QSignalSpy changed(&resources_, &AppResources::changed);
  service_.ApplyTheme(QStringLiteral("Breeze"));
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(ThemeServiceTest, AKeyWithoutABrushReceivesANewBrushOfTheThemesColour) {
  resources_.Remove(QStringLiteral("SurfaceBg"));
  resources_.Set(QStringLiteral("ControlBg"), QColor(Qt::red));
  service_.ApplyTheme(QStringLiteral("Breeze"));
  const SolidColorBrush* surface = resources_.FindBrush(QStringLiteral("SurfaceBg"));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Color(), Rgb("#F7F9FC"));
  EXPECT_EQ(surface->Opacity(), 1.0);
  EXPECT_EQ(BrushColor("ControlBg"), Rgb("#E0E5EE"));
}

TEST_F(ThemeServiceTest, TheHeaderVariantAppearsWithTheFirstThemeAndFollowsTheHeaderColour) {
  EXPECT_EQ(resources_.HeaderThemeVariant(), std::nullopt);
  service_.ApplyThemeResources({{QStringLiteral("ThemeBg900"), Rgb("#F0F0F0")}});
  EXPECT_EQ(resources_.HeaderThemeVariant(), ThemeVariant::Light);
  // Luminance 127.5 is below 128: dark.
  service_.ApplyThemeResources({{QStringLiteral("ThemeBg900"), Rgb("#808080")}});
  EXPECT_EQ(resources_.HeaderThemeVariant(), ThemeVariant::Dark);
  service_.ApplyThemeResources({{QStringLiteral("ThemeBg900"), Rgb("#818181")}});
  EXPECT_EQ(resources_.HeaderThemeVariant(), ThemeVariant::Light);
  // Without a header colour the variant stays.
  service_.ApplyThemeResources({});
  EXPECT_EQ(resources_.HeaderThemeVariant(), ThemeVariant::Light);
}

TEST_F(ThemeServiceTest, ThemeIsLightAboveZeroRequestsTheLightVariant) {
  const std::pair<ThemeValue, ThemeVariant> cases[] = {
      {0.0, ThemeVariant::Dark},
      {-1.0, ThemeVariant::Dark},
      {0.5, ThemeVariant::Light},
      {1.0, ThemeVariant::Light},
      {QColor(Qt::white), ThemeVariant::Dark},
  };
  for (const auto& [value, variant] : cases) {
    service_.ApplyThemeResources({{QStringLiteral("ThemeIsLight"), value}});
    EXPECT_EQ(resources_.RequestedThemeVariant(), variant);
  }
  service_.ApplyThemeResources({{QStringLiteral("ThemeIsLight"), 1.0}});
  service_.ApplyThemeResources({});
  EXPECT_EQ(resources_.RequestedThemeVariant(), ThemeVariant::Dark);
}

class ThemeFileTest : public testing::TempDirTest {
 protected:
  ThemeResourceMap Load(const QByteArray& entries) {
    WriteFile(QStringLiteral("theme.xml"),
              "<!-- Test: a theme for the tests. -->\n"
              "<ResourceDictionary xmlns=\"https://github.com/avaloniaui\"\n"
              "    xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">\n" +
                  entries + "</ResourceDictionary>\n");
    return ThemeService::LoadThemeResources(Path(QStringLiteral("theme.xml")));
  }
};

TEST_F(ThemeFileTest, ReadsKeyedColoursAndNumbers) {
  const ThemeResourceMap values = Load(
      "  <x:Double x:Key=\"ThemeIsLight\"> 1 </x:Double>\n"
      "  <Color x:Key=\"ThemeBg900\">\n    #2C3E50\n  </Color>\n"
      "  <!-- a comment between entries -->\n"
      "  <Color x:Key=\"ThemeContentFaded\">#7F000000</Color>\n"
      "  <Double x:Key=\"Scale\">-1.5e1</Double>\n");
  ASSERT_EQ(values.size(), 4);
  EXPECT_EQ(std::get<double>(values[QStringLiteral("ThemeIsLight")]), 1.0);
  EXPECT_EQ(std::get<QColor>(values[QStringLiteral("ThemeBg900")]), Rgb("#2C3E50"));
  EXPECT_EQ(std::get<QColor>(values[QStringLiteral("ThemeContentFaded")]).alpha(), 0x7F);
  EXPECT_EQ(std::get<double>(values[QStringLiteral("Scale")]), -15.0);
}

TEST_F(ThemeFileTest, SkipsWhatItCannotUse) {
  const ThemeResourceMap values = Load(
      "  <Color>#FFFFFF</Color>\n"                      // no key
      "  <Color Key=\"NoNamespace\">#FFFFFF</Color>\n"  // key outside the x: namespace
      "  <Color x:Key=\"BadColour\">#GG0000</Color>\n"
      "  <x:Double x:Key=\"BadNumber\">one</x:Double>\n"
      "  <SolidColorBrush x:Key=\"Brush\" Color=\"#FFFFFF\"/>\n"  // another kind
      "  <Color x:Key=\"ThemeAccent\">#111111</Color>\n"
      "  <Color x:Key=\"ThemeAccent\">#222222</Color>\n");  // the later one wins
  ASSERT_EQ(values.size(), 1);
  EXPECT_EQ(std::get<QColor>(values[QStringLiteral("ThemeAccent")]), Rgb("#222222"));
}

TEST_F(ThemeFileTest, AFileThatCannotBeReadThrows) {
  EXPECT_THROW(ThemeService::LoadThemeResources(Path(QStringLiteral("missing.xml"))),
               InvalidStateError);
  WriteFile(QStringLiteral("broken.xml"), "<ResourceDictionary><Color x:Key=");
  EXPECT_THROW(ThemeService::LoadThemeResources(Path(QStringLiteral("broken.xml"))),
               InvalidStateError);
}

}  // namespace theme_service_test
}  // namespace quintavel
