#pragma once

#include <QString>

namespace quintavel {

struct PriceFetchResult;

// What the plan's price bar says after fetching or adding prices.
struct PlanPriceTexts {
  PlanPriceTexts() = delete;

  // The status line of a fetch: what was added and what still lacks a rate, that nothing was
  // needed, or empty when the fetch only failed.
  static QString FetchStatus(const PriceFetchResult& result);
  // The fetch's failures joined by "; ", or empty.
  static QString FetchErrors(const PriceFetchResult& result);
  // "Added n price(s)." for prices added by hand; empty for none.
  static QString Added(int added);
};

}  // namespace quintavel
