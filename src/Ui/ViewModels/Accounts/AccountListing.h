#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Domain/Entities/Account.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/MixedAmount.h"

namespace quintavel {

class RecordList;

// What the accounts screen lists, worked out from the journal's records and accounts without
// touching any view model, so it can run on a worker thread.
struct AccountListing {
  struct Row {
    AccountPath Path{};
    QString Name{};
    // Real postings dated on or before the day, one total per commodity.
    MixedAmount Balance{};
    // Records with a real posting on the account, whatever their date: the records that deleting
    // the account removes.
    int RecordCount = 0;
  };

  // Each list ordered by name with the current locale's comparison; equal names keep the order
  // in which the accounts were first met.
  std::vector<Row> Assets;
  std::vector<Row> Liabilities;
  std::vector<Row> Tracking;
  // Every account path the journal knows (declared, or used by a real posting): a rename, type
  // change or add onto one of these would merge two accounts.
  std::vector<AccountPath> KnownPaths;

  // An account declared twice is listed once, with the first declaration's type.
  static AccountListing Build(const RecordList& records, const std::vector<Account>& accounts,
                              const QDate& today);

  // The balance as the screen shows it: each non-zero commodity total, the configured currency
  // first (through `formatter`) and the others by name in their own display form, joined by
  // ", "; the zero of the configured currency when nothing is left.
  static QString FormatBalance(const MixedAmount& balance, const ICurrencyFormatter* formatter);
};

}  // namespace quintavel
