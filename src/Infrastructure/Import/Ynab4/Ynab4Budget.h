#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {

// The files of a YNAB4 budget folder as read: a missing or null text is no text (not the empty
// text), a missing or null list no list, a missing boolean false and a missing decimal 0. Dates
// and months stay text as written ("yyyy-MM-dd"). Amounts are exact decimals in currency units,
// outflows negative.

// "Budget.ymeta": where the budget's data lives.
struct Ynab4Meta {
  std::optional<QString> RelativeDataFolderName;
};

// One ".ydevice" file of the data folder's "devices" folder.
struct Ynab4Device {
  std::optional<QString> DeviceGUID;
  bool HasFullKnowledge = false;
  // Entries separated by commas, each ending in a hyphen and a whole number.
  std::optional<QString> Knowledge;
  std::optional<QString> ShortDeviceId;
};

struct Ynab4Account {
  std::optional<QString> AccountName;
  std::optional<QString> EntityId;
  std::optional<QString> AccountType;
  bool OnBudget = false;
  bool Hidden = false;
  bool IsTombstone = false;
};

struct Ynab4SubCategory {
  std::optional<QString> Name;
  std::optional<QString> EntityId;
  std::optional<QString> MasterCategoryId;
  bool IsTombstone = false;
};

struct Ynab4MasterCategory {
  std::optional<QString> Name;
  std::optional<QString> EntityId;
  std::optional<std::vector<Ynab4SubCategory>> SubCategories;
  bool IsTombstone = false;
};

struct Ynab4Payee {
  std::optional<QString> Name;
  std::optional<QString> EntityId;
  std::optional<QString> TargetAccountId;
  bool IsTombstone = false;
};

// A part of a split. A part that moves money to another account is marked as a transfer by its
// target account, its transfer payee or the id of the linked transaction in the other account.
struct Ynab4SubTransaction {
  std::optional<QString> EntityId;
  std::optional<QString> CategoryId;
  Decimal Amount;
  std::optional<QString> Memo;
  std::optional<QString> PayeeId;
  std::optional<QString> TargetAccountId;
  std::optional<QString> TransferTransactionId;
};

struct Ynab4Transaction {
  std::optional<QString> EntityId;
  std::optional<QString> AccountId;
  std::optional<QString> PayeeId;
  std::optional<QString> CategoryId;
  Decimal Amount;
  std::optional<QString> Date;
  std::optional<QString> Memo;
  std::optional<QString> Cleared;
  std::optional<std::vector<Ynab4SubTransaction>> SubTransactions;
  // For a transfer, the id of the linked transaction (or split part) in the other account.
  std::optional<QString> TransferTransactionId;
  bool IsTombstone = false;
};

struct Ynab4MonthlySubCategoryBudget {
  std::optional<QString> CategoryId;
  Decimal Budgeted;
};

struct Ynab4MonthlyBudget {
  std::optional<QString> Month;
  std::optional<QString> EntityId;
  std::optional<std::vector<Ynab4MonthlySubCategoryBudget>> MonthlySubCategoryBudgets;
};

// "Budget.yfull" in a device's folder: the whole budget as that device knows it.
struct Ynab4Budget {
  std::optional<std::vector<Ynab4Account>> Accounts;
  std::optional<std::vector<Ynab4MasterCategory>> MasterCategories;
  std::optional<std::vector<Ynab4Payee>> Payees;
  std::optional<std::vector<Ynab4Transaction>> Transactions;
  std::optional<std::vector<Ynab4MonthlyBudget>> MonthlyBudgets;
};

}  // namespace quintavel
