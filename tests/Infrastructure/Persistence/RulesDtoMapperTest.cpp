#include <gtest/gtest.h>

#include "Infrastructure/Persistence/RulesDtoMapper.h"

namespace quintavel {
namespace {

TEST(RulesDtoMapperTest, ReadsMemberNumbersAsWellAsNames) {
  const RuleCondition condition = RulesDtoMapper::ToDomain(ConditionDto{
      QStringLiteral("3"), QStringLiteral(" between "), QStringLiteral("1"), QStringLiteral("2")});
  EXPECT_EQ(condition.Field, ConditionField::Amount);
  EXPECT_EQ(condition.Op, ConditionOperator::Between);
  EXPECT_EQ(RulesDtoMapper::ToDto(condition),
            (ConditionDto{QStringLiteral("Amount"), QStringLiteral("Between"), QStringLiteral("1"),
                          QStringLiteral("2")}));
}

}  // namespace
}  // namespace quintavel
