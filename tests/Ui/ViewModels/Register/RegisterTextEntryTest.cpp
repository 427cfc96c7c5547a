/*
 * Checks how typed amounts and dates are read, and how amounts are written, under different user
 * locales. Each check installs a ScopedLocale first, since the locale is not an argument of the
 * calls but is picked up from the environment. Expected amounts go through Decimal::Parse in a
 * fixed dot notation, so they do not depend on the locale under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Support/ScopedLocale.h"
#include "Ui/ViewModels/Register/RegisterTextEntry.h"

namespace quintavel {
namespace register_text_entry_test {

TEST(RegisterTextEntryTest, AmountsAreShownAndReadInTheUsersLanguage) {
  const quintavel::testing::ScopedLocale german{QLocale(QLocale::German, QLocale::Germany)};
  EXPECT_EQ(RegisterTextEntry::AmountText(Decimal::Parse(u"-1234.5")), "-1234,5");
  // Zero becomes an empty field, and the first two cases below read an empty or blank field back
  // as zero, so the round trip holds.
  EXPECT_EQ(RegisterTextEntry::AmountText(Decimal::Zero), "");

  struct Case {
    const char* typed;
    std::optional<const char*> expected;
  };
  // In German the dot groups and the comma is the decimal mark: "1.234,5" is read as 1234.5.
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
  struct Case {
    QLocale locale;
    const char* typed;
    QDate date;  // invalid: not a date
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale american(QLocale::English, QLocale::UnitedStates);
  const QLocale british(QLocale::English, QLocale::UnitedKingdom);
  // 5 March 2024 is "03/05/2024" in American and "05/03/2024" in British order. "13/1/24" has no
  // month 13 in American order and is refused rather than read day first.
  const Case cases[] = {
      {german, " 2024-03-05 ", QDate(2024, 3, 5)},
      // A two-digit year is of this century up to 49, as a short date is meant.
      {german, "05.03.24", QDate(2024, 3, 5)},
      {german, "31.12.98", QDate(1998, 12, 31)},
      {german, "05.03.2024", QDate(2024, 3, 5)},
      {german, "5.3.2024", QDate(2024, 3, 5)},
      {german, "Dienstag, 5. März 2024", QDate(2024, 3, 5)},
      {american, "3/5/24", QDate(2024, 3, 5)},
      {american, "03/05/2024", QDate(2024, 3, 5)},
      {american, "12/31/49", QDate(2049, 12, 31)},
      {american, "1/1/50", QDate(1950, 1, 1)},
      {british, "05/03/2024", QDate(2024, 3, 5)},
      {british, "5/3/2024", QDate(2024, 3, 5)},
      {german, "next tuesday", QDate()},
      {german, "", QDate()},
      {american, "13/1/24", QDate()},
  };
  for (const Case& c : cases) {
    const quintavel::testing::ScopedLocale scoped{c.locale};
    const std::optional<QDate> read = RegisterTextEntry::ParseDate(QString::fromUtf8(c.typed));
    if (!c.date.isValid()) {
      EXPECT_EQ(read, std::nullopt) << c.typed;
    } else {
      EXPECT_EQ(read, c.date) << c.typed << " in " << c.locale.name().toStdString();
    }
  }
}

}  // namespace register_text_entry_test
}  // namespace quintavel
