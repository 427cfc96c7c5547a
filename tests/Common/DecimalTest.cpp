/*
 * Checks decimal arithmetic by parsing numbers from text, applying one operation and, in most
 * checks, comparing the printed result. Printed text carries the scale, the count of decimals,
 * which numeric equality ignores, so a right value with the wrong number of decimals still fails.
 * Tables of cases run through shared helpers that turn text into a value, apply the operator and
 * compare. Parsing and printing sit under nearly every check, so a fault in either shows up across
 * many tests at once. The limits that recur are a mantissa of 96 bits and at most 28 decimals.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <unordered_set>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {

// Failure messages show the number as text (internal linkage: other tests may print it too).
[[maybe_unused]] static void PrintTo(const Decimal& value, std::ostream* out) {
  *out << value.ToString().toStdString();
}

namespace {

// Goes through the throwing Parse, so a mistyped literal ends the test with an exception instead
// of yielding a wrong number. The text must be plain Latin-1.
Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Comparing this text is stricter than comparing with ==: 1.5 and 1.50 are equal as numbers but
// differ here.
std::string Text(Decimal value) { return value.ToString().toStdString(); }

// This is 2^96 - 1, the largest 96-bit mantissa, written with 29 digits. Not every 29-digit number
// fits, so the rounding cases cluster around it.
constexpr const char* kMax = "79228162514264337593543950335";

// Equal numbers must hash alike whatever their scale or the sign of a zero, otherwise hashed
// containers would hold the same number twice.
TEST(DecimalTest, EqualityIsNumericWithMatchingHashes) {
  const std::vector<std::pair<const char*, const char*>> equal = {
      {"1.5", "1.50"},
      {"0", "0.000"},
      {"-0.0", "0"},
      {"100", "100.0000000000000000000000000"},
      {"-2.10", "-2.1"}};
  for (const auto& [left, right] : equal) {
    SCOPED_TRACE(std::string(left) + " vs " + right);
    EXPECT_EQ(D(left), D(right));
    EXPECT_EQ(qHash(D(left)), qHash(D(right)));
    // The seed must not bring the scale back into the hash. Qt containers hash with a seed that is
    // usually not zero, so agreement at the default seed alone would not be enough.
    EXPECT_EQ(qHash(D(left), 42), qHash(D(right), 42));
    EXPECT_EQ(std::hash<Decimal>{}(D(left)), std::hash<Decimal>{}(D(right)));
  }
  EXPECT_NE(D("1.5"), D("1.05"));
  EXPECT_NE(D("1.5"), D("-1.5"));
  // Three spellings of one number collapse to a single entry. In the next set 2 and 2.0 merge
  // while -2 stays apart, which gives two.
  EXPECT_EQ(QSet<Decimal>({D("1.5"), D("1.50"), D("1.500")}).size(), 1);
  EXPECT_EQ(std::unordered_set<Decimal>({D("2"), D("2.0"), D("-2")}).size(), 2u);
  // The scale survives equality: equal numbers still print as written.
  EXPECT_EQ(Text(D("1.50")), "1.50");
}

TEST(DecimalTest, TenthsAddExactly) {
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ(Text(D("0.1") + D("0.2")), "0.3");
  // A default-constructed Decimal has to be zero for this sum to work. Ten additions of 0.1 reach
  // exactly 1, whereas binary doubles end slightly below it.
  Decimal sum;
  for (int i = 0; i < 10; ++i) sum += D("0.1");
  EXPECT_EQ(sum, Decimal::One);
}

// One row of an arithmetic table. The expected text includes trailing zeros, so it fixes the scale
// of the result as well as its value.
struct BinaryCase {
  const char* left;
  char op;
  const char* right;
  const char* expected;
};

// Every operator character other than + - * / falls through to remainder, so a mistyped one in a
// table is computed as % and not reported as unknown.
Decimal Apply(Decimal left, char op, Decimal right) {
  switch (op) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return left / right;
    default:
      return left % right;
  }
}

// The trace prints the row as an expression, such as "1.10 + 2.205", because the failing line
// number is the same for every row.
void ExpectResults(const std::vector<BinaryCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " " + c.op + " " + c.right);
    EXPECT_EQ(Text(Apply(D(c.left), c.op, D(c.right))), c.expected);
  }
}

// Both operands are brought to the larger scale first: 1.10 + 2.205 becomes 1100 + 2205 = 3305 at
// scale 3, or 3.305. Zeros keep that scale too, so 5 - 5.00 prints 0.00. For
// 7922816251426433759354395033.5 + 0.05 the exact sum ends in 33.55; one decimal would round the
// mantissa up to 2^96, which does not fit, so the exact sum is rounded again to no decimals and
// ends in 34.
TEST(DecimalTest, AdditionAndSubtractionKeepTheLargerScale) {
  ExpectResults({
      {"1.10", '+', "2.205", "3.305"},
      {"1.50", '+', "1.50", "3.00"},
      {"5", '-', "5.00", "0.00"},
      {"-1.5", '+', "1.5", "0.0"},
      {"1", '-', "0.001", "0.999"},
      {"-3.25", '-', "1.75", "-5.00"},
      {"2", '-', "7.5", "-5.5"},
      {"1", '+', "0.0000000000000000000000000001", "1.0000000000000000000000000001"},
      {"-0.0000000000000000000000000001", '+', "1", "0.9999999999999999999999999999"},
      // Exact sums that need more than 96 bits give up decimals, rounding half to even.
      {kMax, '-', "0.5", "79228162514264337593543950334"},
      {kMax, '+', "0.4", kMax},
      // Rounding up to 2^96 costs one more decimal.
      {"7922816251426433759354395033.5", '+', "0.05", "7922816251426433759354395034"},
      {"1000000000000000000000000000", '+', "0.0000000000000000000000000005",
       "1000000000000000000000000000.0"},
  });
}

// Mantissas multiply and scales add: 2.0 * 3.00 is 20 * 300 = 6000 at scale 1 + 2 = 3, or 6.000.
// Past 28 decimals the product is rounded: 0.5 times 3 units of the 28th decimal is 1.5 units, a
// tie that goes to the even 2, while 0.25 of a unit becomes zero. A zero product has no minus
// sign, so 0 * -7.25 prints 0.00.
TEST(DecimalTest, MultiplicationAddsScalesAndRoundsWhenTheyDoNotFit) {
  ExpectResults({
      {"1.5", '*', "1.5", "2.25"},
      {"2.0", '*', "3.00", "6.000"},
      {"-0.5", '*', "4", "-2.0"},
      {"-0.5", '*', "-0.5", "0.25"},
      {"0", '*', "-7.25", "0.00"},
      {"0.3333333333333333333333333333", '*', "3", "0.9999999999999999999999999999"},
      // More than 28 decimals: half to even at the 28th.
      {"0.25", '*', "0.0000000000000000000000000001", "0.0000000000000000000000000000"},
      {"0.5", '*', "0.0000000000000000000000000003", "0.0000000000000000000000000002"},
      {"0.0000000000000001", '*', "0.0000000000000001", "0.0000000000000000000000000000"},
      {"1.0000000000000000000000000001", '*', "1.0000000000000000000000000001",
       "1.0000000000000000000000000002"},
      // A mantissa beyond 96 bits gives up decimals too.
      {"10000000000000000000000000000", '*', "1.5", "15000000000000000000000000000"},
      {kMax, '*', "0.1", "7922816251426433759354395033.5"},
      {"12345678901234567890.12345678", '*', "98765.4321", "1219326311248285321124828.5312"},
  });
}

// An exact quotient gets no padding: 1 / 4 is 0.25 and 1 / 1024 stops after ten decimals. The
// dividend's extra decimals remain, so 4.00 / 2 is 2.00 while 4 / 2 is 2. Quotients that do not
// end are rounded at the last digit that fits, hence the final 7 in 2 / 3. Half a unit of the 28th
// decimal is a tie and goes to the even zero.
TEST(DecimalTest, DivisionIsExactWhenPossibleElseTwentyEightSignificantDigits) {
  ExpectResults({
      {"1", '/', "3", "0.3333333333333333333333333333"},
      {"2", '/', "3", "0.6666666666666666666666666667"},
      {"1", '/', "7", "0.1428571428571428571428571429"},
      {"-1", '/', "3", "-0.3333333333333333333333333333"},
      {"100000", '/', "3", "33333.333333333333333333333333"},
      {"1", '/', "4", "0.25"},
      {"10", '/', "4", "2.5"},
      {"4", '/', "2", "2"},
      {"4.00", '/', "2", "2.00"},
      {"1", '/', "0.5", "2"},
      {"-7.5", '/', "-2.5", "3"},
      {"1", '/', "1024", "0.0009765625"},
      {"0.0000000000000000000000000001", '/', "2", "0.0000000000000000000000000000"},
      {kMax, '/', "1", kMax},
      {kMax, '/', "-10", "-7922816251426433759354395033.5"},
  });
}

// The remainder is taken on mantissas at a common scale: 1 % 0.3 is 10 % 3 = 1 at scale 1, or 0.1.
// The sign of the divisor plays no part. With 1234567 % 0.0000000000000000000000000007 the scaled
// dividend is 1234567 * 10^28, far more than 96 bits, so the working value must be wider than a
// Decimal or its last digit, 6, would be lost.
TEST(DecimalTest, RemainderHasTheDividendsSignAndTheLargerScale) {
  ExpectResults({
      {"7", '%', "3", "1"},
      {"-7", '%', "3", "-1"},
      {"7", '%', "-3", "1"},
      {"7.5", '%', "2", "1.5"},
      {"1", '%', "0.3", "0.1"},
      {"6", '%', "1.50", "0.00"},
      {"1234567", '%', "0.0000000000000000000000000007", "0.0000000000000000000000000006"},
      {"0.0000000000000000000000000005", '%', kMax, "0.0000000000000000000000000005"},
  });
}

// The range is symmetric, so each limit is pushed outwards from its own side and the two add up to
// zero.
TEST(DecimalTest, ResultsBeyondTheRangeThrowInsteadOfWrapping) {
  const Decimal max = Decimal::MaxValue;
  const Decimal min = Decimal::MinValue;
  EXPECT_THROW(max + 1, OverflowError);
  EXPECT_THROW(max * 2, OverflowError);
  EXPECT_THROW(min - 1, OverflowError);
  EXPECT_THROW(min * 2, OverflowError);
  EXPECT_THROW(max + D("0.5"), OverflowError);  // rounds half to even up past the limit
  EXPECT_THROW(max / D("0.1"), OverflowError);
  EXPECT_THROW(max * max, OverflowError);
  // Evaluation runs from left to right, so the value steps down before it steps up and never
  // leaves the range. Adding first would throw.
  EXPECT_EQ(max - 1 + 1, max);
  EXPECT_EQ(min + max, Decimal::Zero);
  // The exception is caught by hand because its message is compared as well, which EXPECT_THROW
  // cannot do. Without the failure call in the try block, a missing exception would pass
  // unnoticed.
  try {
    (void)(max + max);
    ADD_FAILURE() << "no exception";
  } catch (const OverflowError& e) {
    EXPECT_EQ(e.Message(), "Value was either too large or too small for a Decimal.");
  }
}

// A zero divisor is recognised by value and not by scale, so 0.00 throws just as 0 does, for both
// remainder and division.
TEST(DecimalTest, DividingByZeroThrows) {
  EXPECT_THROW(D("1") % D("0.00"), DivisionByZeroError);
  try {
    (void)(D("1") / Decimal::Zero);
    ADD_FAILURE() << "no exception";
  } catch (const DivisionByZeroError& e) {
    EXPECT_EQ(e.Message(), "Attempted to divide by zero.");
  }
}

// Printing gives the canonical form: a plus sign, leading zeros and a bare trailing point
// disappear, a missing whole part becomes 0 and zero loses its minus sign, while trailing decimals
// stay. Rounding looks at all the dropped digits: 1 followed by exactly half a unit of the 28th
// decimal goes to the even 1.0000000000000000000000000000, but the case with a further 1 behind
// that half rounds up.
TEST(DecimalTest, ParsesTheInvariantFormAndPrintsItBack) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"0", "0"},
      {"1.50", "1.50"},
      {"-0.001", "-0.001"},
      {"+5", "5"},
      {"007.10", "7.10"},
      {"-0", "0"},
      {"-0.00", "0.00"},
      {".5", "0.5"},
      {"5.", "5"},
      {"123456789.987654321", "123456789.987654321"},
      {kMax, kMax},
      {"-79228162514264337593543950335", "-79228162514264337593543950335"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
      // More decimals than fit round half to even.
      {"0.12345678901234567890123456785", "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456775", "0.1234567890123456789012345678"},
      {"1.00000000000000000000000000005", "1.0000000000000000000000000000"},
      {"1.000000000000000000000000000050001", "1.0000000000000000000000000001"},
      {"0.00000000000000000000000000000009", "0.0000000000000000000000000000"},
      {"7.92281625142643375935439503355", "7.922816251426433759354395034"},
      {"79228162514264337593543950335.4999", kMax},
  };
  for (const auto& [text, printed] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = Decimal::TryParse(QString::fromLatin1(text));
    // The assertion leaves the test here when parsing fails, because the lines below dereference
    // the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(Text(*parsed), printed);
    // Printed text must read back to the same text, so neither the value nor the scale changes on
    // a round trip through a string.
    EXPECT_EQ(Decimal::Parse(parsed->ToString()).ToString(), parsed->ToString());
    // Appended after other text, and to a string with room to spare, the same text.
    QString appended = QStringLiteral("key|");
    parsed->AppendTo(appended);
    EXPECT_EQ(appended.toStdString(), std::string("key|") + printed);
    QString roomy;
    roomy.reserve(64);
    parsed->AppendTo(roomy);
    EXPECT_EQ(roomy.toStdString(), printed);
  }
  EXPECT_EQ(D("1.50").Scale(), 2);
}

// Text of the wrong form must fail in both entry points: an empty optional from TryParse and
// TextFormatError from Parse. Digits, spaces and signs outside ASCII are refused too, here an
// Arabic-Indic one, a no-break space and the Unicode minus sign. The last two literals join into a
// single entry.
TEST(DecimalTest, RejectsAnyOtherText) {
  const std::vector<QString> rejects = {"",
                                        "-",
                                        "+",
                                        ".",
                                        "-.",
                                        "1.2.3",
                                        "1e5",
                                        " 1",
                                        "1 ",
                                        "1,000",
                                        "--1",
                                        "+-1",
                                        "abc",
                                        "0x10",
                                        "1_000",
                                        "\u0661",
                                        "1-",
                                        "\u00a01",
                                        "\u2212"
                                        "1"};
  for (const auto& text : rejects) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(Decimal::TryParse(text).has_value());
    EXPECT_THROW(Decimal::Parse(text), TextFormatError);
  }
}

// These texts are well formed, so Parse reports OverflowError and not TextFormatError, while
// TryParse returns an empty optional for both kinds of failure. The case ending in 335.5 is a tie
// that rounds to the even 336, which is 2^96 and one too large.
TEST(DecimalTest, RejectsValuesBeyondTheRange) {
  for (const char* text : {"79228162514264337593543950336", "-79228162514264337593543950336",
                           "79228162514264337593543950335.5", "100000000000000000000000000000",
                           "1000000000000000000000000000000000.5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Decimal::TryParse(QString::fromLatin1(text)).has_value());
    EXPECT_THROW(Decimal::Parse(QString::fromLatin1(text)), OverflowError);
  }
}

// Each row holds the result for both midpoint modes. They differ when the dropped part is exactly
// half and the digit kept before it is even.
struct RoundCase {
  const char* value;
  int decimals;
  const char* to_even;
  const char* away_from_zero;
};

TEST(DecimalTest, RoundsHalfToEvenOrAwayFromZero) {
  const std::vector<RoundCase> cases = {
      {"2.5", 0, "2", "3"},
      {"-2.5", 0, "-2", "-3"},
      {"3.5", 0, "4", "4"},
      {"0.5", 0, "0", "1"},
      {"-0.5", 0, "0", "-1"},
      {"2.4", 0, "2", "2"},
      {"2.6", 0, "3", "3"},
      {"0.125", 2, "0.12", "0.13"},
      {"-0.125", 2, "-0.12", "-0.13"},
      {"1.005", 2, "1.00", "1.01"},
      {"0.135", 2, "0.14", "0.14"},
      {"1.251", 1, "1.3", "1.3"},
      {"1.5", 2, "1.5", "1.5"},
      {"7", 28, "7", "7"},
      {kMax, 0, kMax, kMax},
      {"0.00000000000000000000000000005", 27, "0.000000000000000000000000000",
       "0.000000000000000000000000000"},
      {"7.9228162514264337593543950335", 27, "7.922816251426433759354395034",
       "7.922816251426433759354395034"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.decimals));
    EXPECT_EQ(Text(D(c.value).Round(c.decimals, MidpointRounding::ToEven)), c.to_even);
    EXPECT_EQ(Text(D(c.value).Round(c.decimals, MidpointRounding::AwayFromZero)), c.away_from_zero);
  }
  // Without arguments the value is rounded to a whole number, and ties go to even. The accepted
  // range for decimals is 0 to 28, checked just outside both ends below.
  EXPECT_EQ(Text(D("2.5").Round()), "2");
  EXPECT_THROW(D("1").Round(-1), BadArgumentError);
  EXPECT_THROW(D("1").Round(29), BadArgumentError);
}

// Truncation goes towards zero, floor down and ceiling up, so -2.7 gives -2, -3 and -2. All three
// drop the scale, and a result of zero prints without a minus sign, as -0.5 truncated shows. Even
// the smallest positive fraction lifts the ceiling to 1.
TEST(DecimalTest, TruncatesFloorsAndCeilsToWholeNumbers) {
  struct Case {
    const char* value;
    const char* truncated;
    const char* floor;
    const char* ceiling;
  };
  for (const auto& c : std::vector<Case>{{"2.7", "2", "2", "3"},
                                         {"-2.7", "-2", "-3", "-2"},
                                         {"5.00", "5", "5", "5"},
                                         {"-0.5", "0", "-1", "0"},
                                         {"0.0000000000000000000000000001", "0", "0", "1"},
                                         {"-12", "-12", "-12", "-12"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Text(D(c.value).Truncate()), c.truncated);
    EXPECT_EQ(Text(D(c.value).Floor()), c.floor);
    EXPECT_EQ(Text(D(c.value).Ceiling()), c.ceiling);
  }
}

TEST(DecimalTest, OrdersNumericallyAcrossScales) {
  EXPECT_LT(D("1.49999"), D("1.5"));
  EXPECT_GT(D("1.50001"), D("1.5"));
  // The ordering is weak and not strong because equivalent values can still be told apart by their
  // scale.
  EXPECT_EQ(D("1.5") <=> D("1.500"), std::weak_ordering::equivalent);
  EXPECT_LT(D("-2"), D("-1.5"));
  EXPECT_LT(D("-1.5"), D("0"));
  EXPECT_GT(D("10"), D("9.999999999999999999999999999"));
  EXPECT_LT(D("1"), D("1.0000000000000000000000000001"));
  // Both sides have the same mantissa, 2^96 - 1, and differ only in scale. Bringing them to a
  // common scale needs more than 96 bits, so a comparison that wrapped there would give the wrong
  // order.
  EXPECT_GT(Decimal::MaxValue, D("7922816251426433759354395033.5"));
  EXPECT_LT(Decimal::MinValue, D("-7922816251426433759354395033.5"));
  EXPECT_GT(D("0.0000000000000000000000000001"), Decimal::Zero);
  EXPECT_LT(D("-0.0000000000000000000000000001"), D("0.000"));
  EXPECT_LT(D("0.5"), 1);
  EXPECT_EQ(D("2.00"), 2);

  std::vector<Decimal> values = {D("1.5"), Decimal::MaxValue, D("-1.50001"),     D("0.00"),
                                 D("2"),   D("-1.5"),         Decimal::MinValue, D("1.49999")};
  // No two of the values are equal as numbers, so the sorted order is fully determined even though
  // std::sort is not stable.
  std::sort(values.begin(), values.end());
  std::vector<std::string> texts;
  for (const auto& v : values) texts.push_back(Text(v));
  EXPECT_EQ(texts, (std::vector<std::string>{"-79228162514264337593543950335", "-1.50001", "-1.5",
                                             "0.00", "1.49999", "1.5", "2", kMax}));
}

// Unlike Round, this pads with zeros up to the requested count, so 0.1 to four decimals is 0.1000.
// A value that rounds to zero loses its minus sign. The largest value with one decimal has 30
// digits, more than a mantissa can hold, so the padding has to happen in the text and not in the
// number.
TEST(DecimalTest, FixedTextHasExactlyTheRequestedDecimals) {
  EXPECT_EQ(D("1234.5").ToFixed(2, MidpointRounding::AwayFromZero), "1234.50");
  EXPECT_EQ(D("1.005").ToFixed(2, MidpointRounding::AwayFromZero), "1.01");
  EXPECT_EQ(D("1.005").ToFixed(2, MidpointRounding::ToEven), "1.00");
  EXPECT_EQ(D("-0.004").ToFixed(2, MidpointRounding::AwayFromZero), "0.00");
  EXPECT_EQ(D("-2.5").ToFixed(0, MidpointRounding::AwayFromZero), "-3");
  EXPECT_EQ(D("0.1").ToFixed(4, MidpointRounding::ToEven), "0.1000");
  EXPECT_EQ(D("12").ToFixed(2, MidpointRounding::ToEven), "12.00");
  EXPECT_EQ(Decimal::MaxValue.ToFixed(1, MidpointRounding::ToEven),
            "79228162514264337593543950335.0");
  EXPECT_THROW((void)D("1").ToFixed(29, MidpointRounding::ToEven), BadArgumentError);
  EXPECT_THROW((void)D("1").ToFixed(-1, MidpointRounding::ToEven), BadArgumentError);
}

// The smallest signed integers are the delicate inputs, since their magnitude, 2^63 for 64 bits,
// does not fit the same signed type.
TEST(DecimalTest, ConstructsFromIntegersAndParts) {
  EXPECT_EQ(Text(Decimal(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(Text(Decimal(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(Text(Decimal(std::numeric_limits<int>::min())), "-2147483648");
  EXPECT_EQ(Text(Decimal(0u)), "0");
  EXPECT_EQ(Text(Decimal::Zero), "0");
  EXPECT_EQ(Text(Decimal::One), "1");
  EXPECT_EQ(Text(Decimal::MinusOne), "-1");
  EXPECT_EQ(Text(Decimal::MaxValue), kMax);
  EXPECT_EQ(Text(Decimal::MinValue), "-79228162514264337593543950335");
  // The parts run from the lowest upwards, followed by sign and scale: 1 with a minus sign and
  // scale 3 is -0.001, and a 1 in the third part stands for 2^64. A zero mantissa drops the sign
  // but keeps its scale.
  EXPECT_EQ(Text(Decimal(1, 0, 0, true, 3)), "-0.001");
  EXPECT_EQ(Text(Decimal(0, 0, 1, false, 0)), "18446744073709551616");
  EXPECT_EQ(Text(Decimal(0, 0, 0, true, 2)), "0.00");
  EXPECT_THROW(Decimal(1, 0, 0, false, 29), BadArgumentError);
}

// The fraction is cut off towards zero before the range is checked, so 9223372036854775807.9 still
// converts while 9223372036854775808 throws. The double checks allow for a few units in the last
// place.
TEST(DecimalTest, ConvertsToIntegersAndDoubles) {
  EXPECT_EQ(D("12.9").ToInt64(), 12);
  EXPECT_EQ(D("-12.9").ToInt64(), -12);
  EXPECT_EQ(D("9223372036854775807.9").ToInt64(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(D("-9223372036854775808.9").ToInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_THROW((void)D("9223372036854775808").ToInt64(), OverflowError);
  EXPECT_THROW((void)D("-9223372036854775809").ToInt64(), OverflowError);
  EXPECT_DOUBLE_EQ(D("1.5").ToDouble(), 1.5);
  EXPECT_DOUBLE_EQ(D("-0.1").ToDouble(), -0.1);
  EXPECT_DOUBLE_EQ(Decimal::MaxValue.ToDouble(), 7.9228162514264337593543950335e28);
  EXPECT_DOUBLE_EQ(D("0.0000000000000000000000000001").ToDouble(), 1e-28);
}

// Normalize removes trailing zeros behind the point, not those of the whole number: 1.500 becomes
// 1.5 but 100 stays 100. Zero has sign 0 however it was written, and negating it adds no minus
// sign.
TEST(DecimalTest, ReportsScaleSignAndNormalForm) {
  EXPECT_EQ(D("1.500").Scale(), 3);
  EXPECT_EQ(Text(D("1.500").Normalize()), "1.5");
  EXPECT_EQ(Text(D("100").Normalize()), "100");
  EXPECT_EQ(Text(D("-0.000").Normalize()), "0");
  EXPECT_EQ(Text(D("-20.0").Normalize()), "-20");
  EXPECT_EQ(D("-0.00").Sign(), 0);
  EXPECT_EQ(D("-0.01").Sign(), -1);
  EXPECT_EQ(D("0.01").Sign(), 1);
  EXPECT_TRUE(D("0.000").IsZero());
  EXPECT_FALSE(D("0.001").IsZero());
  EXPECT_EQ(Text(D("-1.50").Abs()), "1.50");
  EXPECT_EQ(Text(-D("1.5")), "-1.5");
  EXPECT_EQ(Text(-D("0.0")), "0.0");
  // Negating the smallest value cannot overflow because the range is symmetric, unlike that of a
  // two's complement integer.
  EXPECT_EQ(Text(-Decimal::MinValue), kMax);
}

}  // namespace
}  // namespace quintavel
