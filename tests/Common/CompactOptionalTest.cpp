#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

#include "Common/CompactOptional.h"

namespace quintavel {
namespace {

// A flag kept in the optional's tail, as in a posting.
struct Holder {
  [[no_unique_address]] CompactOptional<QString> Text{};
  bool Flag = false;
};
static_assert(sizeof(Holder) == sizeof(CompactOptional<QString>));

// Every way of giving the optional a value or taking it away leaves the flag in its tail alone.
TEST(CompactOptionalTest, SettingAndClearingLeaveTheMemberInItsTailAlone) {
  Holder holder;
  holder.Flag = true;
  holder.Text = QStringLiteral("first");
  holder.Text = QString(QStringLiteral("second"));
  holder.Text.emplace(QStringLiteral("third"));
  holder.Text = std::optional<QString>(QStringLiteral("fourth"));
  const Holder copy = holder;
  EXPECT_TRUE(copy.Flag);
  EXPECT_EQ(*copy.Text, u"fourth");
  Holder moved_into;
  moved_into.Flag = false;
  moved_into.Text = std::move(holder.Text);
  EXPECT_FALSE(moved_into.Flag);
  EXPECT_EQ(*moved_into.Text, u"fourth");
  holder.Text = std::nullopt;
  EXPECT_TRUE(holder.Flag);
  holder.Text.reset();
  holder.Text = copy.Text;
  EXPECT_TRUE(holder.Flag);
  EXPECT_EQ(holder.Text, copy.Text);
}

TEST(CompactOptionalTest, ReadsAndComparesAsAStandardOptional) {
  const CompactOptional<QString> none;
  const CompactOptional<QString> some(QStringLiteral("x"));
  EXPECT_FALSE(none.has_value());
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_TRUE(some.has_value());
  EXPECT_EQ(some->size(), 1);
  EXPECT_EQ(none.value_or(QStringLiteral("fallback")), u"fallback");
  EXPECT_EQ(some.value_or(QStringLiteral("fallback")), u"x");
  EXPECT_THROW((void)none.value(), std::bad_optional_access);

  EXPECT_TRUE(none == std::nullopt);
  EXPECT_FALSE(some == std::nullopt);
  EXPECT_TRUE(some == QStringLiteral("x"));
  EXPECT_FALSE(none == QStringLiteral("x"));
  EXPECT_TRUE(some == std::optional<QString>(QStringLiteral("x")));
  EXPECT_FALSE(some == std::optional<QString>());
  EXPECT_TRUE(none == CompactOptional<QString>());
  EXPECT_FALSE(none == some);

  const std::optional<QString> back = some;
  EXPECT_EQ(back, QStringLiteral("x"));
  const std::optional<QString> empty_back = none;
  EXPECT_FALSE(empty_back.has_value());
}

}  // namespace
}  // namespace quintavel
