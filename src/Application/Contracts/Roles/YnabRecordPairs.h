#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Application/ValueObjects/FieldDiff.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/Money.h"

// The entries of a YNAB re-import diff that hold the two records they pair, apart from the diff
// itself so that code passing diffs on does not depend on the record type.

namespace quintavel {

// An imported record equal to a journal record: nothing to do.
struct YnabMatchedPair {
  Record ExistingRecord;
  Record YnabRecord;

  bool operator==(const YnabMatchedPair&) const = default;
  QString ToString() const;
};

using YnabFieldDiffs = std::shared_ptr<const std::vector<FieldDiff>>;

// An imported transaction that matches a journal record whose fields differ.
struct YnabModification {
  Record ExistingRecord;
  Record YnabRecord;
  // Never empty: one entry per differing field, the journal as local and YNAB as remote side.
  YnabFieldDiffs ChangedFields;

  bool operator==(const YnabModification&) const = default;
  QString ToString() const;
};

// An imported allocation whose journal allocation holds another, non-zero amount.
struct YnabBudgetConflict {
  Record ExistingAllocation;
  Record YnabAllocation;
  // The amounts of the two envelope postings.
  Money ExistingAmount;
  Money YnabAmount;

  bool operator==(const YnabBudgetConflict&) const = default;
  QString ToString() const;
};

std::size_t qHash(const YnabMatchedPair& value, std::size_t seed = 0) noexcept;
std::size_t qHash(const YnabModification& value, std::size_t seed = 0) noexcept;
std::size_t qHash(const YnabBudgetConflict& value, std::size_t seed = 0) noexcept;

}  // namespace quintavel

template <>
struct std::hash<quintavel::YnabBudgetConflict> {
  std::size_t operator()(const quintavel::YnabBudgetConflict& value) const noexcept {
    return quintavel::qHash(value);
  }
};
