#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/ErrorCode.h"
#include "Common/Option.h"
#include "Common/Result.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/GroupName.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"

namespace quintavel {

class JournalRepo;

// The three accounts a budget category N lives under in the journal: the real "Expenses:N" and
// the virtual "[Budget:N]" and "[Expenses:N]". A category rename or reassignment moves all three
// together.
struct CategoryAccounts {
  AccountPath Expense;
  AccountPath Budget;
  AccountPath VirtualExpense;

  static CategoryAccounts ForName(const QString& name);
  // The triple of "Uncategorized".
  static const CategoryAccounts& Uncategorized();

  // The member of `target` in the place `account` holds in this triple; none when `account` is
  // none of the three (paths compare segment by segment, the virtual flag included).
  Option<AccountPath> RemapTo(const AccountPath& account, const CategoryAccounts& target) const;

  bool operator==(const CategoryAccounts&) const = default;
  QString ToString() const;
};

// Rewrites the account of postings across the whole journal in one pass, each affected record's
// block in place: the record repository's renames of an account, a category or a category group,
// and the reassignment of a deleted category's postings to "Uncategorized". Publishes nothing
// (the callers commit). Each file is read and written once, its blocks replaced from the highest
// offset down; until the journal is reloaded its offsets for those files are stale.
class PostingRewriter {
 public:
  // The new account of a posting, or none to leave it.
  using Remap = std::function<Option<AccountPath>(const AccountPath&)>;

  PostingRewriter(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                  std::shared_ptr<const JournalSerializer> serializer);

  // Postings on exactly `old_path` (the virtual flag included) move to `new_path`. No reload.
  QCoro::Task<Result<int>> RenameAccountInRecordsAsync(AccountPath old_path, AccountPath new_path,
                                                       CancellationToken cancel = {});
  // The category's three accounts move to those of the new name; nothing happens when either
  // name is blank. No reload.
  QCoro::Task<Result<int>> RenameCategoryInRecordsAsync(QString old_name, QString new_name,
                                                        CancellationToken cancel = {});
  // Paths under "Expenses:<group>" or "Budget:<group>" move under the new group. No reload.
  QCoro::Task<Result<int>> RenameCategoryGroupInRecordsAsync(GroupName old_group,
                                                             GroupName new_group,
                                                             CancellationToken cancel = {});
  // The category's three accounts move to the "Uncategorized" triple, then the journal is
  // reloaded; nothing happens for a blank name.
  QCoro::Task<Result<int>> ReassignCategoryToUnassignedAsync(QString name,
                                                             CancellationToken cancel = {});
  // Moves the postings of one triple to another and reloads.
  QCoro::Task<Result<int>> RewriteCategoryAsync(CategoryAccounts from, CategoryAccounts to,
                                                ErrorCode code, CancellationToken cancel = {});
  // The engine: every record read from a file that has a posting `remap` maps is rewritten with
  // those postings' accounts replaced; then the journal is reloaded when `reload` is set. Gives
  // the number of records rewritten; failed records do not stop the others, and the result is
  // then an error with `code` joining "Failed to update record <id>: <message>" with "; ".
  QCoro::Task<Result<int>> RewritePostingsAsync(Remap remap, ErrorCode code, bool reload,
                                                CancellationToken cancel = {});

  // A path of two or more segments whose first is exactly "Expenses" or "Budget" and whose second
  // is the old group's name, with that second segment replaced; none for every other path.
  static Option<AccountPath> RemapGroup(const AccountPath& account, const GroupName& old_group,
                                        const GroupName& new_group);

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const JournalSerializer> serializer_;
  JournalBlockWriter writer_;
};

}  // namespace quintavel
