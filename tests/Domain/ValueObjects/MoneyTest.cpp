#include <gtest/gtest.h>

#include <QSet>

#include "Common/Exceptions.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/MoneyTestSupport.h"

namespace quintavel {
namespace {

using testing_money::D;
using testing_money::ScopedLocale;

TEST(MoneyTest, EqualityIsNumericAndTheCommodityOrdinal) {
  EXPECT_EQ(Money(D("1.5"), "$"), Money(D("1.50"), "$"));
  EXPECT_EQ(qHash(Money(D("1.5"), "$")), qHash(Money(D("1.50"), "$")));
  EXPECT_NE(Money(1, "$"), Money(1, "USD"));
  EXPECT_NE(Money(1, "usd"), Money(1, "USD"));
  EXPECT_NE(Money(1, "$"), Money(2, "$"));
  const QSet<Money> set{Money(D("2.0"), "EUR"), Money(2, "EUR"), Money(2, "€")};
  EXPECT_EQ(set.size(), 2);
}

TEST(MoneyTest, AnAmountWithoutCommodityIsInUsd) {
  EXPECT_EQ(Money(5).Commodity, Commodity("USD"));
  EXPECT_EQ(Money::DefaultCommodity().Symbol, "USD");
  EXPECT_EQ(Money::Zero(), Money(0, "USD"));
  EXPECT_EQ(Money(), Money::Zero());
  EXPECT_TRUE(Money::Zero().IsZero());
  EXPECT_TRUE(Money(D("0.000"), "$").IsZero());
  EXPECT_FALSE(Money(D("-0.01"), "$").IsZero());
  EXPECT_EQ(Commodity::None().Symbol, "");
}

TEST(MoneyTest, SumAndDifferenceAreExactAndKeepTheCommodity) {
  EXPECT_EQ(Money(D("0.1"), "$") + Money(D("0.2"), "$"), Money(D("0.3"), "$"));
  const Money difference = Money(D("10.25"), "EUR") - Money(D("0.255"), "EUR");
  EXPECT_EQ(difference, Money(D("9.995"), "EUR"));
  EXPECT_EQ(difference.Amount.Scale(), 3);
  EXPECT_EQ(Money(1, "") + Money(2, ""), Money(3, Commodity::None()));
}

TEST(MoneyTest, ArithmeticOnDifferentCommoditiesNamesBoth) {
  struct Case {
    const char* name;
    Money (*operation)(const Money&, const Money&);
  };
  const Case cases[] = {
      {"+", [](const Money& a, const Money& b) { return a + b; }},
      {"-", [](const Money& a, const Money& b) { return a - b; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation(Money(1, "$"), Money(2, "USD"));
      ADD_FAILURE() << "no exception";
    } catch (const InvalidStateError& error) {
      EXPECT_EQ(error.Message(), "Cannot operate on different currencies: $ and USD");
    }
  }
  // Letter case counts: these are different commodities too.
  EXPECT_THROW(Money(1, "eur") + Money(1, "EUR"), InvalidStateError);
}

TEST(MoneyTest, ParsesTheJournalsAmountForms) {
  struct Case {
    const char* text;
    const char* amount;
    const char* commodity;
  };
  const Case cases[] = {
      {"$1,234.56", "1234.56", "$"},
      {"$-12", "-12", "$"},
      {"-$12", "-12", "$"},
      {"- $12", "-12", "$"},
      {"EUR 12.50", "12.50", "EUR"},
      {"12.50 EUR", "12.50", "EUR"},
      {"-3 AAPL", "-3", "AAPL"},
      {"  12.50   EUR  ", "12.50", "EUR"},
      {"1,234", "1234", ""},
      {"1,000", "1000", ""},
      {"1,234,567.5", "1234567.5", ""},
      {"12", "12", ""},
      {"- 12", "-12", ""},
      {"0.12345 BTC", "0.12345", "BTC"},
      {"C$ 5", "5", "C$"},
      {"A$5.00", "5.00", "A$"},
      {"79228162514264337593543950335", "79228162514264337593543950335", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Money> money = Money::TryParse(QString::fromUtf8(c.text));
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(money->Amount, D(c.amount));
    EXPECT_EQ(money->Amount.Scale(), D(c.amount).Scale());
    EXPECT_EQ(money->Commodity.Symbol, QString::fromUtf8(c.commodity));
  }
}

// The forms hledger reads besides the ones above: a commodity right after the number, a quoted
// commodity, and "." and "," both present (the last one is the decimal point).
TEST(MoneyTest, ReadsTheFormsHledgerReads) {
  struct Case {
    const char* text;
    const char* amount;
    const char* commodity;
  };
  const Case cases[] = {
      {"5.00€", "5.00", "€"},
      {"-5.00€", "-5.00", "€"},
      {"10EUR", "10", "EUR"},
      {"EUR-5", "-5", "EUR"},
      {"10 \"S&P 500\"", "10", "S&P 500"},
      {"\"S&P 500\" -2.5", "-2.5", "S&P 500"},
      {"1.234,56 EUR", "1234.56", "EUR"},
      {"-1.234.567,89 EUR", "-1234567.89", "EUR"},
      {"1,234.56 EUR", "1234.56", "EUR"},
      {"1.000.000 U", "1000000", "U"},
      {"10. X", "10", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Money> money = Money::TryParse(QString::fromUtf8(c.text));
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(money->Amount, D(c.amount));
    EXPECT_EQ(money->Commodity.Symbol, QString::fromUtf8(c.commodity));
  }
  for (const char* text : {"1.2.3 U", "1.234,5,6 EUR", "$5 EUR"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Money::TryParse(QString::fromUtf8(text)), std::nullopt);
  }
}

// An amount of a commodity declared with a decimal comma is written in that form, and a symbol
// with spaces or digits in quotes, so each reads back (by us and by hledger) as what it was.
TEST(MoneyTest, JournalFormFollowsTheDeclaredDecimalMarkAndQuotesSymbolsThatNeedIt) {
  EXPECT_EQ(Money(D("1234.5"), Commodity("EUR")).ToHledger(SymbolPosition::After, u','),
            QStringLiteral("1.234,50 EUR"));
  EXPECT_EQ(Money(D("-1234567.891"), Commodity("€")).ToHledger(SymbolPosition::Before, u','),
            QStringLiteral("€-1.234.567,891"));
  EXPECT_EQ(Money(D("1234.5"), Commodity("EUR")).ToHledger(SymbolPosition::After, u'.'),
            QStringLiteral("1,234.50 EUR"));
  EXPECT_EQ(Money(D("10"), Commodity("S&P 500")).ToHledger(SymbolPosition::After),
            QStringLiteral("10.00 \"S&P 500\""));
  EXPECT_EQ(Money(D("10"), Commodity("S&P 500")).ToHledger(SymbolPosition::Before),
            QStringLiteral("\"S&P 500\"10.00"));
  for (const Money& money :
       {Money(D("1234.5"), Commodity("EUR")), Money(D("-0.125"), Commodity("S&P 500")),
        Money(D("1000000"), Commodity("€"))}) {
    for (const SymbolPosition position : {SymbolPosition::Before, SymbolPosition::After}) {
      const QString text = money.ToHledger(position, u',');
      SCOPED_TRACE(text.toStdString());
      EXPECT_EQ(Money::TryParse(text, u','), money);
    }
  }
}

// SpellsAs answers exactly what comparing with ToHledger would: for the journal form itself, and
// for texts one small change away from it.
TEST(MoneyTest, SpellsAsAgreesWithTheJournalForm) {
  const char* const amounts[] = {"0",
                                 "0.5",
                                 "-0.5",
                                 "1",
                                 "12.3",
                                 "999.99",
                                 "1000",
                                 "-1234.5",
                                 "1234567.891",
                                 "0.12345",
                                 "100000.00100",
                                 "-0.0000000000000000000000000001",
                                 "79228162514264337593543950335"};
  const char* const commodities[] = {"$", "EUR", "S&P 500", "€", ""};
  for (const char* amount : amounts) {
    for (const char* commodity : commodities) {
      const Money money(D(amount), Commodity(commodity));
      for (const SymbolPosition position : {SymbolPosition::Before, SymbolPosition::After}) {
        for (const std::optional<QChar> mark :
             {std::optional<QChar>(), std::optional<QChar>(u',')}) {
          const QString text = money.ToHledger(position, mark);
          SCOPED_TRACE(text.toStdString());
          EXPECT_TRUE(money.SpellsAs(text, position, mark));
          // The same amount at another scale spells the same text; another value does not.
          const Decimal value = D(amount);
          if (value.Abs() < D("1000000000000")) {
            EXPECT_TRUE(
                Money(value + D("0.000"), Commodity(commodity)).SpellsAs(text, position, mark));
            EXPECT_FALSE(
                Money(value + D("0.01"), Commodity(commodity)).SpellsAs(text, position, mark));
          }
          std::vector<QString> variants;
          for (qsizetype i = 0; i < text.size(); ++i) {
            variants.push_back(QString(text).remove(i, 1));
            for (const QChar c :
                 {QChar(u'0'), QChar(u','), QChar(u'.'), QChar(u'-'), QChar(u' ')}) {
              variants.push_back(QString(text).insert(i, c));
            }
          }
          variants.push_back(text + u'0');
          variants.push_back(text + u' ');
          for (const QString& variant : variants) {
            SCOPED_TRACE(variant.toStdString());
            ASSERT_EQ(money.SpellsAs(variant, position, mark),
                      variant == money.ToHledger(position, mark));
          }
        }
      }
    }
  }
}

TEST(MoneyTest, UnreadableAmountsFailWithoutThrowing) {
  const char* const cases[] = {
      "",
      "   ",
      "abc",
      "$",
      "12.50 EUR extra",
      "EUR 12.50 extra",
      "1.2.3",
      "1e5",
      "79228162514264337593543950336",
      "$ 79228162514264337593543950336",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Money::TryParse(QString::fromUtf8(text)), std::nullopt);
  }
  EXPECT_EQ(Money::TryParse(QStringView()), std::nullopt);
}

// A lone comma that cannot be separating thousands is a decimal point; everything else keeps
// reading commas as group separators.
TEST(MoneyTest, ALoneCommaBeforeOtherThanThreeDigitsIsTheDecimalPoint) {
  struct Case {
    const char* text;
    const char* amount;
    const char* commodity;
  };
  const Case cases[] = {
      {"12,50 €", "12.50", "€"},     {"€ 12,50", "12.50", "€"},  {"-12,5 EUR", "-12.5", "EUR"},
      {"0,1234", "0.1234", ""},      {"1,000", "1000", ""},      {"1,234", "1234", ""},
      {"$1,234.56", "1234.56", "$"}, {"1,234,56", "123456", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Money> money = Money::TryParse(QString::fromUtf8(c.text));
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(money->Amount, D(c.amount));
    EXPECT_EQ(money->Commodity.Symbol, QString::fromUtf8(c.commodity));
  }
}

TEST(MoneyTest, ADeclaredDecimalMarkDecidesWhatSeparatorsMean) {
  struct Case {
    const char* text;
    QChar mark;
    const char* amount;
  };
  const Case cases[] = {
      {"1.234,56 €", u',', "1234.56"}, {"12,5 €", u',', "12.5"},
      {"1,234 €", u',', "1.234"},      {"EUR -1.000.000,01", u',', "-1000000.01"},
      {"12,50 $", u'.', "1250"},       {"$1,234.56", u'.', "1234.56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Money> money = Money::TryParse(QString::fromUtf8(c.text), c.mark);
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(money->Amount, D(c.amount));
  }
}

TEST(MoneyTest, JournalFormPutsTheCommodityWhereTheConfigurationSays) {
  struct Case {
    const char* amount;
    const char* commodity;
    SymbolPosition position;
    const char* expected;
  };
  const Case cases[] = {
      {"-1234.5", "$", SymbolPosition::Before, "$-1,234.50"},
      {"0.12345", "BTC", SymbolPosition::After, "0.12345 BTC"},
      {"10", "EUR", SymbolPosition::Before, "EUR10.00"},
      {"10", "$", SymbolPosition::After, "10.00 $"},
      {"10", "$", SymbolPosition::None, "10.00 $"},
      {"-0.5", "", SymbolPosition::After, "-0.50 "},
      {"1.2300", "€", SymbolPosition::Before, "€1.23"},
      {"12", "€", SymbolPosition::Before, "€12.00"},
      {"0", "$", SymbolPosition::Before, "$0.00"},
      {"123", "$", SymbolPosition::Before, "$123.00"},
      {"1234567.000100", "$", SymbolPosition::Before, "$1,234,567.0001"},
      {"-999999.999", "$", SymbolPosition::Before, "$-999,999.999"},
      {"0.0000000000000000000000000001", "X", SymbolPosition::After,
       "0.0000000000000000000000000001 X"},
      {"79228162514264337593543950335", "$", SymbolPosition::Before,
       "$79,228,162,514,264,337,593,543,950,335.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Money(D(c.amount), QString::fromUtf8(c.commodity)).ToHledger(c.position),
              QString::fromUtf8(c.expected));
  }
}

TEST(MoneyTest, JournalFormIgnoresTheUsersLocale) {
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Money(D("-1234.5"), "€").ToHledger(SymbolPosition::After), "-1,234.50 €");
}

TEST(MoneyTest, EveryJournalFormReadsBackToTheSameQuantity) {
  const char* const amounts[] = {
      "0",
      "1",
      "-1",
      "0.5",
      "-0.5",
      "12.34",
      "1000",
      "-1000",
      "1234.5",
      "999999.99",
      "1000000",
      "0.001",
      "-0.0001",
      "123.456789",
      "1.23000",
      "100.10",
      "-12345678.9",
      "0.0000000000000000000000000001",
      "79228162514264337593543950335",
      "-79228162514264337593543950335",
      "7922816251426433759354395.0335",
  };
  const char* const commodities[] = {"$", "EUR", "€", "", "AAPL", "C$"};
  const SymbolPosition positions[] = {SymbolPosition::Before, SymbolPosition::After,
                                      SymbolPosition::None};
  for (const char* amount : amounts) {
    for (const char* commodity : commodities) {
      for (const SymbolPosition position : positions) {
        const Money money(D(amount), QString::fromUtf8(commodity));
        const QString text = money.ToHledger(position);
        SCOPED_TRACE(text.toStdString());
        const std::optional<Money> read = Money::TryParse(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, money);
      }
    }
  }
}

TEST(MoneyTest, DisplayFormPutsSymbolsBeforeAndCodesAfter) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case {
    const char* amount;
    const char* commodity;
    const char* expected;
  };
  const Case cases[] = {
      {"5", "EUR", "5.00 EUR"},
      {"5", "$", "$5.00"},
      {"5", "€", "€5.00"},
      {"5", "£", "£5.00"},
      {"5", "A$", "5.00 A$"},
      {"5", "C$", "5.00 C$"},
      {"5", "", "5.00 "},
      {"-1234567.891", "$", "$-1,234,567.89"},
      {"1.005", "$", "$1.01"},
      {"-1.005", "$", "$-1.01"},
      {"2.344", "AAPL", "2.34 AAPL"},
      {"-0.004", "$", "$0.00"},
      {"0.12345", "BTC", "0.12 BTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const Money money(D(c.amount), QString::fromUtf8(c.commodity));
    EXPECT_EQ(money.ToString(), QString::fromUtf8(c.expected));
    EXPECT_EQ(money.ToHledger(), money.ToString());
  }
}

TEST(MoneyTest, DisplayFormUsesTheUsersSeparators) {
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Money(D("-1234567.891"), "€").ToString(), "€-1.234.567,89");
  EXPECT_EQ(Money(D("1234.5"), "EUR").ToString(), "1.234,50 EUR");
}

// An optional amount (a posting's) is told empty by its decimal's scale byte, not by a flag:
// whatever writes the amount (through the optional, or into the amount it holds) leaves it
// holding one, and only taking the value away empties it.
TEST(MoneyTest, AnOptionalAmountNeedsNoFlagAndStaysSetWhateverWritesIt) {
  static_assert(sizeof(CompactOptional<Money>) == sizeof(Money));
  const Money ten(Decimal::Parse(u"10.00"), Commodity("$"));
  const Money rate(Decimal::Parse(u"0.0000000000000000000000000001"), Commodity("EUR"));

  CompactOptional<Money> amount;
  EXPECT_FALSE(amount.has_value());
  amount = ten;
  EXPECT_EQ(amount, ten);
  *amount = Money();
  EXPECT_TRUE(amount.has_value());
  amount->Amount = rate.Amount;
  amount->Commodity = rate.Commodity;
  EXPECT_EQ(amount, rate);
  amount = std::optional<Money>(ten);
  EXPECT_EQ(amount, ten);

  CompactOptional<Money> copy = amount;
  const CompactOptional<Money> moved = std::move(copy);
  EXPECT_EQ(moved, ten);
  amount.reset();
  EXPECT_FALSE(amount.has_value());
  EXPECT_EQ(amount, std::nullopt);
  EXPECT_FALSE(amount == moved);
  amount = std::nullopt;
  EXPECT_FALSE(amount.has_value());
  const CompactOptional<Money> from_empty(std::optional<Money>{});
  EXPECT_FALSE(from_empty.has_value());
  const CompactOptional<Money> empty_copy = from_empty;
  EXPECT_FALSE(empty_copy.has_value());
  EXPECT_EQ(empty_copy, from_empty);
  amount.emplace(rate);
  EXPECT_EQ(amount, rate);
  const std::optional<Money> back = amount;
  EXPECT_EQ(back, rate);
}

}  // namespace
}  // namespace quintavel
