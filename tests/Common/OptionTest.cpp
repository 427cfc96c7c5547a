/*
 * Checks four kinds of small value: an optional value, the unit type, file and folder paths, and
 * the text form given to a value. The tests build their values in place and share none, so their
 * order doesn't matter. The one piece of process-wide state they touch is Qt's default locale,
 * which the locale test changes and puts back.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>

#include "Common/Exceptions.h"
#include "Common/Option.h"
#include "Common/Paths.h"
#include "Common/TextForm.h"
#include "Common/Unit.h"

namespace quintavel {
namespace {

TEST(OptionTest, PrintsNoneOrSomeOfTheValuesText) {
  EXPECT_EQ(Option<QString>::Some(QStringLiteral("Groceries")).ToString(), "Some(Groceries)");
  EXPECT_EQ(Option<QString>::None().ToString(), "None");
  EXPECT_EQ(Some(QString()).ToString(), "Some()");
  EXPECT_EQ(Some(-3).ToString(), "Some(-3)");
  EXPECT_EQ(Some(false).ToString(), "Some(False)");
  EXPECT_EQ(Some(Some(Unit::Value)).ToString(), "Some(Some(Unit { }))");
}

TEST(OptionTest, ReadingNoneRaisesWithTheExactMessage) {
  EXPECT_EQ(Some(5).Value(), 5);
  const Option<int> none;
  EXPECT_FALSE(none.HasValue());
  try {
    (void)none.Value();
    // Reached only when the read didn't throw; without it the test would pass with no message
    // checked.
    ADD_FAILURE() << "no exception";
  } catch (const InvalidStateError& e) {
    EXPECT_EQ(e.Message(), "Cannot access value of None option");
  }
}

TEST(OptionTest, EqualityNeedsTheSameValueAndPresence) {
  EXPECT_EQ(Some(1), Option<int>::Some(1));
  EXPECT_NE(Some(1), Some(2));
  EXPECT_EQ(Option<int>(), Option<int>::None());
  EXPECT_NE(Some(0), Option<int>::None());  // 0 is T's default, but only one holds it
}

TEST(UnitTest, AllUnitsAreEqualWithHashZero) {
  EXPECT_EQ(Unit(), Unit::Value);
  EXPECT_EQ(std::hash<Unit>()(Unit()), 0u);
  EXPECT_EQ(qHash(Unit()), 0u);
  EXPECT_EQ(Unit::Value.ToString(), "Unit { }");
}

TEST(PathsTest, EqualOnlyForTheSameTextAndTheSameKind) {
  const FilePath file{QStringLiteral("/home/me/Journal/main.journal")};
  EXPECT_EQ(file, FilePath{QStringLiteral("/home/me/Journal/main.journal")});
  // Only the case of one letter differs (Journal, journal), so the comparison must be
  // case-sensitive.
  EXPECT_NE(file, FilePath{QStringLiteral("/home/me/journal/main.journal")});
  EXPECT_EQ(file.ToString(), "/home/me/Journal/main.journal");
  EXPECT_EQ(FolderPath{QStringLiteral("/home/me")}.ToString(), "/home/me");

  // Checked at compile time: once a file path could be compared with a folder path, this would no
  // longer build.
  static_assert(!std::equality_comparable_with<FilePath, FolderPath>);

  // Lookup in a QSet needs a hash and an equality that agree for equal paths.
  const QSet<FolderPath> folders = {FolderPath{QStringLiteral("/a")}};
  EXPECT_TRUE(folders.contains(FolderPath{QStringLiteral("/a")}));
  EXPECT_FALSE(folders.contains(FolderPath{QStringLiteral("/A")}));
}

struct Named {
  QString ToString() const { return QStringLiteral("Named { }"); }
};

TEST(TextFormTest, GivesEachKindOfValueItsText) {
  EXPECT_EQ(ToText(QStringLiteral("as is")), "as is");
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  // This is -(2^53 + 1), which a double can't hold, so a detour through double would print a
  // different last digit.
  EXPECT_EQ(ToText(std::int64_t{-9007199254740993}), "-9007199254740993");
  // The largest 64-bit unsigned value; read as signed it would print -1.
  EXPECT_EQ(ToText(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(ToText(0.1), "0.1");
  EXPECT_EQ(ToText(Named{}), "Named { }");
  EXPECT_EQ(ToText(std::optional<int>()), "");
  EXPECT_EQ(ToText(std::optional<int>(8)), "8");
  EXPECT_EQ(ToText(std::shared_ptr<const Named>()), "");
  EXPECT_EQ(ToText(std::make_shared<const Named>()), "Named { }");
}

TEST(TextFormTest, NumbersIgnoreTheUsersLocale) {
  const QLocale previous;
  // German text would write 1234.5 with a decimal comma. Both texts are made while this default is
  // active.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString fraction = ToText(1234.5);
  const QString whole = ToText(1234567);
  QLocale::setDefault(previous);
  EXPECT_EQ(fraction, "1234.5");
  EXPECT_EQ(whole, "1234567");
}

}  // namespace
}  // namespace quintavel
