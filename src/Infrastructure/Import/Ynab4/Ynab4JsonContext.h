#pragma once

#include <QByteArrayView>
#include <optional>

#include "Infrastructure/Import/Ynab4/Ynab4Budget.h"

namespace quintavel {

// Reads the three kinds of YNAB4 file straight into their types in one pass, without a document
// tree. Rules: strict JSON (no comments, no trailing commas); member names matched exactly, in
// any order; members that a type does not declare are skipped with their whole value; a missing
// member leaves its default. Null is accepted for texts and lists; a boolean must be true or
// false; a decimal must be a JSON number in the decimal range or a string holding exactly such a
// number (read from its text, never through floating point). At most 64 levels of nesting.
// Anything else throws TextFormatError naming where the fault is ("$.transactions[3].amount").
// The literal null as the whole text gives no object.
class Ynab4JsonContext {
 public:
  Ynab4JsonContext() = delete;

  static constexpr int kMaxDepth = 64;

  static std::optional<Ynab4Meta> ReadMeta(QByteArrayView utf8);
  static std::optional<Ynab4Device> ReadDevice(QByteArrayView utf8);
  static std::optional<Ynab4Budget> ReadBudget(QByteArrayView utf8);
};

}  // namespace quintavel
