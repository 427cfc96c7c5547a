/*
 * Checks how QuintavelConfig is read from JSON text and written back. Most tests pass bytes
 * through Read, which unwraps the result of Deserialize, and then compare single fields, a whole
 * record, or the exact bytes Serialize gives. Refused input goes through a table of BadInput
 * cases, where a JsonError must name the fault or the path to it. NestedGroups and a local builder
 * make the same nesting as text and as a record, so that the depth limit is checked when reading
 * and when writing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <ostream>
#include <string>

#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Support/TestPaths.h"

namespace quintavel {
namespace quintavel_config_json_context_test {

using ::testing::HasSubstr;

// Spells characters beyond ASCII as escapes, so the source file's encoding plays no part. The
// length comes from the terminating zero, so a literal with a zero inside would be cut there.
QString U(const char16_t* text) { return QString::fromUtf16(text); }

// A fixture that can't be opened is reported by a non-fatal check, and the empty bytes that follow
// make Deserialize throw. The first failure in the output, with the file's name, is then the one
// to look at.
QByteArray ReadFixture(const QString& name) {
  QFile file(testing::TestDataPath(QStringLiteral("Infrastructure/Persistence/Fixtures/") + name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// An empty optional stands for a document that is just null, so it counts as a failure here, and
// the default config lets the caller go on without touching an empty optional. Malformed text
// doesn't get this far: the JsonError passes through and fails the calling test.
QuintavelConfig Read(const QByteArray& text) {
  auto config = QuintavelConfigJsonContext::Deserialize(text);
  EXPECT_TRUE(config.has_value());
  return config.value_or(QuintavelConfig{});
}

// Equal bytes mean that key order, indentation, escapes and the end of the file all match what the
// writer produces. A change in any of them needs a new fixture, and would also rewrite files users
// already have.
TEST(QuintavelConfigJsonContextTest, GoldenFileReadsAndWritesBackByteForByte) {
  const QByteArray golden = ReadFixture(QStringLiteral("quintavel.json"));
  const QuintavelConfig config = Read(golden);
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize(config), golden);
}

TEST(QuintavelConfigJsonContextTest, GoldenFileDecodesEscapesAndKinds) {
  const QuintavelConfig config = Read(ReadFixture(QStringLiteral("quintavel.json")));
  EXPECT_EQ(config.CurrencySymbol, U(u"\u20AC"));
  EXPECT_EQ(config.ApplyRulesOnImport, false);
  // The time is compared as text. Its seven fraction digits are more than the milliseconds a
  // QDateTime holds, so a trip through that type would lose some of them.
  EXPECT_EQ(config.LastPriceFetch, QStringLiteral("2024-03-05T14:07:09.1234567+01:00"));

  // The optional is tested before its size, and ASSERT ends the test, because the lines below
  // index into the list without asking again.
  ASSERT_TRUE(config.Rules && config.Rules->size() == 2);
  const RuleDto& rule = config.Rules->front();
  EXPECT_EQ(rule.Name, QStringLiteral("Coffee & cake"));
  ASSERT_TRUE(rule.Conditions && rule.Conditions->Conditions);
  EXPECT_EQ(rule.Conditions->Conditions->at(0).Value, U(u"Caf\u00E9"));
  EXPECT_EQ(rule.Conditions->Conditions->at(0).Value2, std::nullopt);
  EXPECT_EQ(rule.Actions->at(0).Value, QStringLiteral("Expenses:Food\\Drink"));
  EXPECT_EQ(rule.Actions->at(1).Value, std::nullopt);
  // An empty name is present, not absent.
  ASSERT_TRUE(config.Rules->at(1).Name.has_value());
  // A null QString and an empty one compare equal, so a comparison with "" couldn't tell them
  // apart; isNull can.
  EXPECT_FALSE(config.Rules->at(1).Name->isNull());

  ASSERT_TRUE(config.Remotes && config.Remotes->size() == 8);
  // The element is asked for as one concrete kind. The pointer is checked with ASSERT since the
  // next lines read through it.
  const auto* gitea = config.Remotes->at(2).As<GiteaSyncConfig>();
  ASSERT_NE(gitea, nullptr);
  EXPECT_TRUE(gitea->Server.Value.isNull());  // {} : no text
  EXPECT_FALSE(gitea->Repo.Value.isNull());   // "" : empty text
  EXPECT_TRUE(config.Remotes->at(3).Id().isNull());
  const auto* sftp = config.Remotes->at(6).As<SftpSyncConfig>();
  ASSERT_NE(sftp, nullptr);
  EXPECT_EQ(sftp->Port.Value, 2222);
  EXPECT_EQ(sftp->Username.Value, QStringLiteral("me"));

  ASSERT_TRUE(config.BankFileImportProfiles && config.BankFileImportProfiles->size() == 2);
  const BankFileImportProfileDto& profile = config.BankFileImportProfiles->front();
  // The fixture's delimiter has to arrive as the tab character itself, one QChar, and not as a
  // backslash and a letter.
  EXPECT_EQ(profile.Delimiter, QChar(u'\t'));
  const BankFileImportProfile::ColumnMapping expected_columns = {
      {QStringLiteral("Buchungstag"), QStringLiteral("Date")},
      {QStringLiteral("Verwendungszweck <Text>"), QStringLiteral("Description")},
      {U(u"Betrag (\u20AC)"), QStringLiteral("Amount")}};
  EXPECT_EQ(profile.ColumnMappings, expected_columns);

  ASSERT_TRUE(config.AccountMaps && config.AccountMaps->size() == 6);
  EXPECT_FALSE(config.AccountMaps->at(0).As<AccountMap::SimpleFin>()->IsEnabled);
  EXPECT_EQ(config.AccountMaps->at(1).QuintavelAccount(), std::nullopt);
  EXPECT_EQ(config.AccountMaps->at(5).Tag(), QLatin1String("hledger"));
}

TEST(QuintavelConfigJsonContextTest, EuroSymbolAloneIsThreeLines) {
  const QuintavelConfig config{.CurrencySymbol = U(u"\u20AC")};
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize(config),
            QByteArray("{\n  \"currencySymbol\": \"\\u20AC\"\n}"));
}

// An unset list and an empty list are different values: the first writes nothing, the second
// writes []. Merging them would change a user's file on the next save.
TEST(QuintavelConfigJsonContextTest, EmptyConfigIsAnEmptyObjectAndEmptyListsStay) {
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize({}), QByteArray("{}"));
  const QuintavelConfig config{.Rules = std::vector<RuleDto>{}};
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize(config), QByteArray("{\n  \"rules\": []\n}"));
}

// A default Dropbox entry has a path without text. It is written as {} and not left out or given a
// null value, while the missing id leaves no key at all.
TEST(QuintavelConfigJsonContextTest, ValueObjectWithoutTextIsAnEmptyObject) {
  const QuintavelConfig config{.Remotes = std::vector<SyncConfig>{DropboxSyncConfig{}}};
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize(config), QByteArray(R"({
  "remotes": [
    {
      "$type": "dropbox",
      "path": {},
      "isGitBacked": false
    }
  ]
})"));
}

// Keys match by exact case, so "Rules" counts as unknown and leaves Rules unset. The isGitBacked
// in the text is ignored as well: the input says false, the github kind says true, and true is
// what gets written.
TEST(QuintavelConfigJsonContextTest, UnknownKeysAndIsGitBackedAreDroppedOnTheNextWrite) {
  const QuintavelConfig config = Read(R"({
    "Rules": [],
    "extra": {"nested": [1, 2, {"deep": null}]},
    "remotes": [{"$type": "github", "$comment": "x", "isGitBacked": false, "repo": {"value": "a",
                 "other": 1}, "id": "g"}],
    "costBasisMethod": "lifo"
  })");
  EXPECT_EQ(config.Rules, std::nullopt);
  ASSERT_TRUE(config.Remotes && config.Remotes->size() == 1);
  EXPECT_TRUE(config.Remotes->front().IsGitBacked());
  EXPECT_EQ(config.CostBasisMethod, QStringLiteral("lifo"));  // outside the vocabulary: kept
  EXPECT_EQ(QuintavelConfigJsonContext::Serialize(config), QByteArray(R"({
  "remotes": [
    {
      "$type": "github",
      "repo": {
        "value": "a"
      },
      "isGitBacked": true,
      "id": "g"
    }
  ],
  "costBasisMethod": "lifo"
})"));
}

// A null document gives an empty optional instead of an error, even with spaces around it. Inside
// a document, null on these members reads the same as a missing key; a port or matchAll set to
// null is refused instead, as the table further down shows.
TEST(QuintavelConfigJsonContextTest, NullDocumentIsNothingAndNullMembersAreAbsent) {
  EXPECT_EQ(QuintavelConfigJsonContext::Deserialize(" null "), std::nullopt);
  const QuintavelConfig config = Read(R"({"rules": null, "currencySymbol": null,
    "applyRulesOnImport": null, "remotes": [{"$type": "git", "id": null, "remoteUrl":
    {"value": null}}], "bankFileImportProfiles": [{"accountPath": "A", "delimiter": null,
    "columnMappings": null}]})");
  EXPECT_EQ(config.Rules, std::nullopt);
  EXPECT_EQ(config.CurrencySymbol, std::nullopt);
  EXPECT_EQ(config.ApplyRulesOnImport, std::nullopt);
  const auto* git = config.Remotes->front().As<GenericGitSyncConfig>();
  ASSERT_NE(git, nullptr);
  EXPECT_TRUE(git->Id.isNull());
  EXPECT_TRUE(git->RemoteUrl.Value.isNull());
  // Comparing the whole record shows that null for delimiter and columnMappings leaves nothing
  // behind that a record without those keys wouldn't have.
  EXPECT_EQ(config.BankFileImportProfiles->front(),
            BankFileImportProfileDto{.AccountPath = QStringLiteral("A")});
}

// The defaults are not all the zero value: a missing matchAll reads as false, but a missing
// isEnabled reads as true. A new default has to be right for files written before the key existed.
TEST(QuintavelConfigJsonContextTest, MissingKeysTakeTheirDefaults) {
  const QuintavelConfig config = Read(R"({
    "rules": [{"conditions": {"conditions": [{}]}}],
    "remotes": [{"$type": "sftp"}],
    "accountMaps": [{"$type": "simplefin"}, {"$type": "hledger", "sourceAccountKey": "k"}]
  })");
  const RuleDto& rule = config.Rules->front();
  EXPECT_EQ(rule.Name, std::nullopt);
  EXPECT_EQ(rule.Actions, std::nullopt);
  EXPECT_FALSE(rule.Conditions->MatchAll);
  EXPECT_EQ(rule.Conditions->Conditions->front(), ConditionDto{});
  EXPECT_EQ(rule.Conditions->Groups, std::nullopt);
  EXPECT_EQ(*config.Remotes->front().As<SftpSyncConfig>(), SftpSyncConfig{});
  EXPECT_TRUE(config.AccountMaps->at(0).As<AccountMap::SimpleFin>()->IsEnabled);
  EXPECT_EQ(config.AccountMaps->at(1).QuintavelAccount(), std::nullopt);
}

TEST(QuintavelConfigJsonContextTest, ByteOrderMarkIsSkipped) {
  // The brace after \xBF also ends the hex escape, which would otherwise run on over any following
  // hex digits.
  const QuintavelConfig config = Read("\xEF\xBB\xBF{\"currencyPosition\": \"none\"}");
  EXPECT_EQ(config.CurrencyPosition, QStringLiteral("none"));
}

// The raw string hands the JSON escapes to the parser unchanged, and each delimiter comes out as
// one UTF-16 unit. An empty port object gives 0, in contrast to a port value of null, which is
// refused.
TEST(QuintavelConfigJsonContextTest, PortAndDelimiterForms) {
  const QuintavelConfig config = Read(R"({
    "remotes": [{"$type": "sftp", "port": {"value": 22}}, {"$type": "sftp", "port": {}}],
    "bankFileImportProfiles": [{"delimiter": "\t"}, {"delimiter": "\u00E9"}]
  })");
  EXPECT_EQ(config.Remotes->at(0).As<SftpSyncConfig>()->Port.Value, 22);
  EXPECT_EQ(config.Remotes->at(1).As<SftpSyncConfig>()->Port.Value, 0);
  EXPECT_EQ(config.BankFileImportProfiles->at(0).Delimiter, QChar(u'\t'));
  EXPECT_EQ(config.BankFileImportProfiles->at(1).Delimiter, QChar(u'\u00E9'));
}

// One refused document. The text ends at its first zero byte, since it is turned into a QByteArray
// from a plain pointer.
struct BadInput {
  const char* name;
  const char* json;
  const char* message_part;  // a piece of the message that shows it names the fault
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. The instantiation gives no name generator, so the cases are numbered, and this printed
// name is what tells them apart.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class QuintavelConfigStrictnessTest : public ::testing::TestWithParam<BadInput> {};

// The message is checked as well as the throw, because a document refused for the wrong reason
// would otherwise pass. An exception of another type isn't caught here and fails the test.
TEST_P(QuintavelConfigStrictnessTest, RefusesTheWholeDocument) {
  try {
    QuintavelConfigJsonContext::Deserialize(QByteArray(GetParam().json));
    FAIL() << "accepted " << GetParam().json;
  } catch (const JsonError& error) {
    EXPECT_THAT(error.Message().toStdString(), HasSubstr(GetParam().message_part));
  }
}

// The first cases break the JSON grammar; most of the others are well formed but hold a wrong kind
// of value. In the expected paths $ is the root and [0] a list index, so a number for the op of
// the first condition is reported at $.rules[0].conditions.conditions[0].op. "$type" has to come
// first in its object, before "id", and match by case. The port 2147483648 is one more than a
// signed 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuintavelConfigStrictnessTest,
    ::testing::Values(
        BadInput{"Empty", "", "unexpected end of input"},
        BadInput{"OnlyWhiteSpace", "  \n", "unexpected end of input"},
        BadInput{"LineComment", "{\"currencySymbol\": \"$\" // dollars\n}", "syntax error"},
        BadInput{"BlockComment", "{/* x */}", "syntax error"},
        BadInput{"TrailingCommaInObject", R"({"currencySymbol": "$",})", "syntax error"},
        BadInput{"TrailingCommaInArray", R"({"rules": [{},]})", "syntax error"},
        BadInput{"TwoDocuments", "{} {}", "syntax error"},
        BadInput{"SingleQuotes", "{'currencySymbol': '$'}", "syntax error"},
        BadInput{"TopLevelArray", "[]", "QuintavelConfig. Path: $"},
        BadInput{"TopLevelString", "\"x\"", "QuintavelConfig"},
        BadInput{"NumberForString", R"({"currencySymbol": 36})", "Path: $.currencySymbol"},
        BadInput{"StringForBool", R"({"applyRulesOnImport": "true"})",
                 "Path: $.applyRulesOnImport"},
        BadInput{"ObjectForList", R"({"rules": {}})", "List. Path: $.rules"},
        BadInput{"NullListElement", R"({"rules": [null]})", "Path: $.rules[0]"},
        BadInput{"StringListElement", R"({"accountMaps": ["x"]})", "Path: $.accountMaps[0]"},
        BadInput{"RuleConditionsAsArray", R"({"rules": [{"conditions": []}]})",
                 "Path: $.rules[0].conditions"},
        BadInput{"NullMatchAll", R"({"rules": [{"conditions": {"matchAll": null}}]})",
                 "Path: $.rules[0].conditions.matchAll"},
        BadInput{"NumberForOp", R"({"rules": [{"conditions": {"conditions": [{"op": 1}]}}]})",
                 "Path: $.rules[0].conditions.conditions[0].op"},
        BadInput{"TypeAfterId", R"({"remotes": [{"id": "x", "$type": "github"}]})", "\"$type\""},
        BadInput{"MissingType", R"({"remotes": [{"id": "x"}]})", "\"$type\""},
        BadInput{"EmptyRemote", R"({"remotes": [{}]})", "\"$type\""},
        BadInput{"TypeInWrongCase", R"({"remotes": [{"$type": "GitHub"}]})", "\"GitHub\""},
        BadInput{"UnknownMapKind", R"({"accountMaps": [{"$type": "mint"}]})", "\"mint\""},
        BadInput{"NumericType", R"({"remotes": [{"$type": 1}]})", "Path: $.remotes[0].$type"},
        BadInput{"PortAsString", R"({"remotes": [{"$type": "sftp", "port": {"value": "22"}}]})",
                 "Int32. Path: $.remotes[0].port.value"},
        BadInput{"PortWithFraction", R"({"remotes": [{"$type": "sftp", "port": {"value": 22.5}}]})",
                 "Int32"},
        BadInput{"PortBeyond32Bits",
                 R"({"remotes": [{"$type": "sftp", "port": {"value": 2147483648}}]})", "Int32"},
        BadInput{"NullPort", R"({"remotes": [{"$type": "sftp", "port": {"value": null}}]})",
                 "Int32"},
        BadInput{"NullPortObject", R"({"remotes": [{"$type": "sftp", "port": null}]})",
                 "SftpPort. Path: $.remotes[0].port"},
        BadInput{"PlainStringForRepo", R"({"remotes": [{"$type": "github", "repo": "me/x"}]})",
                 "RepoName. Path: $.remotes[0].repo"},
        BadInput{"NullIsEnabled", R"({"accountMaps": [{"$type": "simplefin", "isEnabled": null}]})",
                 "Path: $.accountMaps[0].isEnabled"},
        BadInput{"EmptyDelimiter", R"({"bankFileImportProfiles": [{"delimiter": ""}]})",
                 "Char. Path: $.bankFileImportProfiles[0].delimiter"},
        BadInput{"TwoCharacterDelimiter", R"({"bankFileImportProfiles": [{"delimiter": ";;"}]})",
                 "Char"},
        BadInput{"NumberInColumnMappings",
                 R"({"bankFileImportProfiles": [{"columnMappings": {"Date": 1}}]})",
                 "Path: $.bankFileImportProfiles[0].columnMappings.Date"},
        BadInput{"BadUtf8", "{\"currencySymbol\": \"\xC3\"}", "UTF-8"},
        BadInput{"LoneSurrogateEscape", R"({"currencySymbol": "\uD800"})", "surrogate"}));

// Builds a document whose rule holds `levels` condition groups, each the only subgroup of the
// one before. The root object, "rules", the rule and the first group take four levels; each
// further group adds two (its "groups" array and itself).
QByteArray NestedGroups(int levels) {
  std::string text = R"({"rules": [{"conditions": )";
  // Each pass opens one group, and each but the last also opens the "groups" array that the next
  // group goes into.
  for (int i = 0; i < levels; ++i) {
    text += R"({"matchAll": true)";
    if (i + 1 < levels) text += R"(, "groups": [)";
  }
  // Closes from the inside out. The innermost group has no array, so the outermost is the one
  // closed without a bracket: two levels end in "}", "]", "}".
  for (int i = 0; i < levels; ++i) {
    text += "}";
    if (i + 1 < levels) text += "]";
  }
  text += "}]}";
  return QByteArray::fromStdString(text);
}

TEST(QuintavelConfigJsonContextTest, ReadsSixtyFourLevelsAndRefusesSixtyFive) {
  // 31 groups: 4 + 30 * 2 = 64 levels.
  EXPECT_NO_THROW(QuintavelConfigJsonContext::Deserialize(NestedGroups(31)));
  // A bare extra array level beyond that is one too many.
  EXPECT_THROW(QuintavelConfigJsonContext::Deserialize(QByteArray(65, '[') + QByteArray(65, ']')),
               JsonError);
  // Groups add two levels at a time, so 32 of them make 4 + 31 * 2 = 66.
  EXPECT_THROW(QuintavelConfigJsonContext::Deserialize(NestedGroups(32)), JsonError);
  // Far too deep must fail cleanly too, not exhaust the stack.
  EXPECT_THROW(QuintavelConfigJsonContext::Deserialize(QByteArray(100000, '[')), JsonError);
}

// The writer keeps the same limit as the reader. Without it, a record could be saved that the next
// start would refuse to load.
TEST(QuintavelConfigJsonContextTest, WritingARecordNestedTooDeeplyFails) {
  auto nested = [](int levels) {
    ConditionGroupDto group{.MatchAll = true};
    for (int i = 1; i < levels; ++i) {
      // Wraps the group built so far as the one subgroup of a new group. The vector takes its copy
      // before the assignment replaces the old value. The loop starts at 1 because the first group
      // already exists, so nested(31) wraps 30 times and reaches 64 levels.
      group = ConditionGroupDto{.MatchAll = true, .Groups = std::vector{group}};
    }
    return QuintavelConfig{.Rules = std::vector{RuleDto{.Conditions = group}}};
  };
  const QByteArray at_limit = QuintavelConfigJsonContext::Serialize(nested(31));
  // Writing, reading and writing again has to give the same bytes, which shows that the deepest
  // record that can be written can also be read.
  EXPECT_EQ(at_limit, QuintavelConfigJsonContext::Serialize(Read(at_limit)));
  EXPECT_THROW(QuintavelConfigJsonContext::Serialize(nested(32)), JsonError);
}

// The texts are picked for what needs escaping: quotes, angle brackets, an ampersand, backticks,
// control characters down to \x01, and an emoji that takes two UTF-16 units. The empty Groups list
// has to come back as an empty list and not as unset, or the final comparison fails.
TEST(QuintavelConfigJsonContextTest, WrittenTextReadsBackToTheSameRecord) {
  const QuintavelConfig config{
      .Rules = std::vector{RuleDto{
          .Name = U(u"\"Quotes\" + <tags> & `ticks` \U0001F600"),
          .Conditions = ConditionGroupDto{.MatchAll = true,
                                          .Conditions = std::vector{ConditionDto{
                                              .Field = QStringLiteral("Memo"),
                                              .Op = QStringLiteral("MatchesRegex"),
                                              .Value = QStringLiteral("^a\\d+\n\r\t\b\f\x01$")}},
                                          .Groups = std::vector<ConditionGroupDto>{}},
          .Actions = std::vector{ActionDto{.Type = QStringLiteral("AddTag"),
                                           .Value = QStringLiteral("'x'")}}}},
      .BankFileImportProfiles = std::vector{BankFileImportProfileDto{
          .AccountPath = QStringLiteral("Assets:Checking"),
          .Delimiter = QChar(u'"'),
          .ColumnMappings =
              BankFileImportProfile::ColumnMapping{{U(u"Z\u00FCrich"), QStringLiteral("Memo")},
                                                   {QStringLiteral("A"), QStringLiteral("Date")}}}},
      .AccountMaps = std::vector<AccountMap>{AccountMap::Harrowmint{.SourceAccountKey = "k"}},
  };
  const QByteArray text = QuintavelConfigJsonContext::Serialize(config);
  // The output is plain ASCII, with everything else escaped. The cast matters where char is
  // signed: a byte such as 0xC3 would be negative there and pass as less than 0x80.
  for (const char byte : text) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  EXPECT_EQ(Read(text), config);
}

}  // namespace quintavel_config_json_context_test
}  // namespace quintavel
