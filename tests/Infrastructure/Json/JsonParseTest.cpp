#include <gtest/gtest.h>

#include <QByteArray>

#include "Common/JsonWriter.h"
#include "Infrastructure/Json/JsonParse.h"

namespace quintavel {
namespace json_parse_test {

QByteArray Nested(int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); }

TEST(JsonParseTest, ADocumentNestedDeeperThanTheLimitIsRefusedWithItsOwnText) {
  EXPECT_NO_THROW(json::ParseWithDepthLimit(Nested(3), 3, QStringLiteral("deeper than %1")));
  try {
    json::ParseWithDepthLimit(Nested(4), 3, QStringLiteral("deeper than %1"));
    FAIL() << "a document one level too deep was read";
  } catch (const JsonError& error) {
    EXPECT_STREQ(error.what(), "deeper than 3");
  }
  // Text that is not JSON stays the parser's failure, for each reader to word.
  EXPECT_THROW(json::ParseWithDepthLimit("{", 3, QStringLiteral("deeper than %1")),
               nlohmann::json::exception);
}

TEST(JsonParseTest, TryParseGivesNothingForTextThatIsNotJsonOrTooDeep) {
  const std::optional<nlohmann::json> read = json::TryParse(R"({"status":"done","n":[1,2]})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)["status"], "done");
  EXPECT_EQ((*read)["n"].size(), 2u);
  EXPECT_TRUE(json::TryParse(Nested(json::kMaxDepth)).has_value());
  for (const QByteArray& bad :
       {QByteArray("not json"), QByteArray("{\"a\":"), QByteArray(), Nested(json::kMaxDepth + 1)}) {
    SCOPED_TRACE(bad.left(20).toStdString());
    EXPECT_FALSE(json::TryParse(bad).has_value());
  }
}

}  // namespace json_parse_test
}  // namespace quintavel
