/*
 * Turns each rename or reassignment into a function from an old account to a new one and runs it
 * through RewritePostingsAsync. That method collects the affected records from the journal in
 * memory, sorts them by descending offset, reads the decimal marks at their places and hands the
 * old and new text of each block to the block writer. The lists of affected records, places,
 * marks, changes and results match by index, so the order set by the sort must hold until the
 * results are counted. The write turn is required before any of this starts.
 */
#include "Infrastructure/Persistence/PostingRewriter.h"

#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "Common/RecordText.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/ChangedOnDisk.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PlaceMarks.h"

namespace quintavel {

// The second argument makes a path virtual, which is all that tells VirtualExpense from Expense.
CategoryAccounts CategoryAccounts::ForName(const QString& name) {
  return CategoryAccounts{AccountPath(QStringLiteral("Expenses:") + name),
                          AccountPath(QStringLiteral("Budget:") + name, true),
                          AccountPath(QStringLiteral("Expenses:") + name, true)};
}

const CategoryAccounts& CategoryAccounts::Uncategorized() {
  // Built once, on the first call, so the reference handed out stays valid for later callers.
  static const CategoryAccounts uncategorized = ForName(QStringLiteral("Uncategorized"));
  return uncategorized;
}

Option<AccountPath> CategoryAccounts::RemapTo(const AccountPath& account,
                                              const CategoryAccounts& target) const {
  // Whole paths are compared: remapping Food to Fun moves Expenses:Food to Expenses:Fun but leaves
  // Expenses:Food:Snacks where it is.
  if (account == Expense) return Some(target.Expense);
  if (account == Budget) return Some(target.Budget);
  if (account == VirtualExpense) return Some(target.VirtualExpense);
  return Option<AccountPath>::None();
}

QString CategoryAccounts::ToString() const {
  return RecordText(u"CategoryAccounts", {{u"Expense", Expense.ToString()},
                                          {u"Budget", Budget.ToString()},
                                          {u"VirtualExpense", VirtualExpense.ToString()}});
}

// Members are built in the order the class declares them: files_ needs journal_, and writer_ needs
// files_. Reading the marks and writing the blocks therefore both go through the guarded file
// system. Moving these declarations in the class would use a member before it is built.
PostingRewriter::PostingRewriter(std::shared_ptr<JournalRepo> journal,
                                 std::shared_ptr<IFileSystem> files,
                                 std::shared_ptr<const JournalSerializer> serializer)
    : journal_(std::move(journal)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      writer_(files_) {}

QCoro::Task<Result<int>> PostingRewriter::RenameAccountInRecordsAsync(AccountPath old_path,
                                                                      AccountPath new_path,
                                                                      CancellationToken cancel) {
  // A name the journal cannot hold is refused before any record is looked at.
  if (std::optional<QString> problem =
          JournalSerializer::UnwritableAccountName(new_path.ToString())) {
    co_return Error{ErrorCode::RecordRepo::RenameAccount, *problem};
  }
  Remap remap = [old_path, new_path](const AccountPath& account) {
    return account == old_path ? Some(new_path) : Option<AccountPath>::None();
  };
  co_return co_await RewritePostingsAsync(std::move(remap), ErrorCode::RecordRepo::RenameAccount,
                                          false, std::move(cancel));
}

QCoro::Task<Result<int>> PostingRewriter::RenameCategoryInRecordsAsync(QString old_name,
                                                                       QString new_name,
                                                                       CancellationToken cancel) {
  // A blank name counts as zero records rewritten, not as an error. The trimming serves this test
  // alone; the accounts below are built from the names as given.
  if (old_name.trimmed().isEmpty() || new_name.trimmed().isEmpty()) co_return 0;
  if (std::optional<QString> problem =
          JournalSerializer::UnwritableAccountName(QStringLiteral("Expenses:") + new_name)) {
    co_return Error{ErrorCode::RecordRepo::RenameCategory, *problem};
  }
  Remap remap = [from = CategoryAccounts::ForName(old_name),
                 to = CategoryAccounts::ForName(new_name)](const AccountPath& account) {
    return from.RemapTo(account, to);
  };
  co_return co_await RewritePostingsAsync(std::move(remap), ErrorCode::RecordRepo::RenameCategory,
                                          false, std::move(cancel));
}

QCoro::Task<Result<int>> PostingRewriter::RenameCategoryGroupInRecordsAsync(
    GroupName old_group, GroupName new_group, CancellationToken cancel) {
  if (std::optional<QString> problem =
          JournalSerializer::UnwritableAccountName(QStringLiteral("Expenses:") + new_group.Value)) {
    co_return Error{ErrorCode::RecordRepo::RenameCategory, *problem};
  }
  // Unlike the rename of a category, this also moves the paths that lie deeper under the group.
  Remap remap = [old_group, new_group](const AccountPath& account) {
    return RemapGroup(account, old_group, new_group);
  };
  co_return co_await RewritePostingsAsync(std::move(remap), ErrorCode::RecordRepo::RenameCategory,
                                          false, std::move(cancel));
}

QCoro::Task<Result<int>> PostingRewriter::ReassignCategoryToUnassignedAsync(
    QString name, CancellationToken cancel) {
  if (name.trimmed().isEmpty()) co_return 0;
  co_return co_await RewriteCategoryAsync(
      CategoryAccounts::ForName(name), CategoryAccounts::Uncategorized(),
      ErrorCode::RecordRepo::ReassignCategory, std::move(cancel));
}

QCoro::Task<Result<int>> PostingRewriter::RewriteCategoryAsync(CategoryAccounts from,
                                                               CategoryAccounts to, ErrorCode code,
                                                               CancellationToken cancel) {
  Remap remap = [from, to](const AccountPath& account) { return from.RemapTo(account, to); };
  co_return co_await RewritePostingsAsync(std::move(remap), std::move(code), true,
                                          std::move(cancel));
}

QCoro::Task<Result<int>> PostingRewriter::RewritePostingsAsync(Remap remap, ErrorCode code,
                                                               bool reload,
                                                               CancellationToken cancel) {
  journal_->RequireWriteTurn("RewritePostings");
  // The records to rewrite, each with its new postings.
  std::vector<std::pair<const Record*, std::vector<Posting>>> affected;
  // `affected` keeps pointers into this list, so `records` has to stay in scope across the awaits
  // below.
  const auto records = journal_->Records();
  for (const Record& record : *records) {
    // A record without a source has no block in a file that could be replaced.
    if (!record.Source || !record.Postings) continue;
    // The changes go into a copy, so the journal's own records stay as they were read. The remap
    // sees each posting once, with its old account, so a new account is not mapped again.
    std::vector<Posting> postings = record.Postings.ToVector();
    bool changed = false;
    for (Posting& posting : postings) {
      Option<AccountPath> target = remap(posting.Account);
      if (!target.HasValue()) continue;
      posting.Account = std::move(target).Value();
      changed = true;
    }
    // A record goes in once with its full list of postings, the untouched ones included, however
    // many of them changed.
    if (changed) affected.emplace_back(&record, std::move(postings));
  }
  // With nothing to rewrite no file is touched, and the reload is skipped even when `reload` is
  // set.
  if (affected.empty()) co_return 0;

  // From the end of each file towards its start, so the offsets not yet rewritten stay valid.
  std::stable_sort(affected.begin(), affected.end(), [](const auto& a, const auto& b) {
    // Offsets of different files are compared too, which may mix the files, as in A at 900, B at
    // 500, A at 100. Only the order within one file matters.
    return a.first->Source->StartOffset > b.first->Source->StartOffset;
  });
  std::vector<PlaceMarks::Place> places;
  places.reserve(affected.size());
  for (const auto& [record, postings] : affected) {
    places.push_back({record->Source->File, record->Source->StartOffset});
  }
  Result<std::vector<JournalParser::DecimalMarks>> marks =
      co_await PlaceMarks::ReadAsync(journal_->Snapshot(), files_, std::move(places), cancel);
  if (!marks.IsOk()) co_return marks.Error();
  std::vector<JournalBlockWriter::Change> changes;
  changes.reserve(affected.size());
  for (std::size_t i = 0; i < affected.size(); ++i) {
    auto& [record, postings] = affected[i];
    // The old and the new text are serialized with the same marks, so a difference between them
    // comes from the accounts and not from the way numbers are written.
    const JournalParser::DecimalMarks& at = marks.Value()[i];
    // The record's own source location keeps the block's amount column and trailing blank line;
    // the lines whose postings keep their accounts keep their bytes.
    changes.push_back(JournalBlockWriter::ReplaceRecord(
        *record->Source, serializer_->Serialize(record->WithPostings(std::move(postings)), at),
        serializer_->Serialize(*record, at)));
  }
  const std::vector<Result<Unit>> results =
      co_await writer_.RewriteAsync(std::move(changes), cancel);

  // Looked for before the results are counted: a file that changed on disk decides the answer,
  // whatever became of the other records.
  if (const Error* changed = FirstChangedOnDisk(results)) {
    co_return co_await AnswerChangedOnDiskAsync(journal_, *changed, cancel);
  }
  int count = 0;
  QStringList errors;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i].IsOk()) {
      ++count;
    } else {
      // The postings of this entry were moved away when the changes were built; only its record
      // may still be used here.
      errors.append(QStringLiteral("Failed to update record ") + affected[i].first->Id.ToString() +
                    QStringLiteral(": ") + results[i].Error().Message);
    }
  }

  // One failure among five records gives an error with that one message, not a count of 4.
  if (!errors.isEmpty()) {
    // All or nothing: every file of the operation is put back, the caller's earlier writes in
    // the same turn included.
    Error failure{std::move(code), errors.join(QStringLiteral("; "))};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (reload) {
    // A reload that fails replaces the count with its error.
    const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
    if (!reloaded.IsOk()) co_return reloaded.Error();
  }
  co_return count;
}

// With the group Food renamed to Meals, Expenses:Food:Snacks becomes Expenses:Meals:Snacks and
// Budget:Food becomes Budget:Meals. Assets:Food, Expenses alone and Expenses:food give none, since
// the segments are compared exactly, case included.
Option<AccountPath> PostingRewriter::RemapGroup(const AccountPath& account,
                                                const GroupName& old_group,
                                                const GroupName& new_group) {
  const QStringList& segments = account.Segments();
  // This test comes first because the ones below read segments 0 and 1.
  if (segments.size() < 2) return Option<AccountPath>::None();
  if (segments[0] != QStringLiteral("Expenses") && segments[0] != QStringLiteral("Budget")) {
    return Option<AccountPath>::None();
  }
  if (segments[1] != old_group.Value) return Option<AccountPath>::None();
  QStringList renamed = segments;
  renamed[1] = new_group.Value;
  // The virtual flag is carried over, so a virtual budget posting stays virtual under its new
  // group.
  return Some(AccountPath(std::move(renamed), account.IsVirtual()));
}

}  // namespace quintavel
