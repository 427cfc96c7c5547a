/*
 * Renames one payee, account or memo value across the records of the loaded journal. A search
 * first lists the distinct values of a field, a second query returns the records that hold one
 * exact value, and the rename runs that same query again inside the journal's write turn. Changes
 * are made on copies of the records, which go to the bulk writer together with the originals and
 * one commit message. The field key picks the behaviour at each step, and an unknown key matches
 * no record.
 */
#include "Infrastructure/Persistence/BulkRenameService.h"

#include <QSet>
#include <algorithm>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordModification.h"

namespace quintavel {

namespace {

// The commit message's opening words for each field.
QString RenamePrefix(const QString& field_key) {
  // An unknown key gives an empty prefix, but ExecuteAsync finds no records for such a key and
  // returns 0 before it builds a message.
  if (field_key == BulkRenameService::kPayees) return QStringLiteral("Rename payee: ");
  if (field_key == BulkRenameService::kAccounts) return QStringLiteral("Rename account: ");
  if (field_key == BulkRenameService::kMemos) return QStringLiteral("Rename memo: ");
  return QString();
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

BulkRenameService::BulkRenameService(std::shared_ptr<JournalRepo> journal,
                                     std::shared_ptr<BulkWriteService> bulk_writer)
    : journal_(std::move(journal)), bulk_writer_(std::move(bulk_writer)) {}

QCoro::Task<QStringList> BulkRenameService::GetDistinctValuesAsync(QString field_key,
                                                                   QString search,
                                                                   CancellationToken) {
  QStringList values;
  // Every string contains the empty string, so without this check an empty search would list every
  // value of the field.
  if (search.isEmpty()) co_return values;
  const auto records = journal_->Records();
  QSet<QString> seen;
  for (const Record& record : *records) {
    // Records without a Source are left out here and in GetRecordsForValueAsync, so the values
    // offered come from records a rename can reach.
    if (!record.Source) continue;
    const std::optional<QString> value = ExtractField(record, field_key);
    if (!value || !value->contains(search, Qt::CaseInsensitive)) continue;
    // The search ignores case but the set does not: searching "caf" with payees "Cafe" and "cafe"
    // lists both, as two separate values to rename.
    if (!seen.contains(*value)) {
      seen.insert(*value);
      values.append(*value);
    }
  }
  // QString's operator< compares the UTF-16 code units: upper case before lower case.
  std::sort(values.begin(), values.end());
  co_return values;
}

QCoro::Task<std::vector<Record>> BulkRenameService::GetRecordsForValueAsync(QString field_key,
                                                                            QString value,
                                                                            CancellationToken) {
  std::vector<Record> matches;
  if (value.isEmpty()) co_return matches;
  const auto records = journal_->Records();
  for (const Record& record : *records) {
    // The match is exact and case-sensitive, unlike the search. A record without the field yields
    // nullopt, which never equals a string, so it is skipped.
    if (record.Source && ExtractField(record, field_key) == value) matches.push_back(record);
  }
  co_return matches;
}

// Returns 0 without calling the bulk writer when nothing would change, for example when the old
// value is empty or equals the new one. The turn is a local of the coroutine, so it stays in scope
// until the awaited write has finished.
QCoro::Task<Result<int>> BulkRenameService::ExecuteAsync(QString field_key, QString old_value,
                                                         QString new_value,
                                                         CancellationToken cancel) {
  // The records are read inside the write turn, so their offsets still hold when they are written.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  const std::vector<Record> records = co_await GetRecordsForValueAsync(field_key, old_value);
  std::vector<RecordModification> modifications;
  for (const Record& record : records) {
    // An empty result means this record needs no edit, which keeps unchanged records out of the
    // write.
    if (auto modified = ApplyWholeFieldReplace(record, field_key, new_value)) {
      modifications.push_back({record, std::move(*modified)});
    }
  }
  if (modifications.empty()) co_return 0;

  // Renaming payee Cafe to Bistro gives: Rename payee: "Cafe" → "Bistro".
  QString message =
      RenamePrefix(field_key) + Quoted(old_value) + QStringLiteral(" \u2192 ") + Quoted(new_value);
  co_return co_await bulk_writer_->WriteModifiedRecordsAsync(
      turn, std::move(modifications), std::move(message), nullptr, std::move(cancel));
}

std::optional<QString> BulkRenameService::ExtractField(const Record& record,
                                                       const QString& field_key) {
  if (field_key == kPayees) return record.Payee;
  if (field_key == kMemos) return record.Memo();
  // An account value is the record's primary account only; accounts on its other postings are
  // neither listed nor matched.
  if (field_key == kAccounts) {
    if (const auto primary = record.PrimaryAccount()) return primary->ToString();
  }
  return std::nullopt;
}

std::optional<Record> BulkRenameService::ApplyWholeFieldReplace(const Record& record,
                                                                const QString& field_key,
                                                                const QString& new_value) {
  if (field_key == kPayees) {
    if (record.Payee == new_value) return std::nullopt;
    return record.WithPayee(new_value);
  }
  if (field_key == kMemos) {
    if (record.Memo() == new_value) return std::nullopt;
    return record.WithMemo(new_value);
  }
  if (field_key == kAccounts) return ReplaceAccount(record, new_value);
  return std::nullopt;
}

// Moves the postings on the record's primary account to the new one, and only when that account is
// an asset or a liability; otherwise the record is left alone.
std::optional<Record> BulkRenameService::ReplaceAccount(const Record& record,
                                                        const QString& new_value) {
  const std::optional<AccountPath> primary = record.PrimaryAccount();
  if (!primary) return std::nullopt;
  const AccountType type = primary->InferType();
  if (type != AccountType::Asset() && type != AccountType::Liability()) return std::nullopt;

  const AccountPath replacement(new_value, false);
  std::vector<Posting> postings = record.Postings.ToVector();
  bool changed = false;
  for (Posting& posting : postings) {
    // With primary Assets:Checking, a posting to Expenses:Food keeps its account, and so does a
    // virtual posting to Assets:Checking. Skipping postings already on the replacement leaves
    // `changed` false when the rename would have no effect.
    if (posting.IsVirtual() || posting.Account != *primary || posting.Account == replacement) {
      continue;
    }
    posting.Account = replacement;
    changed = true;
  }
  if (!changed) return std::nullopt;
  return record.WithPostings(std::move(postings));
}

}  // namespace quintavel
