#include <gtest/gtest.h>

#include <vector>

#include "Application/ValueObjects/AccountMap.h"

namespace quintavel {
namespace {

std::vector<AccountMap> OneOfEachKind() {
  return {
      AccountMap::SimpleFin{.SourceAccountKey = "ACT-1", .DisplayName = "Checking"},
      AccountMap::Harrowmint{.SourceAccountKey = "h1",
                             .DisplayName = "Card",
                             .QuintavelAccount = "Liabilities:Card",
                             .AccountFilter = "x1234",
                             .ScriptPath = "banks/card.ts"},
      AccountMap::YnabCsv{.SourceAccountKey = "c", .DisplayName = "C"},
      AccountMap::YnabApi{.SourceAccountKey = "a", .DisplayName = "A"},
      AccountMap::Ynab4{.SourceAccountKey = "4", .DisplayName = "Four"},
      AccountMap::Hledger{.SourceAccountKey = "assets:bank", .DisplayName = "Bank"},
  };
}

TEST(AccountMapTest, EachKindHasItsTag) {
  const std::vector<const char*> tags = {"simplefin", "harrowmint", "ynab-csv",
                                         "ynab-api",  "ynab4",      "hledger"};
  const std::vector<AccountMap> maps = OneOfEachKind();
  ASSERT_EQ(maps.size(), tags.size());
  for (std::size_t i = 0; i < maps.size(); ++i) {
    EXPECT_EQ(maps[i].Tag(), QLatin1String(tags[i]));
  }
  EXPECT_EQ(AccountMap::YnabCsv::kTag, QLatin1String("ynab-csv"));
}

TEST(AccountMapTest, SelectingByKindKeepsOrderAndSkipsLookAlikes) {
  std::vector<AccountMap> maps = OneOfEachKind();
  maps.push_back(AccountMap::Hledger{.SourceAccountKey = "assets:cash", .DisplayName = "Cash"});
  std::vector<QString> hledger_keys;
  for (const AccountMap& map : maps) {
    if (map.Is<AccountMap::Hledger>()) hledger_keys.push_back(map.SourceAccountKey());
  }
  EXPECT_EQ(hledger_keys, (std::vector<QString>{"assets:bank", "assets:cash"}));
  // YnabCsv, YnabApi and Ynab4 hold the same fields but are different kinds.
  EXPECT_TRUE(maps[2].Is<AccountMap::YnabCsv>());
  EXPECT_FALSE(maps[2].Is<AccountMap::YnabApi>());
  EXPECT_EQ(maps[3].As<AccountMap::Ynab4>(), nullptr);
  ASSERT_NE(maps[1].As<AccountMap::Harrowmint>(), nullptr);
  EXPECT_EQ(maps[1].As<AccountMap::Harrowmint>()->ScriptPath, QStringLiteral("banks/card.ts"));
}

TEST(AccountMapTest, SharedFieldsReadThroughAnyKind) {
  const std::vector<AccountMap> maps = OneOfEachKind();
  EXPECT_EQ(maps[1].SourceAccountKey(), "h1");
  EXPECT_EQ(maps[1].DisplayName(), "Card");
  EXPECT_EQ(maps[1].QuintavelAccount(), QStringLiteral("Liabilities:Card"));
  EXPECT_EQ(maps[5].QuintavelAccount(), std::nullopt);
}

TEST(AccountMapTest, SimpleFinIsEnabledUnlessGiven) {
  EXPECT_TRUE(AccountMap::SimpleFin{}.IsEnabled);
  EXPECT_FALSE((AccountMap::SimpleFin{.SourceAccountKey = "k", .IsEnabled = false}.IsEnabled));
}

TEST(AccountMapTest, EqualityIsByKindAndEveryField) {
  const AccountMap ynab_csv = AccountMap::YnabCsv{.SourceAccountKey = "k", .DisplayName = "n"};
  EXPECT_EQ(ynab_csv, AccountMap(AccountMap::YnabCsv{.SourceAccountKey = "k", .DisplayName = "n"}));
  EXPECT_NE(ynab_csv, AccountMap(AccountMap::YnabApi{.SourceAccountKey = "k", .DisplayName = "n"}));
  EXPECT_NE(ynab_csv, AccountMap(AccountMap::YnabCsv{
                          .SourceAccountKey = "k", .DisplayName = "n", .QuintavelAccount = ""}));
  EXPECT_NE(AccountMap(AccountMap::SimpleFin{.SourceAccountKey = "k"}),
            AccountMap(AccountMap::SimpleFin{.SourceAccountKey = "k", .IsEnabled = false}));
}

TEST(AccountMapTest, TextFormShowsSharedFieldsThenTheKindsOwn) {
  EXPECT_EQ(
      AccountMap(AccountMap::SimpleFin{.SourceAccountKey = "k", .DisplayName = "n"}).ToString(),
      "SimpleFin { SourceAccountKey = k, DisplayName = n, QuintavelAccount = , IsEnabled = "
      "True }");
  EXPECT_EQ(OneOfEachKind()[1].ToString(),
            "Harrowmint { SourceAccountKey = h1, DisplayName = Card, QuintavelAccount = "
            "Liabilities:Card, AccountFilter = x1234, ScriptPath = banks/card.ts }");
  EXPECT_EQ(OneOfEachKind()[4].ToString(),
            "Ynab4 { SourceAccountKey = 4, DisplayName = Four, QuintavelAccount =  }");
}

}  // namespace
}  // namespace quintavel
