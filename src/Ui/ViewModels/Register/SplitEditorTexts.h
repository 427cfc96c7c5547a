#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {

// What the split editor reads of one of its lines.
struct SplitLineFigures {
  QString AccountName;
  Decimal Amount;
  QString Currency;
};

// The split editor's words for its lines: what kind of balance they make and what is left.
struct SplitEditorTexts {
  SplitEditorTexts() = delete;

  // "Transfer" when the lines that hold an account or an amount are of one currency (or there is
  // at most one); of two, a currency against a security is "Buy", or "Sell" when the security's
  // amount is negative; anything else is "Exchange". `is_currency` tells currencies from
  // securities.
  static QString BalanceKind(const std::vector<SplitLineFigures>& lines,
                             const std::function<bool(const QString&)>& is_currency);
  // Whether one line takes money out and another puts money in.
  static bool HasOffsettingLines(const std::vector<SplitLineFigures>& lines);
  // Whether every line is of the first line's currency (true without lines).
  static bool IsSingleCommodity(const std::vector<SplitLineFigures>& lines);
  // "Remaining: -12.50", or what the lines lack when they need an offset.
  static QString Remaining(const Decimal& remaining, bool needs_offset);
};

}  // namespace quintavel
