#include <gtest/gtest.h>

#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

TEST(CurrencyEquivalenceTest, PairsAreTheFiveCurrenciesInOrder) {
  const std::vector<CurrencyEquivalence::Pair> expected{
      {"$", "USD"}, {U("€"), "EUR"}, {"A$", "AUD"}, {U("£"), "GBP"}, {"C$", "CAD"}};
  EXPECT_EQ(CurrencyEquivalence::Pairs(), expected);
}

TEST(CurrencyEquivalenceTest, ResolveIsoKnowsOnlyTheExactSymbols) {
  struct Case {
    const char* symbol;
    std::optional<QString> iso;
  };
  const Case cases[] = {
      {"$", "USD"},         {"€", "EUR"},          {"A$", "AUD"},         {"£", "GBP"},
      {"C$", "CAD"},        {"USD", std::nullopt}, {"usd", std::nullopt}, {"US$", std::nullopt},
      {"a$", std::nullopt}, {" $", std::nullopt},  {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(CurrencyEquivalence::ResolveIso(U(c.symbol)), c.iso);
  }
}

TEST(CurrencyEquivalenceTest, IsKnownMatchesSymbolsAndCodesIgnoringCase) {
  for (const char* known : {"cad", "CAD", "$", "a$", "€", "gbp", "Eur"}) {
    EXPECT_TRUE(CurrencyEquivalence::IsKnown(U(known))) << known;
  }
  for (const char* unknown : {"CHF", "US$", "", "USD ", "AAPL"}) {
    EXPECT_FALSE(CurrencyEquivalence::IsKnown(U(unknown))) << unknown;
  }
}

TEST(CurrencyEquivalenceTest, AreSameTreatsSymbolAndCodeAsOneCurrency) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"$", "USD", true},   {"USD", "$", true}, {"$", "usd", true},     {"usd", "USD", true},
      {"EUR", "€", true},   {"£", "gbp", true}, {"aapl", "AAPL", true}, {"$", "A$", false},
      {"C$", "USD", false}, {"€", "£", false},  {"USD", "EUR", false},  {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(CurrencyEquivalence::AreSame(U(c.a), U(c.b)), c.same);
  }
}

TEST(CurrencyEquivalenceTest, ResolvePreferredSpellsTheCurrencyAsTheJournalDoes) {
  struct Case {
    const char* code;
    QStringList known;
    const char* expected;
  };
  const Case cases[] = {
      {"USD", {"$", "EUR"}, "$"},
      {"USD", {"usd", "USD"}, "USD"},
      {"USD", {"usd", "$"}, "usd"},
      {"€", {"AAPL", "eur", "EUR"}, "eur"},
      {"EUR", {"AAPL", "€", "eur"}, "€"},
      {"CHF", {"$", "EUR"}, "CHF"},
      {"USD", {}, "USD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(CurrencyEquivalence::ResolvePreferred(U(c.code), c.known), U(c.expected));
  }
}

}  // namespace
}  // namespace quintavel
