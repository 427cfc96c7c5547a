#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QResource>
#include <QTemporaryDir>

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

// Every embedded font is handed out where it lies in the program: a copy would be held on the heap
// whole for as long as the program runs (a font packed compressed can only be copied out).
TEST(ApplicationFontsTest, EmbeddedFontsAreReadInPlace) {
  for (const char* name :
       {"Inter-Regular.otf", "Inter-Italic.otf", "Inter-Medium.otf", "Inter-SemiBold.otf",
        "Inter-Bold.otf", "materialdesignicons-webfont.ttf"}) {
    SCOPED_TRACE(name);
    const QString path = QStringLiteral(":/quintavel/fonts/") + QString::fromLatin1(name);
    const QResource resource(path);
    ASSERT_TRUE(resource.isValid());
    const QByteArray bytes = FontFileBytes(path);
    ASSERT_EQ(bytes.size(), resource.size());
    EXPECT_EQ(static_cast<const void*>(bytes.constData()),
              static_cast<const void*>(resource.data()));
  }
}

TEST(ApplicationFontsTest, AFontFileOnDiskIsReadWholeAndAMissingOneGivesNothing) {
  const QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("face.otf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("OTTO and the rest");
  file.close();
  EXPECT_EQ(FontFileBytes(path), QByteArray("OTTO and the rest"));
  EXPECT_TRUE(FontFileBytes(folder.filePath(QStringLiteral("missing.otf"))).isEmpty());
  EXPECT_TRUE(FontFileBytes(QStringLiteral(":/quintavel/fonts/missing.otf")).isEmpty());
}

}  // namespace
}  // namespace quintavel
