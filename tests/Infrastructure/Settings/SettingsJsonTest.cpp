/*
 * Pins how Settings is read from JSON and written back, working on byte arrays alone. Golden
 * fixtures fix the exact bytes in both directions. Two parameterized suites feed short documents
 * to Deserialize: one compares the result with what ExpectedFor builds for the case's name, the
 * other expects a JsonError. The remaining tests cover what those tables can't show, such as what
 * the next write adds or drops and where an error message points.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "Common/JsonWriter.h"
#include "Infrastructure/Settings/SettingsJson.h"
#include "Support/TestPaths.h"

namespace quintavel {
namespace settings_json_test {

QByteArray Fixture(const char* name) {
  QFile file(testing::TestDataPath(QStringLiteral("Infrastructure/Settings/Fixtures/") +
                                   QLatin1String(name)));
  // A function that returns a value can't use ASSERT_TRUE, so a fixture that won't open is
  // reported here by name and the function goes on to return an empty array. Deserialize rejects
  // that as an empty file.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

TEST(SettingsJsonTest, GoldenFileReadsEveryMember) {
  const Settings settings = SettingsJson::Deserialize(Fixture("config.json"));
  EXPECT_TRUE(settings.TermsAccepted);
  EXPECT_FALSE(settings.AutoUpdateEnabled);
  EXPECT_EQ(settings.HarrowmintLocation, QStringLiteral("/opt/tools/harrowmint"));
  EXPECT_EQ(settings.Theme, QStringLiteral("Dark + Grün"));
  EXPECT_EQ(settings.BufferingLookbackMonths, 12);
  EXPECT_TRUE(settings.BufferingExcludeCreditCards);
  EXPECT_EQ(settings.UserName, QStringLiteral("Zoë <O'Hara> & `co` \"Z\""));
  EXPECT_EQ(settings.StorageRoot, std::nullopt);
  // Must be an ASSERT: the list is dereferenced below, which is undefined for an empty optional.
  ASSERT_TRUE(settings.RecentJournals.has_value());
  const std::vector<JournalLocation> expected = {
      JournalLocation::LocalPath{.Path = QStringLiteral("/home/zoe/Books € 💰/main.journal")},
      JournalLocation::AppPrivate{.RelativePath = QStringLiteral("household/2024")},
      JournalLocation::External{.Handle = QStringLiteral("C:\\Users\\zoe\tbook\n\x01\x7F")},
      JournalLocation::LocalPath{.Path = QStringLiteral("")},
  };
  // QString's == treats a null and an empty text as equal, so this comparison alone wouldn't tell
  // them apart. The isNull checks that follow do.
  EXPECT_EQ(*settings.RecentJournals, expected);
  // Null and empty texts stay apart, so each is written back as it was read.
  EXPECT_TRUE(settings.RecentJournals->at(2).As<JournalLocation::External>()->DisplayName.isNull());
  EXPECT_FALSE(settings.RecentJournals->at(3).As<JournalLocation::LocalPath>()->Path.isNull());
}

TEST(SettingsJsonTest, GoldenFilesWriteBackByteForByte) {
  for (const char* name : {"config.json", "config-defaults.json"}) {
    const QByteArray bytes = Fixture(name);
    EXPECT_EQ(SettingsJson::Serialize(SettingsJson::Deserialize(bytes)), bytes) << name;
  }
  // Ties the defaults in the Settings type to the fixture: changing a default, or adding a member
  // that is written, means updating config-defaults.json too.
  EXPECT_EQ(SettingsJson::Serialize(Settings{}), Fixture("config-defaults.json"));
}

TEST(SettingsJsonTest, EmptyListOfJournalsIsWrittenAsEmptyArrayNotNull) {
  Settings settings;
  // Puts an empty vector into the optional. Left alone it would hold nullopt, which is a different
  // value from a list without entries.
  settings.RecentJournals.emplace();
  const QByteArray bytes = SettingsJson::Serialize(settings);
  // Also fixes the layout of the end of the file: two spaces of indent, RecentJournals as the last
  // member and no newline after the closing brace.
  EXPECT_TRUE(bytes.endsWith("  \"RecentJournals\": []\n}")) << bytes.toStdString();
  EXPECT_EQ(SettingsJson::Deserialize(bytes).RecentJournals, std::vector<JournalLocation>{});
}

struct ReadCase {
  // Becomes part of the test's name, so it must be unique within its suite and hold only letters
  // and digits.
  const char* name;
  const char* json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failure would print the raw bytes of the two pointers.
void PrintTo(const ReadCase& read_case, std::ostream* out) { *out << read_case.name; }

class SettingsJsonAcceptsTest : public ::testing::TestWithParam<ReadCase> {};

// What each accepted document reads as; `expected` is built per case below.
Settings ExpectedFor(const std::string& name) {
  // Names not listed below expect plain defaults: NullDocument, EmptyObject,
  // NamesMatchWithLetterCase and NullTextsAndList. A new case that reads as anything else needs
  // its own line here.
  Settings settings;
  if (name == "OnlyTermsAccepted" || name == "ByteOrderMark") settings.TermsAccepted = true;
  if (name == "ExtraMemberOfAnotherVersion") settings.Theme = QStringLiteral("Light");
  if (name == "NegativeMonths") settings.BufferingLookbackMonths = -3;
  if (name == "LocationFieldMissingReadsAsNull") {
    settings.RecentJournals = std::vector<JournalLocation>{
        JournalLocation::LocalPath{}, JournalLocation::External{.Handle = QStringLiteral("h")}};
  }
  return settings;
}

TEST_P(SettingsJsonAcceptsTest, ReadsAsExpected) {
  const Settings read = SettingsJson::Deserialize(QByteArray(GetParam().json));
  EXPECT_EQ(read, ExpectedFor(GetParam().name)) << read.ToString().toStdString();
}

// Member names are matched exactly: in NamesMatchWithLetterCase both "termsAccepted" and "THEME"
// count as unknown members and are skipped, which leaves the defaults. Unknown members are skipped
// inside a location too, as "Later" shows, and whatever their value nests, as "Sync" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsJsonAcceptsTest,
    ::testing::Values(ReadCase{"NullDocument", "null"}, ReadCase{"EmptyObject", "{}"},
                      ReadCase{"OnlyTermsAccepted", R"({"TermsAccepted": true})"},
                      ReadCase{"ByteOrderMark", "\xEF\xBB\xBF{\"TermsAccepted\": true}"},
                      ReadCase{"NamesMatchWithLetterCase",
                               R"({"termsAccepted": true, "THEME": "x"})"},
                      ReadCase{"ExtraMemberOfAnotherVersion",
                               R"({"Sync": {"Every": [1, {"x": null}]}, "Theme": "Light"})"},
                      ReadCase{"NegativeMonths", R"({"BufferingLookbackMonths": -3})"},
                      ReadCase{"NullTextsAndList",
                               R"({"Theme": null, "UserName": null, "RecentJournals": null})"},
                      ReadCase{"LocationFieldMissingReadsAsNull",
                               R"({"RecentJournals": [{"$type": "local"},
                     {"$type": "external", "Handle": "h", "Later": [1]}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsJsonTest, MissingLocationFieldIsWrittenBackAsNull) {
  const Settings read = SettingsJson::Deserialize(QByteArray(R"({"RecentJournals": [{"$type":
  "local"}]})"));
  // The six spaces are three levels of two: the document, the list and the location.
  EXPECT_TRUE(
      SettingsJson::Serialize(read).contains("\"$type\": \"local\",\n      \"Path\": null"));
}

TEST(SettingsJsonTest, ExtraMemberIsDroppedByTheNextWrite) {
  const Settings read = SettingsJson::Deserialize(QByteArray(R"({"Future": 1, "Theme": "x"})"));
  EXPECT_FALSE(SettingsJson::Serialize(read).contains("Future"));
}

class SettingsJsonRejectsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsJsonRejectsTest, ThrowsJsonException) {
  // Only JsonError is caught. An exception of another type leaves the test body, and GoogleTest
  // reports it as a failure.
  try {
    SettingsJson::Deserialize(QByteArray(GetParam().json));
    ADD_FAILURE() << "read without error";
  } catch (const JsonError& error) {
    EXPECT_FALSE(error.Message().isEmpty());
  }
}

// The outer object counts as the first level and each "[" adds one, so Nested(65) has 64 arrays
// inside the object. Needs at least 2: with 1 the member would have no value and the document
// would be malformed for another reason.
std::string Nested(int levels) {
  std::string json = R"({"Deep": )";
  for (int i = 1; i < levels; ++i) json += "[";
  for (int i = 1; i < levels; ++i) json += "]";
  return json + "}";
}

// ReadCase keeps only a pointer, so the text needs static storage to live as long as the case that
// refers to it.
const std::string kNested65 = Nested(65);

// The integer cases sit one step outside the 32-bit range of -2147483648 to 2147483647. The form
// of a number counts as well as its value: 1e1 equals 10 and is still refused. "$type" has to be
// the first member of a location, spelled in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsJsonRejectsTest,
    ::testing::Values(
        ReadCase{"EmptyFile", ""}, ReadCase{"Truncated", R"({"TermsAccepted": true)"},
        ReadCase{"TrailingComma", R"({"TermsAccepted": true,})"},
        ReadCase{"TrailingCommaInList", R"({"RecentJournals": [{"$type": "local"},]})"},
        ReadCase{"LineComment", "// mine\n{\"TermsAccepted\": true}"},
        ReadCase{"BlockComment", R"({"TermsAccepted": /* yes */ true})"},
        ReadCase{"TwoDocuments", "{} {}"}, ReadCase{"ArrayDocument", "[]"},
        ReadCase{"StringDocument", R"("settings")"},
        ReadCase{"StringForBoolean", R"({"TermsAccepted": "true"})"},
        ReadCase{"NullForBoolean", R"({"TermsAccepted": null})"},
        ReadCase{"NumberForBoolean", R"({"AutoUpdateEnabled": 1})"},
        ReadCase{"FractionForInteger", R"({"BufferingLookbackMonths": 1.5})"},
        ReadCase{"ExponentForInteger", R"({"BufferingLookbackMonths": 1e1})"},
        ReadCase{"QuotedInteger", R"({"BufferingLookbackMonths": "12"})"},
        ReadCase{"IntegerBeyond32Bits", R"({"BufferingLookbackMonths": 2147483648})"},
        ReadCase{"IntegerBelow32Bits", R"({"BufferingLookbackMonths": -2147483649})"},
        ReadCase{"NullForInteger", R"({"BufferingLookbackMonths": null})"},
        ReadCase{"NumberForText", R"({"Theme": 5})"},
        ReadCase{"ObjectForList", R"({"RecentJournals": {}})"},
        ReadCase{"LocationWithoutType", R"({"RecentJournals": [{"Path": "/b"}]})"},
        ReadCase{"TypeNotFirst", R"({"RecentJournals": [{"Path": "/b", "$type": "local"}]})"},
        ReadCase{"TypeOfOtherLetterCase", R"({"RecentJournals": [{"$type": "Local"}]})"},
        ReadCase{"UnknownType", R"({"RecentJournals": [{"$type": "cloud"}]})"},
        ReadCase{"TypeNotText", R"({"RecentJournals": [{"$type": 1}]})"},
        ReadCase{"NullLocation", R"({"RecentJournals": [null]})"},
        ReadCase{"TextForLocation", R"({"RecentJournals": ["/b"]})"},
        ReadCase{"NumberForLocationField",
                 R"({"RecentJournals": [{"$type": "local", "Path": 3}]})"},
        ReadCase{"NestedBeyond64Levels", kNested65.c_str()},
        ReadCase{"InvalidUtf8", "{\"Theme\": \"\xC3\x28\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limit tested by NestedBeyond64Levels. "Deep" is an unknown member, so its
// nesting counts towards the limit although its value is dropped.
TEST(SettingsJsonTest, SixtyFourLevelsAreRead) {
  EXPECT_EQ(SettingsJson::Deserialize(QByteArray::fromStdString(Nested(64))), Settings{});
}

TEST(SettingsJsonTest, ErrorSaysWhereTheValueIs) {
  try {
    // The first location is valid, so the error has to come from the second, which lacks "$type".
    // Indexes in the reported path start at 0, hence [1].
    SettingsJson::Deserialize(QByteArray(R"({"RecentJournals": [{"$type": "local"}, {}]})"));
    FAIL() << "read without error";
  } catch (const JsonError& error) {
    EXPECT_TRUE(error.Message().contains(QStringLiteral("$.RecentJournals[1]")))
        << error.Message().toStdString();
  }
}

}  // namespace settings_json_test
}  // namespace quintavel
