#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>
#include <ostream>
#include <string>

#include "Support/QtMessageCapture.h"
#include "Ui/Assets/MaterialIcons.h"

namespace quintavel {
namespace material_icons_test {

struct GlyphCase {
  const char* name;
  char32_t code_point;
};

// Keeps the test names readable ("Close" rather than the struct's bytes).
void PrintTo(const GlyphCase& glyph_case, std::ostream* out) { *out << glyph_case.name; }

class MaterialIconsGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(MaterialIconsGlyphTest, GivesTheCodePointOfTheNamedIcon) {
  const char32_t expected = GetParam().code_point;
  const QString glyph = MaterialIcons::Glyph(QString::fromLatin1(GetParam().name));
  EXPECT_EQ(glyph, QString::fromUcs4(&expected, 1));
  EXPECT_EQ(glyph.size(), expected > 0xFFFF ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, MaterialIconsGlyphTest,
    ::testing::Values(GlyphCase{"Close", 0xF0156},            // above U+FFFF: a surrogate pair
                      GlyphCase{"CloseBox", 0xF0157},         // "Close" is a prefix of it
                      GlyphCase{"TrashCanOutline", 0xF0A7A},  // several words
                      GlyphCase{"Numeric1Box", 0xF03A4},      // a word that is a digit
                      GlyphCase{"Blank", 0xF68C},             // the one glyph below U+FFFF
                      GlyphCase{"AbTesting", 0xF01C9},        // first in the table
                      GlyphCase{"ZodiacVirgo", 0xF0A88}),     // last in the table
    [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

class MaterialIconsUnknownTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MaterialIconsUnknownTest, WarnsNamingTheIconAndGivesNothing) {
  const QString name = QString::fromLatin1(GetParam());
  testing::ScopedQtMessageCapture capture;
  EXPECT_EQ(MaterialIcons::Glyph(name), QString());
  ASSERT_EQ(capture.Messages().size(), 1);
  EXPECT_TRUE(capture.Contains(QStringLiteral("\"%1\"").arg(name)))
      << capture.Messages()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, MaterialIconsUnknownTest,
                         ::testing::Values("NoSuchIcon", "close", "trash-can-outline", "Clos",
                                           "ZzzLast", "", "Close "));

TEST(MaterialIconsQmlTest, QmlReadsGlyphsAndTheFontFamilyFromTheSingleton) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent component(&engine);
  component.setData(
      "import QtQml\nimport Quintavel.Ui\n"
      "QtObject {\n"
      "  property string glyph: MaterialIcons.glyph(\"TrashCanOutline\")\n"
      "  property string family: MaterialIcons.fontFamily\n"
      "}\n",
      QUrl(QStringLiteral("qrc:/MaterialIconsQmlTest.qml")));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  EXPECT_EQ(object->property("glyph").toString(), MaterialIcons::Glyph(u"TrashCanOutline"));
  EXPECT_EQ(object->property("family").toString(), "Material Design Icons");
}

}  // namespace material_icons_test
}  // namespace quintavel
