#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <thread>

#include "Application/Services/CurrencyFormatter.h"

namespace quintavel {
namespace {

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
QString U(const char* text) { return QString::fromUtf8(text); }

TEST(CurrencyFormatterTest, ANewFormatterWritesDollarsBefore) {
  const CurrencyFormatter formatter;
  EXPECT_EQ(formatter.Config(), (CurrencyConfig{"$", SymbolPosition::Before}));
  EXPECT_EQ(formatter.FormatDisplay(D("1.5")), "$1.50");
}

TEST(CurrencyFormatterTest, FormatsEachPositionInTheInvariantForm) {
  enum class Call { Display, Signed, NoDecimals };
  struct Case {
    const char* symbol;
    SymbolPosition position;
    Call call;
    const char* amount;
    const char* expected;
  };
  using P = SymbolPosition;
  const Case cases[] = {
      {"$", P::Before, Call::Display, "1234.5", "$1,234.50"},
      {"$", P::Before, Call::Display, "-5", "$-5.00"},
      {"$", P::Before, Call::Display, "1.005", "$1.01"},
      {"$", P::Before, Call::Display, "-1.005", "$-1.01"},
      {"$", P::Before, Call::Display, "-0.004", "$0.00"},
      {"$", P::Before, Call::Display, "-1234567.891", "$-1,234,567.89"},
      {"$", P::Before, Call::Display, "0", "$0.00"},
      {"$", P::Before, Call::Signed, "-5", "$-5.00"},
      {"$", P::Before, Call::Signed, "5", "$5.00"},
      {"$", P::Before, Call::Signed, "-0.004", "$-0.00"},
      {"$", P::Before, Call::Signed, "-1234.567", "$-1,234.57"},
      {"$", P::Before, Call::Signed, "0", "$0.00"},
      {"$", P::Before, Call::NoDecimals, "2.5", "$3"},
      {"$", P::Before, Call::NoDecimals, "-2.5", "$-3"},
      {"$", P::Before, Call::NoDecimals, "1234567.49", "$1,234,567"},
      {"$", P::Before, Call::NoDecimals, "-0.4", "$0"},
      {"EUR", P::After, Call::Display, "10", "10.00 EUR"},
      {"EUR", P::After, Call::Signed, "-10", "-10.00 EUR"},
      {"EUR", P::After, Call::Signed, "-0.001", "-0.00 EUR"},
      {"EUR", P::After, Call::NoDecimals, "-1999.5", "-2,000 EUR"},
      {"£", P::None, Call::Display, "10", "10.00"},
      {"£", P::None, Call::Signed, "-10", "-10.00"},
      {"£", P::None, Call::NoDecimals, "1000", "1,000"},
      {"", P::After, Call::Display, "1", "1.00 "},
  };
  CurrencyFormatter formatter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    formatter.SetConfig({U(c.symbol), c.position});
    const Decimal amount = D(c.amount);
    const QString text = c.call == Call::Display  ? formatter.FormatDisplay(amount)
                         : c.call == Call::Signed ? formatter.FormatSigned(amount)
                                                  : formatter.FormatNoDecimals(amount);
    EXPECT_EQ(text, U(c.expected));
  }
}

TEST(CurrencyFormatterTest, WrapPlacesTheSymbol) {
  CurrencyFormatter formatter({"$", SymbolPosition::Before});
  EXPECT_EQ(formatter.Wrap(u"12"), "$12");
  formatter.SetConfig({"EUR", SymbolPosition::After});
  EXPECT_EQ(formatter.Wrap(u"12"), "12 EUR");
  formatter.SetConfig({U("£"), SymbolPosition::None});
  EXPECT_EQ(formatter.Wrap(u" any text "), " any text ");
}

TEST(CurrencyFormatterTest, NumbersIgnoreTheUsersLocale) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const CurrencyFormatter formatter({U("€"), SymbolPosition::After});
  const QString display = formatter.FormatDisplay(D("-1234.5"));
  const QString whole = formatter.FormatNoDecimals(D("1234.5"));
  QLocale::setDefault(previous);
  EXPECT_EQ(display, U("-1,234.50 €"));
  EXPECT_EQ(whole, U("1,235 €"));
}

// A reader on another thread sees either configuration as a whole, never the symbol of one
// with the position of the other.
TEST(CurrencyFormatterTest, ReadersSeeAWholeConfiguration) {
  const CurrencyConfig first{"$", SymbolPosition::Before};
  const CurrencyConfig second{"EUR", SymbolPosition::After};
  CurrencyFormatter formatter(first);
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 5000; ++i) formatter.SetConfig(i % 2 == 0 ? second : first);
    done = true;
  });
  int mixed = 0;
  int reads = 0;
  while (!done || reads < 100) {
    const CurrencyConfig seen = formatter.Config();
    const QString text = formatter.FormatDisplay(1);
    if (seen != first && seen != second) ++mixed;
    if (text != "$1.00" && text != "1.00 EUR") ++mixed;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace quintavel
