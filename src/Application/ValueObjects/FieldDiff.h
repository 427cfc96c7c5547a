#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Application/ValueObjects/ParsedBlock.h"

namespace quintavel {

// One field that differs between the two sides of a hunk.
struct FieldDiff {
  QString FieldName;
  QString LocalValue;
  QString RemoteValue;

  // The fields in which two conflicting transactions differ: date, status, payee, then for each
  // posting position its account before its amount ("Account 2", "Amount 2"). Postings are
  // paired by position, never by account; a missing posting or field reads "(none)". Empty when
  // either side is absent or is not a transaction.
  static std::vector<FieldDiff> Compute(const std::optional<ParsedBlock>& ours,
                                        const std::optional<ParsedBlock>& theirs);

  bool operator==(const FieldDiff&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
