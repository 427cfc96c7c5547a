/*
 * Checks a JSON reader that returns a tree of JsonTextNode values in which a number stays as the
 * text it was written with. The tests parse short literals and walk the tree through items,
 * members and Member(). Failures arrive as one exception type, JsonTextTreeException, and
 * TooDeep() tells an exceeded nesting limit from a syntax error.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "Infrastructure/Import/Json/JsonTextTree.h"

namespace quintavel {
namespace {

using Kind = JsonTextNode::Kind;

TEST(JsonTextTreeTest, NumbersKeepTheTextTheyWereWrittenWith) {
  const JsonTextNode root = ParseJsonTextTree(
      R"([1.50, 12345678901234567890.123456789, 1e300, 18446744073709551616, -7, 0.1E-3])");
  ASSERT_EQ(root.kind, Kind::Array);
  QStringList texts;
  for (const JsonTextNode& item : root.items) {
    EXPECT_EQ(item.kind, Kind::Number);
    texts.push_back(item.text);
  }
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, and 1.50 would
  // lose its zero through a double.
  EXPECT_EQ(texts, (QStringList{"1.50", "12345678901234567890.123456789", "1e300",
                                "18446744073709551616", "-7", "0.1E-3"}));
}

TEST(JsonTextTreeTest, ObjectsKeepTheirMembersInOrderAndTheLastOfARepeatedNameCounts) {
  const JsonTextNode root =
      ParseJsonTextTree(R"({"a": "x", "b": [true, null, {}], "a": "y", "c": false})");
  ASSERT_EQ(root.kind, Kind::Object);
  // Both "a" entries stay in the list, which makes four, while Member(u"a") finds the later one.
  ASSERT_EQ(root.members.size(), 4u);
  EXPECT_EQ(root.members[1].first, QStringLiteral("b"));
  ASSERT_TRUE(root.Member(u"a"));
  EXPECT_EQ(root.Member(u"a")->text, QStringLiteral("y"));
  EXPECT_EQ(root.Member(u"missing"), nullptr);
  const JsonTextNode& list = *root.Member(u"b");
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_TRUE(list.items[0].flag);
  EXPECT_TRUE(list.items[1].IsNull());
  EXPECT_EQ(list.items[2].kind, Kind::Object);
  EXPECT_FALSE(root.Member(u"c")->flag);
  EXPECT_EQ(root.Member(u"c")->kind, Kind::Bool);
}

TEST(JsonTextTreeTest, NestingUpToTheLimitIsReadAndOneLevelMoreIsTooDeep) {
  // nested(2) gives "[[]]", so the argument is the number of arrays open at the innermost point.
  const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  EXPECT_NO_THROW(ParseJsonTextTree(nested(4), 4));
  try {
    ParseJsonTextTree(nested(5), 4);
    FAIL() << "read";
  } catch (const JsonTextTreeException& error) {
    EXPECT_TRUE(error.TooDeep());
  }
}

TEST(JsonTextTreeTest, WhatIsNotStrictJsonFailsWithTheParsersMessage) {
  for (const char* text : {"", "{\"a\": 1,}", "[1] // note", "{\"a\" 1}", "[01]", "nul"}) {
    SCOPED_TRACE(text);
    try {
      ParseJsonTextTree(QByteArray(text));
      ADD_FAILURE() << "read";
    } catch (const JsonTextTreeException& error) {
      // A syntax error must not be mistaken for the depth failure, which uses the same type.
      EXPECT_FALSE(error.TooDeep());
      EXPECT_TRUE(error.Message().contains(QStringLiteral("parse error")))
          << error.Message().toStdString();
    }
  }
}

}  // namespace
}  // namespace quintavel
