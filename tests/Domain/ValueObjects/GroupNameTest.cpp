#include <gtest/gtest.h>

#include "Domain/ValueObjects/GroupName.h"

namespace quintavel {
namespace {

TEST(GroupNameTest, BlankTextsGiveTheEmptyGroupOthersStayAsGiven) {
  for (const QString& blank : {QString(), QString(""), QString("   "), QString("\t\n")}) {
    EXPECT_EQ(GroupName::From(blank), GroupName::Empty);
  }
  EXPECT_EQ(GroupName::Empty.Value, "");
  EXPECT_EQ(GroupName::From(" Bills ").Value, " Bills ");
  EXPECT_EQ(GroupName::From(" Bills ").ToString(), " Bills ");
}

TEST(GroupNameTest, EqualOnlyForTheSameText) {
  EXPECT_EQ(GroupName::From("Bills"), GroupName{"Bills"});
  EXPECT_NE(GroupName::From("Bills"), GroupName::From("bills"));
  EXPECT_NE(GroupName::From("Bills"), GroupName::From(" Bills"));
  EXPECT_EQ(qHash(GroupName{"Bills"}), qHash(GroupName::From("Bills")));
}

}  // namespace
}  // namespace quintavel
