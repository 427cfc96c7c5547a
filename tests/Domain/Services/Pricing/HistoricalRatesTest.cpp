#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/Services/Pricing/PricingTestSupport.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {
namespace {

using pricing_testing::D;
using pricing_testing::Day;
using pricing_testing::P;

std::optional<Decimal> Rate(const HistoricalRates& rates, const char* from, const char* to,
                            const char* date) {
  return rates.GetRate(QString::fromUtf8(from), QString::fromUtf8(to), Day(date));
}

TEST(HistoricalRatesTest, SameCurrencyIsOneWithoutAnyDirective) {
  const HistoricalRates none;
  const std::pair<const char*, const char*> same[] = {
      {"$", "USD"}, {"usd", "USD"}, {"€", "eur"}, {"AAPL", "aapl"}, {"£", "£"}};
  for (const auto& [from, to] : same) {
    EXPECT_EQ(Rate(none, from, to, "2024-01-01"), D("1")) << from << " " << to;
  }
  EXPECT_EQ(Rate(none, "$", "A$", "2024-01-01"), std::nullopt);
  EXPECT_EQ(Rate(none, "EUR", "USD", "2024-01-01"), std::nullopt);
}

TEST(HistoricalRatesTest, LatestDirectiveOnOrBeforeTheDaySetsTheRate) {
  const HistoricalRates rates({P("2024-01-10", "EUR", "USD", "1.10"),
                               P("2024-02-10", "EUR", "USD", "1.20"),
                               P("2024-03-10", "EUR", "USD", "1.30")});
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-01-09"), std::nullopt);
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-01-31"), D("1.10"));
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-02-10"), D("1.20"));
  EXPECT_EQ(Rate(rates, "USD", "EUR", "2024-02-10"), D("1") / D("1.20"));
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2030-01-01"), D("1.30"));
}

TEST(HistoricalRatesTest, OfTwoDirectivesOfOneDayTheLaterInTheListWins) {
  const HistoricalRates rates({P("2024-02-10", "EUR", "USD", "1.20"),
                               P("2024-01-10", "EUR", "USD", "1.00"),
                               P("2024-02-10", "EUR", "USD", "1.25")});
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-02-10"), D("1.25"));
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-02-09"), D("1.00"));
}

TEST(HistoricalRatesTest, ChainsThroughAnIntermediateCurrencyInBothDirections) {
  const HistoricalRates rates(
      {P("2024-01-01", "GBP", "EUR", "1.15"), P("2024-01-01", "EUR", "USD", "1.10")});
  EXPECT_EQ(Rate(rates, "GBP", "USD", "2024-01-02"), D("1.15") * D("1.10"));
  EXPECT_EQ(Rate(rates, "USD", "GBP", "2024-01-02"), (D("1") / D("1.10")) * (D("1") / D("1.15")));
}

TEST(HistoricalRatesTest, DirectDirectiveBeatsTheInverseOfTheOtherDirectionHoweverOld) {
  const HistoricalRates rates(
      {P("2020-01-01", "EUR", "USD", "1.20"), P("2024-06-01", "USD", "EUR", "0.90")});
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-07-01"), D("1.20"));
  EXPECT_EQ(Rate(rates, "USD", "EUR", "2024-07-01"), D("0.90"));
  // Before the second directive exists, its pair is still answered by the inverse.
  EXPECT_EQ(Rate(rates, "USD", "EUR", "2023-01-01"), D("1") / D("1.20"));
}

TEST(HistoricalRatesTest, SymbolAndItsCodeShareOneKeyWhileOtherSpellingsDoNot) {
  const HistoricalRates rates({P("2024-01-01", "€", "$", "1.10")});
  EXPECT_EQ(Rate(rates, "EUR", "USD", "2024-01-01"), D("1.10"));
  EXPECT_EQ(Rate(rates, "€", "USD", "2024-01-01"), D("1.10"));
  EXPECT_EQ(Rate(rates, "USD", "€", "2024-01-01"), D("1") / D("1.10"));
  // Keys compare exactly: lower case is another commodity for the graph.
  EXPECT_EQ(Rate(rates, "eur", "USD", "2024-01-01"), std::nullopt);
}

TEST(HistoricalRatesTest, DirectiveBetweenASymbolAndItsOwnCodeIsIgnored) {
  const HistoricalRates rates({P("2024-01-01", "$", "USD", "2"), P("2024-01-01", "€", "EUR", "3")});
  EXPECT_TRUE(rates.BuildEdges(Day("2024-01-02")).isEmpty());
  EXPECT_EQ(Rate(rates, "$", "USD", "2024-01-02"), D("1"));
}

TEST(HistoricalRatesTest, ZeroRateValuesAtZeroAndMakesNoInverse) {
  const HistoricalRates rates({P("2024-01-01", "DEAD", "USD", "0")});
  EXPECT_EQ(Rate(rates, "DEAD", "USD", "2024-01-01"), D("0"));
  EXPECT_EQ(Rate(rates, "USD", "DEAD", "2024-01-01"), std::nullopt);
}

TEST(HistoricalRatesTest, EdgesOfACommodityAreForwardThenInverseInOrderOfFirstOccurrence) {
  const HistoricalRates rates(
      {P("2024-01-05", "EUR", "USD", "1.1"), P("2024-01-01", "GBP", "EUR", "1.2"),
       P("2024-01-01", "EUR", "CHF", "0.9"), P("2024-01-03", "EUR", "USD", "1.0")});
  const auto edges = rates.BuildEdges(Day("2024-01-06"));
  const std::vector<RateEdge> expected{
      {"EUR", "USD", D("1.1")}, {"EUR", "CHF", D("0.9")}, {"EUR", "GBP", D("1") / D("1.2")}};
  EXPECT_EQ(edges.value("EUR"), expected);
  // On the 4th only the second EUR/USD directive is known: the pair then first occurs after
  // EUR/CHF, so their order swaps.
  const std::vector<RateEdge> earlier{
      {"EUR", "CHF", D("0.9")}, {"EUR", "USD", D("1.0")}, {"EUR", "GBP", D("1") / D("1.2")}};
  EXPECT_EQ(rates.BuildEdges(Day("2024-01-04")).value("EUR"), earlier);
}

TEST(HistoricalRatesTest, OfEquallyShortPathsTheFirstInSearchOrderWins) {
  // AAA reaches USD through EUR or through GBP, two edges each way; the pair first listed wins,
  // and which pair that is depends on the directives known on the day.
  const HistoricalRates rates(
      {P("2024-02-01", "AAA", "EUR", "1"), P("2024-01-01", "AAA", "GBP", "1"),
       P("2024-01-10", "AAA", "EUR", "1"), P("2024-01-01", "EUR", "USD", "2"),
       P("2024-01-01", "GBP", "USD", "3")});
  EXPECT_EQ(Rate(rates, "AAA", "USD", "2024-01-05"), D("3"));
  // AAA/EUR is known from its third directive only, listed after AAA/GBP.
  EXPECT_EQ(Rate(rates, "AAA", "USD", "2024-01-15"), D("3"));
  EXPECT_EQ(Rate(rates, "AAA", "USD", "2024-02-15"), D("2"));
}

// The search exactly as described by the rule it implements: the graph of the day rebuilt from
// the list for every query and every edge tested for the target in turn.
std::optional<Decimal> ReferenceRate(const std::vector<Price>& prices, const QString& from,
                                     const QString& to, const QDate& date) {
  if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
  struct Group {
    QString from, to;
    QDate date;
    Decimal rate;
  };
  std::vector<Group> groups;
  for (const Price& price : prices) {
    if (price.Date > date) continue;
    const QString f = CommodityKey(price.From);
    const QString t = CommodityKey(price.To);
    if (f == t) continue;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.from == f && g.to == t; });
    if (it == groups.end()) {
      groups.push_back({f, t, price.Date, price.Rate});
    } else if (price.Date >= it->date) {
      it->date = price.Date;
      it->rate = price.Rate;
    }
  }
  QHash<QString, std::vector<std::pair<QString, Decimal>>> forward, inverse;
  for (const Group& g : groups) forward[g.from].push_back({g.to, g.rate});
  for (const Group& g : groups) {
    const bool has_reverse = std::any_of(groups.begin(), groups.end(), [&](const Group& r) {
      return r.from == g.to && r.to == g.from;
    });
    if (!g.rate.IsZero() && !has_reverse) inverse[g.to].push_back({g.from, Decimal::One / g.rate});
  }
  const QString target = CommodityKey(to);
  std::deque<std::pair<QString, Decimal>> queue{{CommodityKey(from), Decimal::One}};
  QSet<QString> visited{CommodityKey(from)};
  while (!queue.empty()) {
    const auto [key, accumulated] = queue.front();
    queue.pop_front();
    std::vector<std::pair<QString, Decimal>> edges = forward.value(key);
    const auto back = inverse.value(key);
    edges.insert(edges.end(), back.begin(), back.end());
    for (const auto& [next, rate] : edges) {
      if (next == target) return accumulated * rate;
      if (visited.contains(next)) continue;
      visited.insert(next);
      queue.push_back({next, accumulated * rate});
    }
  }
  return std::nullopt;
}

TEST(HistoricalRatesTest, IndexedSearchAnswersLikeRebuildingTheGraphForEveryQuery) {
  const QStringList commodities{"$", "USD", "€", "EUR", "GBP", "AAPL", "usd"};
  std::mt19937 random(20240601);
  const auto pick = [&](int n) { return static_cast<int>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    std::vector<Price> prices;
    const int count = 1 + pick(14);
    for (int i = 0; i < count; ++i) {
      const Decimal rate = Decimal(pick(400)) / Decimal(100);  // zero now and then
      prices.push_back({QDate(2024, 1, 1).addDays(pick(8)), commodities[pick(commodities.size())],
                        commodities[pick(commodities.size())], rate});
    }
    const HistoricalRates rates(prices);
    for (int query = 0; query < 30; ++query) {
      const QString from = commodities[pick(commodities.size())];
      const QString to = commodities[pick(commodities.size())];
      const QDate date = QDate(2023, 12, 31).addDays(pick(10));
      const auto expected = ReferenceRate(prices, from, to, date);
      const auto actual = rates.GetRate(from, to, date);
      ASSERT_EQ(actual.has_value(), expected.has_value())
          << "round " << round << " " << from.toStdString() << "->" << to.toStdString();
      if (expected) {
        // Same path, same multiplication order: identical digits, not merely equal numbers.
        EXPECT_EQ(actual->ToString(), expected->ToString()) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace quintavel
