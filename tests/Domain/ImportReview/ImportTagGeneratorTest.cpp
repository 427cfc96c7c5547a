/*
 * Checks the short tag that identifies an imported bank row: the bank id, a colon and the first
 * six hex digits of the SHA-256 of a text key. The key joins bank id, date, signed amount, payee
 * and memo in a fixed format. One table of rows with known keys and tags is run under the default
 * locale and again under several others, and further tests change one field at a time to show
 * which fields matter. A tag has to come out the same on every run, so any change of format breaks
 * these expectations.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>
#include <optional>
#include <vector>

#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Support/ScopedLocale.h"

namespace quintavel {
namespace {

std::optional<Decimal> Amount(const char* text) { return Decimal::Parse(QString::fromUtf8(text)); }

// Sets just the fields that go into the key; the others keep the defaults of BankRecord until a
// test changes them.
BankRecord Row(QString bank_id, QDate date, std::optional<Decimal> outflow,
               std::optional<Decimal> inflow, QString payee, QString memo) {
  BankRecord row;
  row.BankId = std::move(bank_id);
  row.Date = date;
  row.Outflow = outflow;
  row.Inflow = inflow;
  row.Payee = std::move(payee);
  row.Memo = std::move(memo);
  return row;
}

using ScopedDefaultLocale = testing::ScopedLocale;

struct TagCase {
  const char* name;
  BankRecord row;
  const char* key;
  const char* tag;
};

// The expected digits were computed outside the program, for each key with
//   printf '%s' "<key>" | sha256sum | cut -c1-6
// (GNU coreutils sha256sum over the UTF-8 bytes of the key).
std::vector<TagCase> TagCases() {
  // The edge cases fix the format of the key. Halves round away from zero: 1234.565 gives 1234.57
  // and an outflow of 0.005 gives -0.01, where rounding half to even would give 1234.56 and 0.00.
  // An outflow of 0.004 becomes 0.00 without a minus. Absent amounts count as 0.00, an absent date
  // is written 0001-01-01, and a trailing blank in the memo is kept, so it changes the tag.
  return {
      {"Outflow", Row("chk-1", {2024, 3, 5}, Amount("12.5"), {}, "Coffee Shop", "Latte"),
       "chk-1:2024-03-05:-12.50:Coffee Shop|Latte", "chk-1:81a9af"},
      {"Inflow", Row("chk-1", {2024, 3, 6}, {}, Amount("100"), "Employer", ""),
       "chk-1:2024-03-06:100.00:Employer|", "chk-1:b7f318"},
      {"EverythingAbsent", Row("", {2024, 1, 31}, {}, {}, "", ""), ":2024-01-31:0.00:|", ":796425"},
      {"NonAsciiTextAndHalfRoundedAway",
       Row("ofx-9", {2023, 12, 31}, {}, Amount("1234.565"), "Café Zürich", "€ fee"),
       "ofx-9:2023-12-31:1234.57:Café Zürich|€ fee", "ofx-9:7b2827"},
      {"OutflowRoundingToZeroHasNoMinus",
       Row("chk-1", {2024, 2, 29}, Amount("0.004"), {}, "Rounding", "tiny"),
       "chk-1:2024-02-29:0.00:Rounding|tiny", "chk-1:088cd1"},
      {"OutflowHalfCentRoundsAwayFromZero",
       Row("chk-1", {2024, 2, 29}, Amount("0.005"), {}, "Rounding", "half"),
       "chk-1:2024-02-29:-0.01:Rounding|half", "chk-1:08f37f"},
      {"NoGroupSeparators", Row("sf", {2025, 7, 4}, {}, Amount("1234567.891"), "Big", ""),
       "sf:2025-07-04:1234567.89:Big|", "sf:6053f0"},
      {"TrailingBlankInMemoCounts",
       Row("chk-1", {2024, 3, 5}, Amount("12.50"), {}, "Coffee Shop", "Latte "),
       "chk-1:2024-03-05:-12.50:Coffee Shop|Latte ", "chk-1:ca4a3a"},
      {"NoDate", Row("chk-1", QDate(), {}, {}, "", ""), "chk-1:0001-01-01:0.00:|", "chk-1:782276"},
  };
}

TEST(ImportTagGeneratorTest, TagIsBankIdAndFirstSixHexDigitsOfTheKeysSha256) {
  for (const TagCase& c : TagCases()) {
    SCOPED_TRACE(c.name);
    // The key is compared first, so a formatting error can be told apart from a hashing error.
    EXPECT_EQ(ImportTagGenerator::Key(c.row), QString::fromUtf8(c.key));
    EXPECT_EQ(ImportTagGenerator::Generate(c.row), QString::fromUtf8(c.tag));
  }
}

TEST(ImportTagGeneratorTest, TagIsTheSameUnderAnyProcessLocale) {
  const std::vector<TagCase> cases = TagCases();
  // These locales differ in how they write numbers: German uses a decimal comma, for example, and
  // Egyptian Arabic has its own digits. Either one inside the key would change the hash.
  for (const QLocale& locale :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Hindi, QLocale::India)}) {
    // Lives for one pass of the outer loop, so the whole table runs while this locale is the
    // default.
    ScopedDefaultLocale scoped(locale);
    for (const TagCase& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(locale.name(), c.name).toStdString());
      EXPECT_EQ(ImportTagGenerator::Generate(c.row), QString::fromUtf8(c.tag));
    }
  }
}

TEST(ImportTagGeneratorTest, FieldsOutsideTheKeyDoNotChangeTheTag) {
  const BankRecord base = Row("chk-1", {2024, 3, 5}, Amount("12.5"), {}, "Coffee Shop", "Latte");
  // The last entry changes the number of decimals but not the value: 12.5000 is still written as
  // -12.50 in the key.
  const std::vector<std::pair<const char*, std::function<void(BankRecord&)>>> changes = {
      {"Order", [](BankRecord& r) { r.Order = 42; }},
      {"Category", [](BankRecord& r) { r.Category = "Expenses:Coffee"; }},
      {"RunningBalance", [](BankRecord& r) { r.RunningBalance = Decimal(870); }},
      {"IsPending", [](BankRecord& r) { r.IsPending = true; }},
      {"SourceCurrency", [](BankRecord& r) { r.SourceCurrency = "EUR"; }},
      {"ScaleOfTheAmount", [](BankRecord& r) { r.Outflow = Decimal::Parse(u"12.5000"); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Each change is made to a fresh copy, so changes cannot add up or hide one another.
    BankRecord changed = base;
    change(changed);
    EXPECT_EQ(ImportTagGenerator::Generate(changed), "chk-1:81a9af");
  }
}

TEST(ImportTagGeneratorTest, FieldsInsideTheKeyChangeTheTag) {
  const BankRecord base = Row("chk-1", {2024, 3, 5}, Amount("12.5"), {}, "Coffee Shop", "Latte");
  const std::vector<std::pair<const char*, std::function<void(BankRecord&)>>> changes = {
      {"Memo", [](BankRecord& r) { r.Memo = "Latte x2"; }},
      {"Payee", [](BankRecord& r) { r.Payee = "Coffee Shop Ltd"; }},
      {"Date", [](BankRecord& r) { r.Date = QDate(2024, 3, 6); }},
      {"Amount", [](BankRecord& r) { r.Outflow = Decimal::Parse(u"12.51"); }},
      {"Direction", [](BankRecord& r) { std::swap(r.Outflow, r.Inflow); }},
      // The bank id is part of the key as well as the prefix.
      {"BankIdDigits", [](BankRecord& r) { r.BankId = "chk-2"; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    BankRecord changed = base;
    change(changed);
    const QString tag = ImportTagGenerator::Generate(changed);
    // Compares from the colon on. With the whole tag, the new prefix chk-2 would be enough to pass
    // even if the bank id were not hashed. This relies on the bank ids here having no colon of
    // their own.
    EXPECT_NE(tag.mid(tag.indexOf(u':')), ":81a9af");
  }
}

TEST(ImportTagGeneratorTest, AmountFollowsTheBankAmountRule) {
  // Everything but the two amounts is fixed, so equal tags mean that both pairs gave the same
  // amount text.
  const auto tag = [](std::optional<Decimal> outflow, std::optional<Decimal> inflow) {
    return ImportTagGenerator::Generate(
        Row("chk-1", {2024, 3, 5}, outflow, inflow, "Coffee Shop", "Latte"));
  };
  // An outflow of 12.5 and an inflow of -12.5 are the same amount.
  EXPECT_EQ(tag(Amount("12.5"), {}), tag({}, Amount("-12.5")));
  // The outflow wins whenever it is present, even when it is zero.
  EXPECT_EQ(tag(Amount("0"), Amount("30")), tag({}, {}));
  EXPECT_EQ(tag(Amount("0"), Amount("30")), tag({}, Amount("0")));
  // Shows that the inflow of 30 really was ignored above; without this, a tag that paid no
  // attention to amounts would pass too.
  EXPECT_NE(tag(Amount("0"), Amount("30")), tag({}, Amount("30")));
}

}  // namespace
}  // namespace quintavel
