#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IFileSystem.h"
#include "Common/Bus/IBus.h"
#include "Common/ErrorCode.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalWriteTurn.h"

namespace quintavel {

class JournalRepo;
class RecordRepo;

// Accounts and budget categories, kept as "account" lines of the declarations file:
// "accounts.journal" beside the entry file when it exists, else the entry file itself. Postings
// are renamed through the record repository; only declaration lines are edited here. Each edit
// is a whole-file read-modify-write that leaves untouched lines byte for byte as they were.
//
// Holds no state. Each change runs inside the journal's write turn, so changes issued together
// run one after another, and is one operation: when any of its writes fails (a rename's
// declarations after its postings, a delete's declaration after its records), every file it
// touched is put back.
class AccountRepo final : public IAccountRepo {
 public:
  // An edit of the declarations file's lines (split at LF, each keeping its CR).
  using LineTransform = std::function<QStringList(const QStringList&)>;

  AccountRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
              std::shared_ptr<const JournalSerializer> serializer,
              std::shared_ptr<RecordRepo> records, std::shared_ptr<IBus> bus);

  QCoro::Task<std::shared_ptr<const std::vector<Account>>> GetAllAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<std::vector<Account>> GetByTypeAsync(AccountType type,
                                                   CancellationToken cancel = {}) override;
  QCoro::Task<std::vector<Account>> GetExpenseCategoriesAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<Account>> AddAsync(Account account, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> EnsureAccountDeclaredAsync(AccountPath path, bool publish,
                                                       CancellationToken cancel = {}) override;
  QCoro::Task<Result<Account>> RenameAccountAsync(AccountPath old_path, AccountPath new_path,
                                                  std::optional<QString> commit_message = {},
                                                  CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> DeleteAccountAsync(AccountPath path,
                                               CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> EnsureBudgetCategoryExistsAsync(QString name, bool publish,
                                                            CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> DeleteCategoryAsync(QString name, bool publish,
                                                CancellationToken cancel = {}) override;
  // The same inside a write turn the caller holds, as part of the caller's operation (a budget
  // category's removal after its postings moved).
  QCoro::Task<Result<Unit>> DeleteCategoryAsync(const JournalWriteTurn& turn, QString name,
                                                bool publish, CancellationToken cancel = {}) {
    return DeleteCategoryInTurnAsync(turn, std::move(name), publish, std::move(cancel));
  }
  // Declares each path not declared yet, inside a write turn the caller holds, as part of the
  // caller's operation: nothing is announced (the caller's commit covers it).
  QCoro::Task<Result<Unit>> EnsureAccountsDeclaredAsync(const JournalWriteTurn& turn,
                                                        std::vector<AccountPath> paths,
                                                        CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> RenameCategoryAsync(QString old_name, QString new_name,
                                                CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> RenameCategoryGroupAsync(GroupName old_group, GroupName new_group,
                                                     CancellationToken cancel = {}) override;

  // The line edits, public so they can be checked on their own.
  static QStringList RenameDeclarationLines(const QStringList& lines, const AccountPath& old_path,
                                            const AccountPath& new_path);
  static QStringList RemoveDeclarationLines(const QStringList& lines, const AccountPath& path);
  // A line's body and its ending ("\r" or "").
  static std::pair<QString, QString> SplitTrailingCr(const QString& line);

 private:
  // The changes themselves, inside the write turn their public forms take; each public form makes
  // its change all-or-nothing (AllOrNothingAsync): a failure after a write puts every file back.
  QCoro::Task<Result<Account>> AddInTurnAsync(const JournalWriteTurn& turn, Account account,
                                              CancellationToken cancel);
  QCoro::Task<Result<Unit>> EnsureAccountDeclaredInTurnAsync(const JournalWriteTurn& turn,
                                                             AccountPath path, bool publish,
                                                             CancellationToken cancel);
  QCoro::Task<Result<Account>> RenameAccountInTurnAsync(const JournalWriteTurn& turn,
                                                        AccountPath old_path, AccountPath new_path,
                                                        std::optional<QString> commit_message,
                                                        CancellationToken cancel);
  QCoro::Task<Result<Unit>> DeleteAccountInTurnAsync(const JournalWriteTurn& turn, AccountPath path,
                                                     CancellationToken cancel);
  QCoro::Task<Result<Unit>> EnsureBudgetCategoryExistsInTurnAsync(const JournalWriteTurn& turn,
                                                                  QString name, bool publish,
                                                                  CancellationToken cancel);
  QCoro::Task<Result<Unit>> DeleteCategoryInTurnAsync(const JournalWriteTurn& turn, QString name,
                                                      bool publish, CancellationToken cancel);
  QCoro::Task<Result<Unit>> RenameCategoryInTurnAsync(const JournalWriteTurn& turn,
                                                      QString old_name, QString new_name,
                                                      CancellationToken cancel);
  QCoro::Task<Result<Unit>> RenameCategoryGroupInTurnAsync(const JournalWriteTurn& turn,
                                                           GroupName old_group, GroupName new_group,
                                                           CancellationToken cancel);
  QCoro::Task<Result<QString>> FindAccountsFileAsync(ErrorCode code, CancellationToken cancel);
  QCoro::Task<Result<Unit>> RewriteAccountsFileAsync(ErrorCode code, LineTransform transform,
                                                     QString commit_message,
                                                     CancellationToken cancel);
  QCoro::Task<Result<Unit>> AddAsyncInternal(Account account, bool publish,
                                             CancellationToken cancel);
  QCoro::Task<Result<int>> RenameGroupInRecordsAsync(const JournalWriteTurn& turn,
                                                     GroupName old_group, GroupName new_group,
                                                     CancellationToken cancel);
  QCoro::Task<Result<Unit>> RewriteAccountDeclarationsAsync(QString file, GroupName old_group,
                                                            GroupName new_group,
                                                            CancellationToken cancel);
  QCoro::Task<Result<Unit>> CommitCategoryGroupRenameAsync(GroupName old_group, GroupName new_group,
                                                           CancellationToken cancel);
  QCoro::Task<> PublishAsync(QString commit_message);

  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<IBus> bus_;
};

}  // namespace quintavel
