#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Domain/Entities/Account.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/GroupName.h"

namespace quintavel {

// The right to write the journal's files, held by a caller that writes more than accounts in one
// operation; only handed on here.
class JournalWriteTurn;

// Lists, declares, renames and deletes accounts and budget categories. Lists come from the loaded
// journal; every change edits the journal text, reloads the journal and announces the change with
// JournalChangedEvent.
class IAccountRepo {
 public:
  // Why an account name would not read back as itself once written (two spaces in a row, a tab,
  // a semicolon or a line break end it early or start something else), or nothing.
  static std::optional<QString> UnwritableAccountName(const QString& name);

  virtual ~IAccountRepo() = default;

  // Declared accounts first, then those only postings use; empty before the first load.
  virtual QCoro::Task<std::shared_ptr<const std::vector<Account>>> GetAllAsync(
      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<std::vector<Account>> GetByTypeAsync(AccountType type,
                                                           CancellationToken cancel = {}) = 0;
  // The active accounts of type Expense.
  virtual QCoro::Task<std::vector<Account>> GetExpenseCategoriesAsync(
      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Account>> AddAsync(Account account, CancellationToken cancel = {}) = 0;
  // Declares `path` unless the journal already knows it (declared or used by a posting).
  virtual QCoro::Task<Result<Unit>> EnsureAccountDeclaredAsync(AccountPath path, bool publish,
                                                               CancellationToken cancel = {}) = 0;
  // Declares each path not declared yet, inside a write turn the caller holds, as part of the
  // caller's operation: nothing is announced (the caller's commit covers it).
  virtual QCoro::Task<Result<Unit>> EnsureAccountsDeclaredAsync(const JournalWriteTurn& turn,
                                                                std::vector<AccountPath> paths,
                                                                CancellationToken cancel = {}) = 0;
  // Rewrites the postings and the declaration; `commit_message` replaces the default message.
  virtual QCoro::Task<Result<Account>> RenameAccountAsync(
      AccountPath old_path, AccountPath new_path, std::optional<QString> commit_message = {},
      CancellationToken cancel = {}) = 0;
  // Deletes every record that posts to `path`, then its declaration.
  virtual QCoro::Task<Result<Unit>> DeleteAccountAsync(AccountPath path,
                                                       CancellationToken cancel = {}) = 0;
  // Declares "Budget:<name>" when no account of that name (any letter case) exists.
  virtual QCoro::Task<Result<Unit>> EnsureBudgetCategoryExistsAsync(
      QString name, bool publish, CancellationToken cancel = {}) = 0;
  // Removes the category's declarations only; its postings stay.
  virtual QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString name, bool publish,
                                                        CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> RenameCategoryAsync(QString old_name, QString new_name,
                                                        CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> RenameCategoryGroupAsync(GroupName old_group,
                                                             GroupName new_group,
                                                             CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
