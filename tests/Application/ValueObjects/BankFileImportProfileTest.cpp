#include <gtest/gtest.h>

#include <vector>

#include "Application/ValueObjects/BankFileImportProfile.h"
#include "Application/ValueObjects/Section.h"

namespace quintavel {
namespace {

TEST(BankFileImportProfileTest, AccountPathsCompareIgnoringLetterCase) {
  struct Case {
    QString left;
    QString right;
    bool same;
  };
  const std::vector<Case> cases = {
      {"Assets:Checking", "Assets:Checking", true},
      {"Assets:Checking", "assets:CHECKING", true},
      {QStringLiteral("Assets:Girokonto Müller"), QStringLiteral("assets:girokonto MÜLLER"), true},
      {"Assets:Checking", "Assets:Checking ", false},
      {"Assets:Checking", "Assets:Checkings", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BankFileImportProfile::IsSameAccountPath(c.left, c.right), c.same)
        << c.left.toStdString() << " / " << c.right.toStdString();
  }
}

TEST(BankFileImportProfileTest, EqualityComparesEveryFieldAndTheMappingsInOrder) {
  const BankFileImportProfile profile{
      .AccountPath = "Assets:Checking",
      .Delimiter = QChar(u';'),
      .DateFormat = "dd.MM.yyyy",
      .InvertAmounts = false,
      .ColumnMappings =
          BankFileImportProfile::ColumnMapping{{"Datum", "Date"}, {"Betrag", "Amount"}},
  };
  BankFileImportProfile same = profile;
  EXPECT_EQ(profile, same);

  BankFileImportProfile other_path = profile;
  other_path.AccountPath = "assets:checking";
  EXPECT_NE(profile, other_path);

  // An unset option differs from one set to false.
  BankFileImportProfile split_unset = profile;
  BankFileImportProfile split_false = profile;
  split_false.UseSplitAmounts = false;
  EXPECT_NE(split_unset, split_false);

  BankFileImportProfile reordered = profile;
  reordered.ColumnMappings =
      BankFileImportProfile::ColumnMapping{{"Betrag", "Amount"}, {"Datum", "Date"}};
  EXPECT_NE(profile, reordered);

  EXPECT_EQ(profile.ToString(),
            "BankFileImportProfile { AccountPath = Assets:Checking, Delimiter = ;, DateFormat = "
            "dd.MM.yyyy, InvertAmounts = False, UseSplitAmounts = , ColumnMappings = [Datum, "
            "Date], [Betrag, Amount] }");
}

TEST(SectionTest, SectionsAreEqualWhenTheirTitlesAreOrdinallyEqual) {
  EXPECT_EQ(Section{"Records"}, Section{"Records"});
  EXPECT_NE(Section{"Records"}, Section{"records"});
  EXPECT_EQ(Section{"Records"}.ToString(), "Section { Title = Records }");
}

}  // namespace
}  // namespace quintavel
