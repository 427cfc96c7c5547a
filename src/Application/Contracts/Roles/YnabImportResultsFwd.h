#pragma once

#include <QString>

// The YNAB import results by name, for headers that only pass them on (see YnabImportResults.h),
// and the one of them that holds no records.
namespace quintavel {

struct YnabImportResult;
struct YnabMatchedPair;
struct YnabModification;
struct YnabBudgetConflict;
struct YnabDiffResult;

// One budget that a personal access token can see.
struct YnabApiBudget {
  QString Id;
  QString Name;

  bool operator==(const YnabApiBudget&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
