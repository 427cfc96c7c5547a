#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IHttpClientFactory.h"
#include "Application/Contracts/IYnabApiService.h"
#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Import/YnabApi/YnabApiResponses.h"

namespace quintavel {

// The client of the YNAB web API v1 over the program's default HTTP client. Each request is a GET
// with the token as a Bearer credential; ids and month texts from the service are percent-encoded
// into the path. A budget download sends its four collection requests at once, then asks for the
// months one after another, then converts everything with the conversions below. Every failure is
// a YnabApi error (a cancellation stays a Cancelled one); nothing partial is returned.
class YnabApiService final : public IYnabApiService {
 public:
  static inline const QString kDefaultBaseAddress = QStringLiteral("https://api.ynab.com/v1");

  YnabApiService(std::shared_ptr<IHttpClientFactory> http,
                 std::shared_ptr<const ICurrencyFormatter> formatter,
                 QUrl base_address = QUrl(kDefaultBaseAddress));

  QCoro::Task<Result<std::vector<YnabApiBudget>>> FetchBudgetsAsync(
      QString access_token, CancellationToken cancel = {}) override;
  QCoro::Task<Result<YnabImportResult>> FetchBudgetDataAsync(
      QString access_token, QString budget_id, CancellationToken cancel = {}) override;

  // --- the conversion of a downloaded budget; pure functions ---

  struct AccountInfo {
    QString Name;
    bool OnBudget = false;
  };
  struct CategoryInfo {
    QString Group;
    QString Name;
  };
  using AccountLookup = QHash<QString, AccountInfo>;
  using CategoryLookup = QHash<QString, CategoryInfo>;

  // The accounts neither deleted nor closed, by id.
  static AccountLookup BuildAccountLookup(const std::vector<YnabAccountDto>& accounts);
  // Every category of every group, hidden and deleted ones included, by id.
  static CategoryLookup BuildCategoryLookup(const std::vector<YnabCategoryGroupDto>& groups);
  // One record per transaction or split part (a transfer once, from its outflow side), in the
  // order of the response. Throws TextFormatError for a date that does not read.
  static std::vector<Record> ConvertTransactions(
      const std::vector<YnabTransactionDto>& transactions, const CategoryLookup& categories,
      const AccountLookup& accounts, const QString& commodity);
  // One allocation per visible category and month with money assigned.
  static std::vector<Record> ConvertBudgetAllocations(
      const std::vector<YnabMonthDto>& months, const std::vector<YnabCategoryGroupDto>& groups,
      const QString& commodity);
  static QStringList BuildAccountList(const std::vector<YnabAccountDto>& accounts);
  static QStringList BuildCategoryList(const std::vector<YnabCategoryGroupDto>& groups);

 private:
  QString BudgetsAddress() const;

  std::shared_ptr<IHttpClientFactory> http_;
  std::shared_ptr<const ICurrencyFormatter> formatter_;
  QUrl base_address_;
};

}  // namespace quintavel
