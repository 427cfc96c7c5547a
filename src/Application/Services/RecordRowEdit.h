#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

// Thrown when a row's edit cannot be written without losing part of the record (a posting, price
// or cost the row cannot show); the message tells the user why.
class RecordEditRefusedException : public InvalidStateError {
 public:
  using InvalidStateError::InvalidStateError;
};

// The flat fields of a register row.
struct RecordRowFields {
  QDate Date;
  QString Payee;
  QString Memo;
  ClearedStatus Status = ClearedStatus::Uncleared;
  QString AccountName;
  QString CategoryName;
  Decimal Amount;
  QString Currency;
};

// One line of a row's split editor.
struct RecordRowLine {
  QString AccountName;
  Decimal Amount;
  QString Currency;
  QString Memo;
  // The posting of the backing record the line was loaded from.
  std::optional<int> Source;
  // The line written as a posting.
  Posting Built;
};

// Everything a register row's edit says about its record.
struct RecordRowEdit {
  // The record the row was loaded from; none for a row the user adds.
  std::optional<Record> Backing;
  RecordId Id;
  RecordRowFields Row;
  // What the row showed right after it was loaded.
  RecordRowFields Loaded;
  bool LoadedIsSplit = false;
  // Positions in the backing postings: the row's own posting and its category posting.
  int LoadedPrimary = -1;
  int LoadedCategory = -1;
  bool IsSplit = false;
  bool IsEditingSplit = false;
  // The lines are an exchange between accounts rather than an allocation over categories.
  bool Balance = false;
  std::vector<RecordRowLine> Lines;
  // Every backing posting loaded as a line.
  QSet<int> LoadedLineSources;
  // The account the row's payee names ("Transfer To: Savings", or an account's own name).
  std::optional<QString> NamedTransferAccount;
  // The backing record's payee is one the program writes for a transfer.
  bool BackingHasTransferPayee = false;
  // The journal's account for a display name; may be empty.
  std::function<std::optional<AccountPath>(const QString&)> FindAccountPath;
  // A posting the journal wrote in `commodity`, to copy its amount style; may be empty.
  std::function<std::optional<Posting>(const QString&)> AmountStyleExample;
};

// One line of a split editor as the user left it, before it is a posting.
struct SplitLineDraft {
  QString AccountName;
  QString Memo;
  // Seen from the register's account: an income or expense posting's amount negated.
  Decimal Amount;
  QString Currency;
  // The posting the line was loaded from; none for a line the user added.
  std::optional<Posting> Source;
};

// The payee a Balance row's postings give: a transfer payee, or none to keep the row's own.
std::optional<QString> ResolveRowTransferPayee(std::span<const Posting> postings,
                                               const QString& account_name);

// Turns a row's edit into a record. A row loaded from a record starts from that record and
// changes only what the user changed: every posting, price, cost, comment, tag and amount text
// the edit does not touch stays as it was, and an edit that could only be written by dropping
// something the row does not show is refused with RecordEditRefusedException.
class RecordRowEditor {
 public:
  explicit RecordRowEditor(const RecordRowEdit& edit) : edit_(edit) {}

  Record ToRecord() const;

  // The posting a row seen from `account_name` shows: that account's, else the first asset or
  // liability, else the first real posting with an amount; -1 for none.
  static int PickPrimaryPosting(std::span<const Posting> postings,
                                const std::optional<QString>& account_name);
  // The user's account for `display_name`: the backing record's, the journal's, else a new one.
  static AccountPath ResolveAssetAccountPath(
      const std::optional<Record>& backing,
      const std::function<std::optional<AccountPath>(const QString&)>& find,
      const QString& display_name);
  // The category root new split lines go under.
  static QString SplitRoot(const std::optional<Record>& backing);
  // A split line as a posting. A line loaded from a posting keeps that posting's account while
  // its name is unchanged, and its inferred flag, price, cost and import tag always; a new line
  // names an account in a Balance split (`resolve_account`) and a category otherwise, an income
  // one when `root_hint` is "Income". The currency the line shows is the one saved, in the loaded
  // posting's spelling when that is the same currency (or the line shows none).
  static Posting LinePosting(const SplitLineDraft& line, bool balance, const QString& root_hint,
                             const std::function<AccountPath(const QString&)>& resolve_account);
  // The category account a split line's name stands for under `root_hint`.
  static AccountPath CategoryAccount(const QString& name, const QString& root_hint);
  // An exchange between two commodities gets the rate it was entered at as a total price.
  static std::vector<Posting> FreezeExchangeRate(std::vector<Posting> postings);

 private:
  AccountPath ResolveAssetAccountPath(const QString& display_name) const;
  std::vector<Posting> PreservePostingMetadata(std::vector<Posting> postings) const;
  std::optional<QString> TransferAccountForRebuild() const;
  // The record the edit gives, before its header text is made safe to write.
  Record ShapedRecord() const;
  // The record in one of the four shapes, for a new row or a restructured one.
  Record BuildRecord() const;
  // The backing record with only the user's changes applied.
  Record PatchPlainRecord() const;
  Record PatchSplitRecord() const;
  // A plain record made a split, or a split made plain again.
  Record RestructureRecord() const;
  Record WithHeader(Record record, const QString& payee) const;
  QString HeaderPayee() const;
  // The postings with the row's own posting and its counter posting given the new amount, or a
  // refusal.
  std::vector<Posting> PatchAmount(std::vector<Posting> postings) const;

  const RecordRowEdit& edit_;
};

}  // namespace quintavel
