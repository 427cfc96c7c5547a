/*
 * Checks a JSON writer that builds its output through chained calls, by comparing whole documents
 * byte for byte. Containers are opened and closed in pairs, and inside an object each value needs
 * a key first. The writer tracks that state itself, so a call out of order throws, and the text
 * can be taken once the outermost value is closed. Escaping is covered separately by a
 * parameterised test on quoted strings.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "Common/Decimal.h"
#include "Common/JsonWriter.h"

namespace quintavel {
namespace {

using namespace std::string_view_literals;

// The input is a view with its own length, so it can contain U+0000. The row that starts with it
// uses the sv suffix, since a view made from a plain pointer would end at that first character and
// be empty.
struct EscapeCase {
  std::u16string_view input;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the escaped text, not the raw
// bytes of the struct.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.expected; }

class JsonWriterEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonWriterEscapeTest, EscapesLikeOurFiles) {
  EXPECT_EQ(JsonWriter::Quote(QStringView(GetParam().input)), QByteArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterEscapeTest,
    ::testing::Values(
        EscapeCase{u"", R"("")"},
        EscapeCase{u" !#$%()*,-./09:;=?@AZ[]^_az{|}~", R"(" !#$%()*,-./09:;=?@AZ[]^_az{|}~")"},
        // The HTML-unsafe seven and the quotation mark use \u, the backslash is doubled.
        EscapeCase{u"\"&'+<>`", R"("\u0022\u0026\u0027\u002B\u003C\u003E\u0060")"},
        EscapeCase{u"a\\b", R"("a\\b")"}, EscapeCase{u"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        EscapeCase{u"\u0000\u0001\u001F\u007F"sv, R"("\u0000\u0001\u001F\u007F")"},
        EscapeCase{u"\u20AC", R"("\u20AC")"}, EscapeCase{u"\u00E9t\u00E9", R"("\u00E9t\u00E9")"},
        // Outside the Basic Multilingual Plane: one escape per surrogate.
        EscapeCase{u"\U0001F600", R"("\uD83D\uDE00")"}));

TEST(JsonWriterTest, EuroSymbolFileIsThreeLinesWithoutTrailingNewline) {
  JsonWriter writer;
  writer.BeginObject().Member(u"currencySymbol", u"\u20AC").EndObject();
  EXPECT_EQ(writer.ToUtf8(), QByteArray("{\n  \"currencySymbol\": \"\\u20AC\"\n}"));
}

// Nesting adds two spaces per level, while an empty container stays on one line at any depth. A
// Decimal keeps its scale, so -1.50 is not shortened, and a raw number is copied as given, here
// 1e3.
TEST(JsonWriterTest, IndentsNestedContainersAndWritesEmptyOnesInline) {
  JsonWriter writer;
  writer.BeginObject();
  writer.Key(u"list").BeginArray();
  writer.BeginObject().Key(u"value").Integer(22).EndObject();
  writer.BeginObject().EndObject();
  writer.BeginArray().EndArray();
  writer.String(u"x");
  writer.EndArray();
  writer.Key(u"empty").BeginArray().EndArray();
  writer.Key(u"flag").Bool(false);
  writer.Key(u"none").Null();
  writer.Key(u"amount").Number(Decimal::Parse(u"-1.50"));
  writer.Key(u"raw").RawNumber(u"1e3");
  writer.EndObject();
  EXPECT_EQ(writer.ToUtf8(), QByteArray(R"({
  "list": [
    {
      "value": 22
    },
    {},
    [],
    "x"
  ],
  "empty": [],
  "flag": false,
  "none": null,
  "amount": -1.50,
  "raw": 1e3
})"));
}

TEST(JsonWriterTest, CompactStyleHasNoWhitespace) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"a", u"b").Key(u"c").BeginArray().Integer(1).Bool(true).EndArray();
  writer.EndObject();
  EXPECT_EQ(writer.ToUtf8(), QByteArray(R"({"a":"b","c":[1,true]})"));
}

TEST(JsonWriterTest, KeysAreEscapedAndKeepTheirOrder) {
  JsonWriter writer(JsonWriter::Style::Compact);
  writer.BeginObject().Member(u"z", u"1").Member(u"K\u00FC+", u"2").Member(u"a", u"3").EndObject();
  EXPECT_EQ(writer.ToUtf8(), QByteArray(R"({"z":"1","K\u00FC\u002B":"2","a":"3"})"));
}

// Objects and arrays count towards the same limit: with a maximum of 3, array, object and array
// fill it, and the next opening call throws.
TEST(JsonWriterTest, AllowsTheMaximumDepthAndRefusesOneMore) {
  JsonWriter at_limit(JsonWriter::Style::Compact, 3);
  at_limit.BeginArray().BeginArray().BeginArray().EndArray().EndArray().EndArray();
  EXPECT_EQ(at_limit.ToUtf8(), QByteArray("[[[]]]"));

  JsonWriter beyond(JsonWriter::Style::Compact, 3);
  beyond.BeginArray().BeginObject().Key(u"a").BeginArray();
  EXPECT_THROW(beyond.BeginObject(), JsonError);
}

TEST(JsonWriterTest, DefaultDepthIsSixtyFour) {
  JsonWriter writer;
  // Sixty-four openings succeed without closing any, so the call after the loop is the
  // sixty-fifth.
  for (int i = 0; i < 64; ++i) writer.BeginArray();
  EXPECT_THROW(writer.BeginArray(), JsonError);
}

// A refused call must leave the writer's state as it was. After the rejected string and the
// rejected EndArray, the object is still open and accepts a key.
TEST(JsonWriterTest, MisuseThrows) {
  {
    JsonWriter writer;
    writer.BeginObject();
    EXPECT_THROW(writer.String(u"no key"), InvalidStateError);
    EXPECT_THROW(writer.EndArray(), InvalidStateError);
    writer.Key(u"k");
    // A key is now waiting for its value, so neither another key nor the end of the object is
    // allowed.
    EXPECT_THROW(writer.Key(u"again"), InvalidStateError);
    EXPECT_THROW(writer.EndObject(), InvalidStateError);
    EXPECT_FALSE(writer.IsComplete());
    EXPECT_THROW(writer.ToUtf8(), InvalidStateError);
  }
  {
    JsonWriter writer;
    writer.BeginArray();
    EXPECT_THROW(writer.Key(u"k"), InvalidStateError);
    writer.EndArray();
    EXPECT_TRUE(writer.IsComplete());
    // A document holds a single outermost value, so nothing more can be written once it is
    // complete.
    EXPECT_THROW(writer.Null(), InvalidStateError);
  }
}

}  // namespace
}  // namespace quintavel
