/*
 * Holds the plain records that the JSON reader fills and YnabApiService converts. A body nests in
 * steps: a response holds its data, and the data holds a list or, for a single month, one object.
 * Each step is optional, so code must test Data and then the member inside it before reaching the
 * content.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quintavel {

// The bodies of the YNAB web API v1 as read: a missing or null text, list or object is no value,
// a missing boolean false and a missing integer 0. Integers are milliunits (thousandths of the
// budget's currency unit). Dates and months stay text as sent ("2026-03-01").

struct YnabBudgetDto {
  std::optional<QString> Id;
  std::optional<QString> Name;
  bool Deleted = false;
};

// An account without an Id cannot be looked up by transactions, though it can still be listed.
struct YnabAccountDto {
  std::optional<QString> Id;
  std::optional<QString> Name;
  std::optional<QString> Type;
  bool OnBudget = false;
  bool Closed = false;
  bool Deleted = false;
  std::int64_t Balance = 0;
};

struct YnabSubTransactionDto {
  std::optional<QString> Id;
  // Negative is money leaving the account: -12340 is an outflow of 12.34. The converter relies on
  // the sign to pick one side of a transfer.
  std::int64_t Amount = 0;
  std::optional<QString> CategoryName;
  std::optional<QString> CategoryId;
  std::optional<QString> Memo;
  std::optional<QString> TransferAccountId;
  bool Deleted = false;
};

struct YnabTransactionDto {
  std::optional<QString> Id;
  std::optional<QString> Date;
  std::int64_t Amount = 0;
  std::optional<QString> PayeeName;
  std::optional<QString> CategoryName;
  std::optional<QString> CategoryId;
  std::optional<QString> AccountId;
  std::optional<QString> AccountName;
  std::optional<QString> TransferAccountId;
  std::optional<QString> Cleared;
  bool Approved = false;
  bool Deleted = false;
  std::optional<QString> Memo;
  // When this list is not empty the transaction is a split: its parts supply amounts, categories
  // and memos, and the transaction's own Amount is not converted.
  std::optional<std::vector<YnabSubTransactionDto>> Subtransactions;
};

struct YnabCategoryDto {
  std::optional<QString> Id;
  std::optional<QString> Name;
  bool Hidden = false;
  bool Deleted = false;
  std::int64_t Budgeted = 0;
};

struct YnabCategoryGroupDto {
  std::optional<QString> Id;
  std::optional<QString> Name;
  bool Hidden = false;
  bool Deleted = false;
  std::optional<std::vector<YnabCategoryDto>> Categories;
};

// Only announces a month; the assigned amounts come from a further request addressed with this
// Month text.
struct YnabMonthSummaryDto {
  std::optional<QString> Month;
  bool Deleted = false;
};

struct YnabMonthCategoryDto {
  std::optional<QString> Id;
  std::optional<QString> Name;
  // The group is given by id, so its name has to be found through the category groups.
  std::optional<QString> CategoryGroupId;
  std::int64_t Budgeted = 0;
  bool Hidden = false;
  bool Deleted = false;
};

struct YnabMonthDto {
  std::optional<QString> Month;
  std::optional<std::vector<YnabMonthCategoryDto>> Categories;
};

struct YnabBudgetsData {
  std::optional<std::vector<YnabBudgetDto>> Budgets;
};
struct YnabAccountsData {
  std::optional<std::vector<YnabAccountDto>> Accounts;
};
struct YnabTransactionsData {
  std::optional<std::vector<YnabTransactionDto>> Transactions;
};
struct YnabCategoriesData {
  std::optional<std::vector<YnabCategoryGroupDto>> CategoryGroups;
};
struct YnabMonthsData {
  std::optional<std::vector<YnabMonthSummaryDto>> Months;
};
struct YnabMonthDetailData {
  std::optional<YnabMonthDto> Month;
};

struct YnabBudgetsResponse {
  std::optional<YnabBudgetsData> Data;
};
struct YnabAccountsResponse {
  std::optional<YnabAccountsData> Data;
};
struct YnabTransactionsResponse {
  std::optional<YnabTransactionsData> Data;
};
struct YnabCategoriesResponse {
  std::optional<YnabCategoriesData> Data;
};
struct YnabMonthsResponse {
  std::optional<YnabMonthsData> Data;
};
struct YnabMonthDetailResponse {
  std::optional<YnabMonthDetailData> Data;
};

}  // namespace quintavel
