#include <gtest/gtest.h>

#include <QLocale>

#include "Application/CurrencyChangedEvent.h"
#include "Application/ValueObjects/CurrencyConfig.h"
#include "Support/ScopedLocale.h"

namespace quintavel {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

using testing::ScopedLocale;

TEST(CurrencyConfigTest, FromJournalConfigReadsTheStoredTexts) {
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    std::optional<QString> symbol;
    std::optional<QString> position;
    CurrencyConfig expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {U("€"), SymbolPosition::Before}},
      {std::nullopt, "AFTER", {U("€"), SymbolPosition::After}},
      {"$", " after", {"$", SymbolPosition::Before}},
      {"$", "after ", {"$", SymbolPosition::Before}},
      {"EUR", "after", {"EUR", SymbolPosition::After}},
      {"EUR", "None", {"EUR", SymbolPosition::None}},
      {"CHF", "before", {"CHF", SymbolPosition::Before}},
      {"CHF", "sideways", {"CHF", SymbolPosition::Before}},
      {"CHF", "", {"CHF", SymbolPosition::Before}},
      {"", std::nullopt, {"", SymbolPosition::Before}},
      {" kr ", "after", {" kr ", SymbolPosition::After}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.ToString().toStdString());
    EXPECT_EQ(CurrencyConfig::FromJournalConfig(c.symbol, c.position), c.expected);
  }
}

TEST(CurrencyConfigTest, DetectSymbolFromLocaleFallsBackToDollar) {
  {
    const ScopedLocale british(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(CurrencyConfig::DetectSymbolFromLocale(), U("£"));
  }
  {
    const ScopedLocale invariant(QLocale::c());
    ASSERT_TRUE(QLocale().currencySymbol(QLocale::CurrencySymbol).trimmed().isEmpty());
    EXPECT_EQ(CurrencyConfig::DetectSymbolFromLocale(), "$");
  }
}

TEST(CurrencyConfigTest, PresetsFollowTheEquivalenceTable) {
  const std::vector<CurrencyConfig::Preset> expected{{"$ (USD)", "$"},
                                                     {U("€ (EUR)"), U("€")},
                                                     {"A$ (AUD)", "A$"},
                                                     {U("£ (GBP)"), U("£")},
                                                     {"C$ (CAD)", "C$"}};
  EXPECT_EQ(CurrencyConfig::Presets(), expected);
}

TEST(CurrencyConfigTest, MatchesIsoCodeOnlyThroughTheSymbolTable) {
  struct Case {
    const char* symbol;
    const char* iso;
    bool matches;
  };
  const Case cases[] = {
      {"A$", "aud", true},   {"$", "usd", true},    {"€", "EUR", true},   {"C$", "USD", false},
      {"CHF", "CHF", false}, {"USD", "USD", false}, {"a$", "AUD", false}, {"$", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " / " + c.iso);
    EXPECT_EQ(CurrencyConfig::MatchesIsoCode(U(c.symbol), U(c.iso)), c.matches);
  }
}

TEST(CurrencyConfigTest, ValueEqualityAndRecordText) {
  EXPECT_EQ((CurrencyConfig{"$", SymbolPosition::After}),
            (CurrencyConfig{"$", SymbolPosition::After}));
  EXPECT_NE((CurrencyConfig{"$", SymbolPosition::After}),
            (CurrencyConfig{"$", SymbolPosition::None}));
  EXPECT_NE((CurrencyConfig{"$", SymbolPosition::After}),
            (CurrencyConfig{"$ ", SymbolPosition::After}));
  EXPECT_EQ((CurrencyConfig{"EUR", SymbolPosition::After}).ToString(),
            "CurrencyConfig { Symbol = EUR, Position = After }");

  const CurrencyChangedEvent event(CurrencyConfig{"$", SymbolPosition::None});
  EXPECT_EQ(event, CurrencyChangedEvent(CurrencyConfig{"$", SymbolPosition::None}));
  EXPECT_FALSE(event == CurrencyChangedEvent(CurrencyConfig{"$", SymbolPosition::Before}));
  EXPECT_FALSE(event == CurrencyChangedEvent(CurrencyConfig{"$", SymbolPosition::None},
                                             /*changed_by_user=*/true));
  EXPECT_EQ(event.ToString(),
            "CurrencyChangedEvent { Config = CurrencyConfig { Symbol = $, Position = None }, "
            "ChangedByUser = False }");
}

}  // namespace
}  // namespace quintavel
