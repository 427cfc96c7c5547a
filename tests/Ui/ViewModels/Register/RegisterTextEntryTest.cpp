#include <gtest/gtest.h>

#include <vector>

#include "Support/ScopedLocale.h"
#include "Ui/ViewModels/Register/RegisterTextEntry.h"

namespace quintavel {
namespace register_text_entry_test {

TEST(RegisterTextEntryTest, AmountsAreShownAndReadInTheUsersLanguage) {
  const quintavel::testing::ScopedLocale german{QLocale(QLocale::German, QLocale::Germany)};
  EXPECT_EQ(RegisterTextEntry::AmountText(Decimal::Parse(u"-1234.5")), "-1234,5");
  EXPECT_EQ(RegisterTextEntry::AmountText(Decimal::Zero), "");

  struct Case {
    const char* typed;
    std::optional<const char*> expected;
  };
  const std::vector<Case> cases = {
      {"", "0"},
      {"   ", "0"},
      {"12,50", "12.50"},
      {"1.234,5", "1234.5"},
      {" -3,25 ", "-3.25"},
      {"twelve", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> read = RegisterTextEntry::ParseAmount(QString::fromUtf8(c.typed));
    if (!c.expected) {
      EXPECT_FALSE(read) << c.typed;
      continue;
    }
    ASSERT_TRUE(read) << c.typed;
    EXPECT_EQ(*read, Decimal::Parse(QString::fromLatin1(*c.expected))) << c.typed;
  }
}

TEST(RegisterTextEntryTest, DatesAreReadAsIsoThenInTheUsersForms) {
  const quintavel::testing::ScopedLocale german{QLocale(QLocale::German, QLocale::Germany)};
  const QDate day(2024, 3, 5);
  EXPECT_EQ(RegisterTextEntry::ParseDate(" 2024-03-05 "), day);
  // The short form's two-digit year is Qt's to read (it takes the 1900s).
  EXPECT_EQ(RegisterTextEntry::ParseDate(QLocale().toString(day, QLocale::ShortFormat)),
            QLocale().toDate(QLocale().toString(day, QLocale::ShortFormat), QLocale::ShortFormat));
  EXPECT_EQ(RegisterTextEntry::ParseDate(QLocale().toString(day, QLocale::LongFormat)), day);
  EXPECT_EQ(RegisterTextEntry::ParseDate("next tuesday"), std::nullopt);
  EXPECT_EQ(RegisterTextEntry::ParseDate(""), std::nullopt);
}

}  // namespace register_text_entry_test
}  // namespace quintavel
