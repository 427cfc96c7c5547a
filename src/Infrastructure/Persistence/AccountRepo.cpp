/*
 * Keeps the account and category declarations in the journal's text in step with the records that
 * use them. Each public write takes a write turn from the journal, builds the matching InTurn
 * operation and awaits it through AllOrNothingAsync; callers that already hold a turn use the
 * InTurn forms. A full edit checks its names, changes the records where needed, edits the
 * declarations file, reloads the journal and then publishes one commit message. Lookups read the
 * accounts the journal has loaded, so an edit must reload before later steps can see it.
 */
#include "Infrastructure/Persistence/AccountRepo.h"

#include <QChar>

#include "Common/Bus/Events.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/AllOrNothing.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel {

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

// The caller passes its own error code, so the failure tells which operation found no journal.
Error NoJournal(ErrorCode code) {
  return Error{std::move(code), QStringLiteral("No journal file loaded")};
}

// A name goes into the journal text as typed; two spaces end an account name there, and a tab,
// ";" or a line break would start an amount, a comment or a new line. Such names would read back
// as something else, so they are refused. Gives the failure for `kind` ("Account", "Category",
// "Group"), or nothing for a name that is safe to write.
std::optional<Error> UnwritableName(const QString& name, const QString& kind, ErrorCode code) {
  const bool unwritable = name.contains(QStringLiteral("  ")) || name.contains(u'\t') ||
                          name.contains(u';') || name.contains(u'\n') || name.contains(u'\r');
  if (!unwritable) return std::nullopt;
  return Error{std::move(code),
               kind + QStringLiteral(" name \"") + name +
                   QStringLiteral("\" cannot contain two spaces in a row, a tab, a semicolon or a "
                                  "line break")};
}

// Only the start is trimmed, because whatever follows the account name, such as spaces and a
// comment, has to survive a rename.
QString TrimStart(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && text.at(start).isSpace()) ++start;
  return text.mid(start);
}

// Whether the trimmed-at-start body declares exactly `declaration` (nothing but white space, or
// a comment after white space, may follow it).
bool DeclaresExactly(const QString& body, const QString& declaration) {
  if (!body.startsWith(declaration)) return false;
  if (body.size() == declaration.size()) return true;
  const QChar next = body.at(declaration.size());
  return next == u' ' || next == u'\t';
}

// RewriteAccountsFileAsync uses this to decide whether to write at all. Letter case counts, so a
// rename from "Assets:cash" to "Assets:Cash" is still an edit.
bool SameLines(const QStringList& left, const QStringList& right) {
  if (left.size() != right.size()) return false;
  for (qsizetype i = 0; i < left.size(); ++i) {
    if (left.at(i).compare(right.at(i), Qt::CaseSensitive) != 0) return false;
  }
  return true;
}

}  // namespace

// Members are initialised in the order the class declares them, so journal_ must be declared
// before files_: Guard is called on the member, the parameter having been moved from. All file
// access in this class then goes through what Guard returns.
AccountRepo::AccountRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                         std::shared_ptr<const JournalSerializer> serializer,
                         std::shared_ptr<RecordRepo> records, std::shared_ptr<IBus> bus)
    : journal_(std::move(journal)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      records_(std::move(records)),
      bus_(std::move(bus)) {}

// ---- lists ----

QCoro::Task<std::shared_ptr<const std::vector<Account>>> AccountRepo::GetAllAsync(
    CancellationToken) {
  auto accounts = journal_->Accounts();
  co_return accounts;
}

QCoro::Task<std::vector<Account>> AccountRepo::GetByTypeAsync(AccountType type, CancellationToken) {
  std::vector<Account> found;
  for (const Account& account : *journal_->Accounts()) {
    if (account.Type() == type) found.push_back(account);
  }
  co_return found;
}

QCoro::Task<std::vector<Account>> AccountRepo::GetExpenseCategoriesAsync(CancellationToken) {
  std::vector<Account> found;
  for (const Account& account : *journal_->Accounts()) {
    // Inactive accounts are left out here, while GetByTypeAsync returns them as well.
    if (account.Type() == AccountType::Expense() && account.IsActive) found.push_back(account);
  }
  co_return found;
}

// ---- accounts ----

QCoro::Task<Result<Account>> AccountRepo::AddAsync(Account account, CancellationToken cancel) {
  // The operation holds the turn by reference, so the turn has to stay a local of this coroutine
  // until the awaited operation is done. The other public writes below follow the same pattern.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Account>> operation =
      AddInTurnAsync(turn, std::move(account), std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// The body does not use the turn, but taking it as a parameter means no one can call this without
// having one.
QCoro::Task<Result<Account>> AccountRepo::AddInTurnAsync(const JournalRepo::WriteTurn& /*turn*/,
                                                         Account account,
                                                         CancellationToken cancel) {
  // The account is passed as a copy because it is returned to the caller once the declaration is
  // in place.
  Result<Unit> added = co_await AddAsyncInternal(account, true, cancel);
  if (!added.IsOk()) co_return std::move(added).Error();
  co_return account;
}

// Appends one declaration and reloads the journal. It does not look for an existing declaration of
// the same path; the Ensure methods do that before they call it.
QCoro::Task<Result<Unit>> AccountRepo::AddAsyncInternal(Account account, bool publish,
                                                        CancellationToken cancel) {
  const QString path_text = account.Path.ToString();
  // The name is checked before any file is touched, so a refused name leaves the journal as it
  // was.
  if (auto refused =
          UnwritableName(path_text, QStringLiteral("Account"), ErrorCode::AccountRepo::Add)) {
    co_return *refused;
  }
  Result<QString> file = co_await FindAccountsFileAsync(ErrorCode::AccountRepo::Add, cancel);
  if (!file.IsOk()) co_return std::move(file).Error();
  // The declaration goes on a line of its own and the file keeps ending in a line break.
  Result<QByteArray> existing = co_await files_->ReadAllBytesAsync(file.Value(), cancel);
  // A file ending in "account A" without a line break gets "\naccount B\n", so the two do not run
  // together; one that ends in a line break gets "account B\n". An empty file needs no leading
  // break, and a failed read is treated the same way, leaving the append to report any failure.
  const bool ends_open = existing.IsOk() && !existing.Value().isEmpty() &&
                         !existing.Value().endsWith('\n') && !existing.Value().endsWith('\r');
  const QString line = (ends_open ? QStringLiteral("\n") : QString()) +
                       serializer_->Serialize(account) + QStringLiteral("\n");
  Result<Unit> appended = co_await AppendInFileLineEndsAsync(*files_, file.Value(), line, cancel);
  if (!appended.IsOk()) co_return appended;
  // Without the reload, Accounts() would still show the old list, and a following Ensure call for
  // the same path would declare it again.
  Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded;
  // With publish false, neither CompleteOperation nor the event happens here, so the declaration
  // can be part of a larger operation that announces itself once.
  if (publish) {
    QString message = QStringLiteral("Add account: ") + path_text;
    co_await PublishAsync(std::move(message));
  }
  co_return Unit{};
}

QCoro::Task<Result<Unit>> AccountRepo::EnsureAccountDeclaredAsync(AccountPath path, bool publish,
                                                                  CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      EnsureAccountDeclaredInTurnAsync(turn, std::move(path), publish, std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<Unit>> AccountRepo::EnsureAccountsDeclaredAsync(
    const JournalRepo::WriteTurn& turn, std::vector<AccountPath> paths, CancellationToken cancel) {
  // Each declaration reloads the journal before the next path is looked up, so a path listed twice
  // is written once: the second round finds it among the loaded accounts. The loop stops at the
  // first failure and does not itself take back earlier declarations. Nothing is published, which
  // is left to the holder of the turn.
  for (AccountPath& path : paths) {
    QCoro::Task<Result<Unit>> declare =
        EnsureAccountDeclaredInTurnAsync(turn, std::move(path), /*publish=*/false, cancel);
    const Result<Unit> declared = co_await std::move(declare);
    if (!declared.IsOk()) co_return declared;
  }
  co_return Unit{};
}

QCoro::Task<Result<Unit>> AccountRepo::EnsureAccountDeclaredInTurnAsync(
    const JournalRepo::WriteTurn& /*turn*/, AccountPath path, bool publish,
    CancellationToken cancel) {
  // An account that is already loaded means success with no write, no reload and no event, even
  // when publish is true.
  for (const Account& account : *journal_->Accounts()) {
    if (account.Path == path) co_return Unit{};
  }
  Account account;
  account.Path = path;
  co_return co_await AddAsyncInternal(std::move(account), publish, cancel);
}

QCoro::Task<Result<Account>> AccountRepo::RenameAccountAsync(AccountPath old_path,
                                                             AccountPath new_path,
                                                             std::optional<QString> commit_message,
                                                             CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Account>> operation = RenameAccountInTurnAsync(
      turn, std::move(old_path), std::move(new_path), std::move(commit_message), std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// The records are renamed first and the declaration after them, and the single commit message goes
// out at the end of RewriteAccountsFileAsync. A failure on the way returns before that message, so
// a half-finished rename is not announced.
QCoro::Task<Result<Account>> AccountRepo::RenameAccountInTurnAsync(
    const JournalRepo::WriteTurn& turn, AccountPath old_path, AccountPath new_path,
    std::optional<QString> commit_message, CancellationToken cancel) {
  if (auto refused = UnwritableName(new_path.ToString(), QStringLiteral("Account"),
                                    ErrorCode::AccountRepo::RenameAccount)) {
    co_return *refused;
  }
  // Only success matters here; the number of renamed records is not used, and zero is no failure,
  // so an account without records can still be renamed.
  Result<int> renamed =
      co_await records_->Rewriter(turn).RenameAccountInRecordsAsync(old_path, new_path, cancel);
  if (!renamed.IsOk()) co_return std::move(renamed).Error();

  QString message = commit_message ? *commit_message
                                   : QStringLiteral("Rename account: ") + old_path.ToString() +
                                         kArrow + new_path.ToString();
  // The transform runs later, inside RewriteAccountsFileAsync after its file reads, and so carries
  // its own copies of both paths.
  LineTransform transform = [old_path, new_path](const QStringList& lines) {
    return RenameDeclarationLines(lines, old_path, new_path);
  };
  Result<Unit> rewritten = co_await RewriteAccountsFileAsync(
      ErrorCode::AccountRepo::RenameAccount, std::move(transform), std::move(message), cancel);
  if (!rewritten.IsOk()) co_return std::move(rewritten).Error();

  // The returned account carries just the new path. It is not read back from the reloaded journal,
  // so its other fields have their default values.
  Account account;
  account.Path = new_path;
  co_return account;
}

QCoro::Task<Result<Unit>> AccountRepo::DeleteAccountAsync(AccountPath path,
                                                          CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      DeleteAccountInTurnAsync(turn, std::move(path), std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// Removes every record that has a posting to this path, whole, including its postings to other
// accounts, and then the declaration. Only the path itself counts: deleting Assets:Bank does not
// collect a record that posts only to Assets:Bank:Savings.
QCoro::Task<Result<Unit>> AccountRepo::DeleteAccountInTurnAsync(const JournalRepo::WriteTurn& turn,
                                                                AccountPath path,
                                                                CancellationToken cancel) {
  Result<RecordRepo::SharedRecords> all = co_await records_->GetAllAsync(cancel);
  if (!all.IsOk()) co_return std::move(all).Error();
  std::vector<RecordId> ids;
  for (const Record& record : *all.Value()) {
    for (const Posting& posting : *record.Postings) {
      if (posting.Account == path) {
        ids.push_back(record.Id);
        // One matching posting is enough. Going on would list the id twice for a record with two
        // postings to the account, such as a split entry.
        break;
      }
    }
  }
  // An account no record uses goes straight to the removal of its declaration.
  if (!ids.empty()) {
    // Announced once, with the declaration's removal below: one commit for the whole delete.
    Result<int> deleted =
        co_await records_->DeleteManyUnannouncedAsync(turn, std::move(ids), cancel);
    if (!deleted.IsOk()) co_return std::move(deleted).Error();
  }
  QString message = QStringLiteral("Delete account: ") + path.ToString();
  LineTransform transform = [path](const QStringList& lines) {
    return RemoveDeclarationLines(lines, path);
  };
  co_return co_await RewriteAccountsFileAsync(ErrorCode::AccountRepo::DeleteAccount,
                                              std::move(transform), std::move(message), cancel);
}

// ---- categories ----

QCoro::Task<Result<Unit>> AccountRepo::EnsureBudgetCategoryExistsAsync(QString name, bool publish,
                                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      EnsureBudgetCategoryExistsInTurnAsync(turn, std::move(name), publish, std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<Unit>> AccountRepo::EnsureBudgetCategoryExistsInTurnAsync(
    const JournalRepo::WriteTurn& /*turn*/, QString name, bool publish, CancellationToken cancel) {
  // A blank name is not an error here, unlike in the delete and rename of a category: there is
  // simply nothing to declare.
  if (name.trimmed().isEmpty()) co_return Unit{};
  // Money ready to assign is held under Income, so a name that resolves to that path, in any
  // letter case, gets no Budget account and counts as done.
  if (CategoryPath::For(name, false, false)
          .ToString()
          .compare(QStringLiteral("Income:Ready to Assign"), Qt::CaseInsensitive) == 0) {
    co_return Unit{};
  }
  const AccountPath path(QStringLiteral("Budget:") + name);
  const QString text = path.ToString();
  // Letter case is ignored, unlike in EnsureAccountDeclaredInTurnAsync: with Budget:food loaded,
  // asking for "Food" adds nothing. Both sides are compared as AccountPath writes them, not as the
  // name was typed.
  for (const Account& account : *journal_->Accounts()) {
    if (account.Path.ToString().compare(text, Qt::CaseInsensitive) == 0) co_return Unit{};
  }
  Account account;
  account.Path = path;
  co_return co_await AddAsyncInternal(std::move(account), publish, cancel);
}

QCoro::Task<Result<Unit>> AccountRepo::DeleteCategoryAsync(QString name, bool publish,
                                                           CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      DeleteCategoryInTurnAsync(turn, std::move(name), publish, std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// Removes the category's declarations only; records that use the category are not changed by this
// method.
QCoro::Task<Result<Unit>> AccountRepo::DeleteCategoryInTurnAsync(
    const JournalRepo::WriteTurn& /*turn*/, QString name, bool publish, CancellationToken cancel) {
  if (name.trimmed().isEmpty()) {
    co_return Error{ErrorCode::AccountRepo::DeleteCategory,
                    QStringLiteral("Category name cannot be empty")};
  }
  Result<QString> file =
      co_await FindAccountsFileAsync(ErrorCode::AccountRepo::DeleteCategory, cancel);
  if (!file.IsOk()) co_return std::move(file).Error();
  Result<QByteArray> bytes = co_await files_->ReadAllBytesAsync(file.Value(), cancel);
  if (!bytes.IsOk()) co_return std::move(bytes).Error();
  const TextLines text = SplitTextLines(bytes.Value());

  // A category can be declared under both roots, so both lines are looked for and all matches go
  // in one pass.
  const QString expense = QStringLiteral("account Expenses:") + name;
  const QString budget = QStringLiteral("account Budget:") + name;
  QStringList kept;
  bool removed = false;
  for (const QString& line : text.Lines) {
    // Trimming also drops a trailing "\r", so lines match whatever line end they carry, while the
    // kept lines are added untrimmed. The whole line has to match: deleting "Food" drops "account
    // Budget:food" but keeps "account Budget:Food:Fruit".
    const QString trimmed = line.trimmed();
    if (trimmed.compare(expense, Qt::CaseInsensitive) == 0 ||
        trimmed.compare(budget, Qt::CaseInsensitive) == 0) {
      removed = true;
    } else {
      kept.append(line);
    }
  }
  // With no declaration found the file is not written, the journal is not reloaded and no event
  // goes out, yet the result is success.
  if (!removed) co_return Unit{};

  Result<Unit> written =
      co_await files_->WriteAllBytesAsync(file.Value(), JoinTextLines(text, kept), cancel);
  if (!written.IsOk()) co_return written;
  Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded;
  if (publish) {
    QString message = QStringLiteral("Remove category: ") + name;
    co_await PublishAsync(std::move(message));
  }
  co_return Unit{};
}

QCoro::Task<Result<Unit>> AccountRepo::RenameCategoryAsync(QString old_name, QString new_name,
                                                           CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation =
      RenameCategoryInTurnAsync(turn, std::move(old_name), std::move(new_name), std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// Changes the category in the records and then in its declarations under both roots. The order of
// the steps below matters, since both edits may touch the same file.
QCoro::Task<Result<Unit>> AccountRepo::RenameCategoryInTurnAsync(const JournalRepo::WriteTurn& turn,
                                                                 QString old_name, QString new_name,
                                                                 CancellationToken cancel) {
  if (old_name.trimmed().isEmpty() || new_name.trimmed().isEmpty()) {
    co_return Error{ErrorCode::AccountRepo::RenameCategory,
                    QStringLiteral("Category names cannot be empty")};
  }
  // Only the very same name is no change: a change of letter case is a rename like any other.
  if (old_name == new_name) co_return Unit{};
  if (auto refused = UnwritableName(new_name, QStringLiteral("Category"),
                                    ErrorCode::AccountRepo::RenameCategory)) {
    co_return *refused;
  }
  // The file is looked up before the records change, so a call with no journal loaded fails while
  // nothing has been edited yet.
  Result<QString> file =
      co_await FindAccountsFileAsync(ErrorCode::AccountRepo::RenameCategory, cancel);
  if (!file.IsOk()) co_return std::move(file).Error();
  Result<int> renamed =
      co_await records_->Rewriter(turn).RenameCategoryInRecordsAsync(old_name, new_name, cancel);
  if (!renamed.IsOk()) co_return std::move(renamed).Error();

  // The file must be read after the records are renamed: when there is no accounts.journal this is
  // the main journal, which that rename may just have rewritten. Text read earlier would put the
  // old records back when written.
  Result<QByteArray> bytes = co_await files_->ReadAllBytesAsync(file.Value(), cancel);
  if (!bytes.IsOk()) co_return std::move(bytes).Error();
  const TextLines text = SplitTextLines(bytes.Value());
  QStringList lines = text.Lines;
  const QString old_expense = QStringLiteral("account Expenses:") + old_name;
  const QString old_budget = QStringLiteral("account Budget:") + old_name;
  bool replaced = false;
  // Renaming "food" to "Groceries" turns "  account Expenses:Food\r" into "account
  // Expenses:Groceries\r": letter case is ignored in the match, the indent goes, and the line end
  // is put back. Lines that match neither root stay as they are.
  for (QString& line : lines) {
    auto [body, ending] = SplitTrailingCr(line);
    const QString trimmed = body.trimmed();
    if (trimmed.compare(old_expense, Qt::CaseInsensitive) == 0) {
      line = QStringLiteral("account Expenses:") + new_name + ending;
      replaced = true;
    } else if (trimmed.compare(old_budget, Qt::CaseInsensitive) == 0) {
      line = QStringLiteral("account Budget:") + new_name + ending;
      replaced = true;
    }
  }
  if (replaced) {
    Result<Unit> written =
        co_await files_->WriteAllBytesAsync(file.Value(), JoinTextLines(text, lines), cancel);
    if (!written.IsOk()) co_return written;
  }
  // Reload and event follow even when no declaration was replaced, because the records may have
  // changed on their own.
  Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded;
  QString message = QStringLiteral("Rename category: ") + old_name + kArrow + new_name;
  co_await PublishAsync(std::move(message));
  co_return Unit{};
}

QCoro::Task<Result<Unit>> AccountRepo::RenameCategoryGroupAsync(GroupName old_group,
                                                                GroupName new_group,
                                                                CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<Unit>> operation = RenameCategoryGroupInTurnAsync(
      turn, std::move(old_group), std::move(new_group), std::move(cancel));
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

// Works in the same order as the rename of a single category: look up the file, rename in the
// records, then read and edit the declarations, and last reload and publish. The steps are split
// into the helpers below, and each failure ends the operation before the commit message.
QCoro::Task<Result<Unit>> AccountRepo::RenameCategoryGroupInTurnAsync(
    const JournalRepo::WriteTurn& turn, GroupName old_group, GroupName new_group,
    CancellationToken cancel) {
  if (old_group == new_group) co_return Unit{};
  if (auto refused = UnwritableName(new_group.Value, QStringLiteral("Group"),
                                    ErrorCode::AccountRepo::RenameCategory)) {
    co_return *refused;
  }
  Result<QString> file =
      co_await FindAccountsFileAsync(ErrorCode::AccountRepo::RenameCategory, cancel);
  if (!file.IsOk()) co_return std::move(file).Error();
  Result<int> renamed = co_await RenameGroupInRecordsAsync(turn, old_group, new_group, cancel);
  if (!renamed.IsOk()) co_return std::move(renamed).Error();
  Result<Unit> rewritten =
      co_await RewriteAccountDeclarationsAsync(file.Value(), old_group, new_group, cancel);
  if (!rewritten.IsOk()) co_return rewritten;
  co_return co_await CommitCategoryGroupRenameAsync(old_group, new_group, cancel);
}

QCoro::Task<Result<int>> AccountRepo::RenameGroupInRecordsAsync(const JournalRepo::WriteTurn& turn,
                                                                GroupName old_group,
                                                                GroupName new_group,
                                                                CancellationToken cancel) {
  co_return co_await records_->Rewriter(turn).RenameCategoryGroupInRecordsAsync(old_group,
                                                                                new_group, cancel);
}

QCoro::Task<Result<Unit>> AccountRepo::RewriteAccountDeclarationsAsync(QString file,
                                                                       GroupName old_group,
                                                                       GroupName new_group,
                                                                       CancellationToken cancel) {
  Result<QByteArray> bytes = co_await files_->ReadAllBytesAsync(file, cancel);
  if (!bytes.IsOk()) co_return std::move(bytes).Error();
  const TextLines text = SplitTextLines(bytes.Value());
  QStringList lines = text.Lines;
  bool replaced = false;
  for (QString& line : lines) {
    auto [body, ending] = SplitTrailingCr(line);
    const QString trimmed = body.trimmed();
    for (const QString& root : {QStringLiteral("Expenses"), QStringLiteral("Budget")}) {
      // The closing colon limits the match to categories inside the group. Renaming Home to House
      // turns "account Expenses:Home:Rent" into "account Expenses:House:Rent", while "account
      // Expenses:Homeware:Pans" and a bare "account Expenses:Home" stay. Letter case counts here.
      const QString prefix = QStringLiteral("account ") + root + u':' + old_group.Value + u':';
      if (trimmed.startsWith(prefix)) {
        line = QStringLiteral("account ") + root + u':' + new_group.Value + u':' +
               trimmed.mid(prefix.size()) + ending;
        replaced = true;
        // A line has one root at most, so the other need not be tried once the line is rewritten.
        break;
      }
    }
  }
  // No matching declaration is a success without a write; the caller still reloads and publishes
  // for the sake of the records.
  if (!replaced) co_return Unit{};
  co_return co_await files_->WriteAllBytesAsync(file, JoinTextLines(text, lines), cancel);
}

QCoro::Task<Result<Unit>> AccountRepo::CommitCategoryGroupRenameAsync(GroupName old_group,
                                                                      GroupName new_group,
                                                                      CancellationToken cancel) {
  Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded;
  QString message =
      QStringLiteral("Rename category group: ") + old_group.Value + kArrow + new_group.Value;
  co_await PublishAsync(std::move(message));
  co_return Unit{};
}

// ---- the declarations file ----

QCoro::Task<Result<QString>> AccountRepo::FindAccountsFileAsync(ErrorCode code,
                                                                CancellationToken cancel) {
  const std::optional<QString> main = journal_->MainJournalPath();
  if (!main) co_return NoJournal(std::move(code));
  // For "/books/main.journal" the folder is "/books/" and the candidate "/books/accounts.journal".
  // A path without a slash gives -1 + 1 = 0, so the folder is empty and the candidate is a bare
  // file name.
  const QString folder = main->left(main->lastIndexOf(u'/') + 1);
  const QString candidate = folder + QStringLiteral("accounts.journal");
  Result<bool> exists = co_await files_->FileExistsAsync(candidate, cancel);
  // If the check itself fails, the main journal is used just as when the file does not exist.
  if (exists.IsOk() && exists.Value()) co_return candidate;
  co_return *main;
}

QCoro::Task<Result<Unit>> AccountRepo::RewriteAccountsFileAsync(ErrorCode code,
                                                                LineTransform transform,
                                                                QString commit_message,
                                                                CancellationToken cancel) {
  Result<QString> file = co_await FindAccountsFileAsync(std::move(code), cancel);
  if (!file.IsOk()) co_return std::move(file).Error();
  Result<QByteArray> bytes = co_await files_->ReadAllBytesAsync(file.Value(), cancel);
  if (!bytes.IsOk()) co_return std::move(bytes).Error();
  const TextLines text = SplitTextLines(bytes.Value());
  const QStringList& lines = text.Lines;
  const QStringList edited = transform(lines);
  // An unchanged file is not written again, but the reload and the event below still happen: the
  // callers have usually edited records before this, and this is where that work is announced.
  if (!SameLines(lines, edited)) {
    Result<Unit> written =
        co_await files_->WriteAllBytesAsync(file.Value(), JoinTextLines(text, edited), cancel);
    if (!written.IsOk()) co_return written;
  }
  Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded;
  co_await PublishAsync(std::move(commit_message));
  co_return Unit{};
}

// ---- line edits ----

std::pair<QString, QString> AccountRepo::SplitTrailingCr(const QString& line) {
  // The "\r" comes back on its own so that a line can be matched without it and rebuilt with it; a
  // line without one gets an empty ending.
  if (line.endsWith(u'\r')) return {line.chopped(1), QStringLiteral("\r")};
  return {line, QString()};
}

QStringList AccountRepo::RenameDeclarationLines(const QStringList& lines,
                                                const AccountPath& old_path,
                                                const AccountPath& new_path) {
  const QString declaration = QStringLiteral("account ") + old_path.ToString();
  const QString replacement = QStringLiteral("account ") + new_path.ToString();
  QStringList result;
  result.reserve(lines.size());
  for (const QString& line : lines) {
    auto [body, ending] = SplitTrailingCr(line);
    const QString trimmed = TrimStart(body);
    if (DeclaresExactly(trimmed, declaration)) {
      // Everything after the old path is carried over: "  account Assets:Old  ; note" becomes
      // "account Assets:New  ; note", without its indent. A line for Assets:Old:Sub is not
      // matched, since a colon follows the path there.
      result.append(replacement + trimmed.mid(declaration.size()) + ending);
    } else {
      result.append(line);
    }
  }
  return result;
}

QStringList AccountRepo::RemoveDeclarationLines(const QStringList& lines, const AccountPath& path) {
  const QString declaration = QStringLiteral("account ") + path.ToString();
  QStringList result;
  result.reserve(lines.size());
  for (const QString& line : lines) {
    // Kept lines are added whole, "\r" included. If nothing matches, the result equals the input
    // and RewriteAccountsFileAsync leaves the file alone.
    if (!DeclaresExactly(TrimStart(SplitTrailingCr(line).first), declaration)) result.append(line);
  }
  return result;
}

// ---- events ----

QCoro::Task<> AccountRepo::PublishAsync(QString commit_message) {
  // The operation is whole before anything commits it.
  journal_->CompleteOperation();
  // Callers reload the journal before they come here, so a listener that reads it on this event
  // finds the edit in place. The event is a local of this coroutine and lives until the awaited
  // publish is over.
  const JournalChangedEvent changed(std::move(commit_message));
  co_await bus_->PublishCore(changed);
}

}  // namespace quintavel
