#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/Price.h"

namespace quintavel {

// One step of the rate graph: one unit of `From` is worth `Rate` units of `To` (commodity keys).
struct RateEdge {
  QString From{};
  QString To{};
  Decimal Rate{};

  friend bool operator==(const RateEdge&, const RateEdge&) = default;
};

// Market rates from the journal's price directives, searched as a graph so that a rate is found
// through intermediate commodities and in the reverse direction of a directive.
//
// On a day, the graph holds one forward edge per pair of commodity keys (the latest directive on
// or before that day; among directives of one day the later one in the list) and, for a pair
// whose reverse has no directive of its own yet, the inverse edge. A query takes the path with the
// fewest edges; among equally short paths the first met in breadth-first order, where the edges of
// a commodity are its forward edges in the order their pair first occurs among the directives
// known that day, then its inverse edges in the same order.
//
// The directives are indexed once, when the object is built (once per journal load), so a query
// only looks at the pairs it walks through instead of rebuilding the graph. Immutable; copies
// share the index, and any thread may query at the same time.
class HistoricalRates final : public IRateSource {
 public:
  // An empty source: 1 for the same currency, nothing for any other pair.
  HistoricalRates();
  explicit HistoricalRates(const std::vector<Price>& prices);

  // How many units of `to` one unit of `from` is worth on `date`, through any number of
  // intermediate commodities; 1 when the two are the same currency (CurrencyEquivalence::AreSame).
  std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                 const QDate& date) const override;

  // The graph of `date`: every commodity key's outgoing edges in search order.
  QHash<QString, std::vector<RateEdge>> BuildEdges(const QDate& date) const;

 private:
  struct Index;
  std::shared_ptr<const Index> index_;
};

}  // namespace quintavel
