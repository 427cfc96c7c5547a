#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/Assets/MaterialIcons.h"

namespace quintavel {
namespace {

// The test main has loaded the fonts the way the application does.

TEST(ApplicationFontsTest, LoadsEveryEmbeddedFont) { EXPECT_TRUE(LoadApplicationFonts()); }

TEST(ApplicationFontsTest, InterIsTheApplicationFontInTheWeightsTheViewsUse) {
  EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), "Inter");
  const QStringList styles = QFontDatabase::styles(QStringLiteral("Inter"));
  for (const char* style : {"Regular", "Italic", "Medium", "Semi Bold", "Bold"}) {
    EXPECT_TRUE(styles.contains(QString::fromLatin1(style))) << style;
  }
}

TEST(ApplicationFontsTest, TheIconFontFamilyHasTheIconGlyphs) {
  ASSERT_TRUE(QFontDatabase::families().contains(MaterialIcons::FontFamily()));
  const QFont icons(MaterialIcons::FontFamily());
  EXPECT_EQ(QFontInfo(icons).family(), "Material Design Icons");
  const QFontMetrics metrics(icons);
  EXPECT_TRUE(metrics.inFontUcs4(MaterialIcons::Glyph(u"TrashCanOutline").toUcs4().at(0)));
  EXPECT_TRUE(metrics.inFontUcs4(0xF0156));  // Close
}

}  // namespace
}  // namespace quintavel
