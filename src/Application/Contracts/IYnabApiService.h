#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"

namespace quintavel {

// The YNAB web API v1: the budgets a personal access token can see, and one budget downloaded
// whole and converted into journal data. Keeps nothing between calls; the caller passes the token
// every time.
class IYnabApiService {
 public:
  virtual ~IYnabApiService() = default;

  // The budgets that are not deleted, in the order the service lists them.
  virtual QCoro::Task<Result<std::vector<YnabApiBudget>>> FetchBudgetsAsync(
      QString access_token, CancellationToken cancel = {}) = 0;
  // The budget's accounts, transactions, categories and monthly assignments as an import result.
  virtual QCoro::Task<Result<YnabImportResult>> FetchBudgetDataAsync(
      QString access_token, QString budget_id, CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
