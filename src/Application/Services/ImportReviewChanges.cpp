#include "Application/Services/ImportReviewChanges.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <utility>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/AmountStyle.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/ReconcileOption.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Domain/ValueObjects/HeaderText.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

namespace {

bool OnAccount(const Posting& posting, const QString& account) {
  return posting.Account.ToString().compare(account, Qt::CaseInsensitive) == 0;
}

bool HasWrittenAmount(const Posting& posting) { return posting.Amount && !posting.IsInferred(); }

Posting WithAmount(Posting posting, Money amount) {
  const Posting before = posting;
  posting.SetInferred(false);
  // The text read from the file no longer says what the posting holds: the new amount is written
  // the way the journal wrote the old one.
  SetAmountInJournalStyle(posting, amount, {&before});
  return posting;
}

QString Describe(const Record& record) {
  return record.Payee + QStringLiteral(" on ") + record.Date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The record's changes in this run, so that a record reviewed under two accounts is changed from
// what the first change left.
class PendingChanges {
 public:
  struct Entry {
    Record Stored;
    Record Current;
    bool Changed = false;
    bool Deleted = false;
  };

  Entry& For(const Record& stored) {
    const QString key = KeyOf(stored);
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) return entries_[*found];
    index_.insert(key, entries_.size());
    entries_.push_back(Entry{stored, stored});
    return entries_.back();
  }
  const Entry* Find(const Record& stored) const {
    const auto found = index_.constFind(KeyOf(stored));
    return found == index_.constEnd() ? nullptr : &entries_[*found];
  }
  const std::deque<Entry>& Entries() const { return entries_; }

 private:
  static QString KeyOf(const Record& record) {
    if (!record.Source) return QStringLiteral("id:") + record.Id.ToString();
    return QString::number(record.Source->StartOffset) + u'@' + record.Source->File;
  }
  QHash<QString, std::size_t> index_;
  std::deque<Entry> entries_;
};

using Options = ImportReviewChangeBuilder::Options;

// A matched row: the journal's posting on the account takes the bank row's import tag, unless it
// has one.
void TagMatched(const ReviewRow& review, const QString& account_text, PendingChanges& pending) {
  if (!review.OurRecord || !review.BankRecord) return;
  PendingChanges::Entry& entry = pending.For(*review.OurRecord);
  if (entry.Deleted) return;
  std::vector<Posting> postings(entry.Current.Postings->begin(), entry.Current.Postings->end());
  const auto mine = std::find_if(postings.begin(), postings.end(),
                                 [&](const Posting& p) { return OnAccount(p, account_text); });
  if (mine == postings.end() || (mine->ImportTag() && !mine->ImportTag()->isEmpty())) return;
  mine->SetImportTag(ImportTagGenerator::Generate(*review.BankRecord));
  entry.Current = entry.Current.WithPostings(std::move(postings));
  entry.Changed = true;
}

// The commodity a row is written in: its own, else the account's, else the journal's; so one
// account never shows two balances for one money.
QString RowCommodity(const BankRecord& bank, const QString& account_text, const Options& options) {
  if (!bank.SourceCurrency.isEmpty()) return bank.SourceCurrency;
  if (options.AccountCommodity) {
    if (std::optional<QString> own = options.AccountCommodity(account_text)) return *own;
  }
  return options.Symbol;
}

// An accepted conflict: the journal's record takes the bank amount. Why it cannot, otherwise.
std::optional<QString> TakeBankAmount(const ReviewedRow& row, const QString& account_text,
                                      const Options& options, PendingChanges& pending) {
  const ReviewRow& review = row.Review;
  if (!row.Accepted || !review.OurRecord) return std::nullopt;
  PendingChanges::Entry& entry = pending.For(*review.OurRecord);
  if (entry.Deleted) return std::nullopt;
  std::variant<Record, QString> rewritten = ImportReviewChangeBuilder::RewriteConflict(
      entry.Current, account_text, row.Amount,
      review.BankRecord ? RowCommodity(*review.BankRecord, account_text, options) : options.Symbol);
  if (const QString* reason = std::get_if<QString>(&rewritten)) {
    return QStringLiteral("Failed to update record: ") + *reason;
  }
  entry.Current = std::get<Record>(std::move(rewritten));
  entry.Changed = true;
  return std::nullopt;
}

// An accepted status change: the journal's record takes the bank's pending or cleared status.
void TakeBankStatus(const ReviewedRow& row, PendingChanges& pending) {
  const ReviewRow& review = row.Review;
  if (!row.Accepted || !review.OurRecord) return;
  PendingChanges::Entry& entry = pending.For(*review.OurRecord);
  if (entry.Deleted) return;
  const bool is_pending = review.BankRecord && review.BankRecord->IsPending.value_or(false);
  entry.Current =
      entry.Current.WithStatus(is_pending ? ClearedStatus::Pending : ClearedStatus::Cleared);
  entry.Changed = true;
}

// What a new bank row is written with.
struct NewBankRow {
  const BankRecord& Bank;
  // The size of its amount, and its direction.
  Decimal Amount;
  bool IsOutflow = false;
  QString Tag;
  QString Commodity;
};

NewBankRow ReadNewBankRow(const ReviewedRow& row, const QString& account_text,
                          const Options& options) {
  const BankRecord& bank = *row.Review.BankRecord;
  const Decimal bank_amount = row.Amount;
  return NewBankRow{bank, bank_amount.Abs(), bank_amount.Sign() < 0,
                    ImportTagGenerator::Generate(bank), RowCommodity(bank, account_text, options)};
}

// The other side of a transfer across two commodities already in the journal (a euro account's
// row brought in before a dollar account's): the one record near the row's day whose posting on
// the account the row names is in another commodity and goes the other way, against a category
// (the side that account's own statement could not name). The category posting becomes this
// account's posting with the row's money; false when there is no such record, or more than one.
bool MergeAcrossCommodities(const NewBankRow& row, const QString& account_text,
                            const QString& other_account, const std::vector<Record>& near,
                            PendingChanges& pending) {
  if (other_account.isEmpty() ||
      OnAccount(Posting{.Account = AccountPath(other_account)}, account_text)) {
    return false;
  }
  const Decimal signed_amount = row.IsOutflow ? -row.Amount : row.Amount;
  const Record* found = nullptr;
  std::size_t category_at = 0;
  for (const Record& record : near) {
    if (record.Postings->size() != 2) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      const Posting& there = (*record.Postings)[i];
      const Posting& category = (*record.Postings)[1 - i];
      if (!OnAccount(there, other_account) || !HasWrittenAmount(there) ||
          there.Amount->Commodity.Symbol == row.Commodity ||
          there.Amount->Amount.Sign() != -signed_amount.Sign()) {
        continue;
      }
      const AccountType type = category.Account.InferType();
      if (category.IsVirtual() || (type != AccountType::Expense() && type != AccountType::Income()))
        continue;
      // The category balances the account's side: elided, or its opposite.
      if (HasWrittenAmount(category) &&
          category.Amount != Money(-there.Amount->Amount, there.Amount->Commodity)) {
        continue;
      }
      if (found != nullptr) return false;
      found = &record;
      category_at = 1 - i;
    }
  }
  if (found == nullptr) return false;
  std::vector<Posting> postings(found->Postings->begin(), found->Postings->end());
  Posting mine{.Account = AccountPath(account_text, false),
               .Amount = Money(signed_amount, row.Commodity)};
  mine.SetImportTag(row.Tag);
  postings[category_at] = std::move(mine);
  PendingChanges::Entry& entry = pending.For(*found);
  entry.Current = found->WithPostings(std::move(postings));
  entry.Changed = true;
  return true;
}

// Merges a new bank row into the journal record of another account that holds the other side of
// its money; false when there is none it may go into.
bool MergeIntoTransfer(const NewBankRow& row, const quintavel::AccountPath& account,
                       const QString& account_text, const QString& other_account,
                       const Options& options, PendingChanges& pending) {
  if (!options.MatchTransfers || !options.Formatter) return false;
  // The candidates as this run has left them so far: a record another row changed (its status,
  // its tag) still holds the other side of this money and takes the merge on top of that
  // change; a removed one is no candidate.
  std::vector<Record> near = options.Nearby(row.Bank.Date);
  std::erase_if(near, [&](const Record& record) {
    const PendingChanges::Entry* seen = pending.Find(record);
    return seen && seen->Deleted;
  });
  for (Record& record : near) {
    if (const PendingChanges::Entry* seen = pending.Find(record)) record = seen->Current;
  }
  const std::vector<ReconcileOption> merging{ReconcileOption::MatchTransfers{}};
  std::optional<ImportRecordBuilder::TransferMerge> merge = ImportRecordBuilder::TryMergeTransfer(
      row.Bank, account, row.Amount, row.IsOutflow, near, row.Tag, *options.Formatter, merging);
  if (!merge) return MergeAcrossCommodities(row, account_text, other_account, near, pending);
  // The other side must hold the row's own commodity.
  bool usable = true;
  for (const Posting& posting : *merge->Matched.Postings) {
    if (posting.Amount && !OnAccount(posting, account_text) &&
        posting.Account.InferType().IsTransferable() &&
        posting.Amount->Commodity.Symbol != row.Commodity) {
      usable = false;
    }
  }
  if (!usable) return false;
  std::vector<Posting> postings(merge->Merged.Postings->begin(), merge->Merged.Postings->end());
  for (Posting& posting : postings) {
    if (OnAccount(posting, account_text) && posting.Amount) {
      posting = WithAmount(posting, Money(posting.Amount->Amount, row.Commodity));
    }
  }
  PendingChanges::Entry& entry = pending.For(merge->Matched);
  entry.Current = merge->Merged.WithPostings(std::move(postings));
  entry.Changed = true;
  return true;
}

// A new bank row whose money a record added earlier in this run already moves: the other side of
// a transfer whose first side was new too (both accounts' rows come from one file). That
// record's posting on this account takes the row's tag, and no second record is written.
//
// Across two commodities (a dollar account's row and a euro account's row of one transfer) the
// amounts cannot be compared: the added record is this row's when its posting on this account
// goes the row's way, in another commodity, and its other side is on the account the row names
// as its own other side, the only such record. Its posting then takes the row's money, so each
// account holds what its bank says (hledger reads the two amounts as the exchange).
bool CoveredByAddition(const NewBankRow& row, const QString& account_text,
                       const QString& other_account, std::vector<Record>& additions) {
  const Decimal signed_amount = row.IsOutflow ? -row.Amount : row.Amount;
  const auto untagged_here = [&](const Posting& posting) {
    return !posting.IsVirtual() && OnAccount(posting, account_text) && posting.Amount &&
           !(posting.ImportTag() && !posting.ImportTag()->isEmpty());
  };
  for (Record& added : additions) {
    if (std::abs(added.Date.daysTo(row.Bank.Date)) > 3) continue;
    std::vector<Posting> postings(added.Postings->begin(), added.Postings->end());
    for (Posting& posting : postings) {
      if (!untagged_here(posting)) continue;
      if (posting.Amount->Amount != signed_amount ||
          posting.Amount->Commodity.Symbol != row.Commodity) {
        continue;
      }
      posting.SetImportTag(row.Tag);
      added = added.WithPostings(std::move(postings));
      return true;
    }
  }

  if (other_account.isEmpty() ||
      OnAccount(Posting{.Account = AccountPath(other_account)}, account_text)) {
    return false;
  }
  Record* found = nullptr;
  std::size_t found_at = 0;
  for (Record& added : additions) {
    if (std::abs(added.Date.daysTo(row.Bank.Date)) > 3) continue;
    if (added.Postings->size() != 2) continue;
    for (std::size_t i = 0; i < 2; ++i) {
      const Posting& here = (*added.Postings)[i];
      const Posting& there = (*added.Postings)[1 - i];
      if (!untagged_here(here) || here.Amount->Commodity.Symbol == row.Commodity ||
          here.Amount->Amount.Sign() != signed_amount.Sign() || !OnAccount(there, other_account) ||
          !there.Amount || there.Amount->Commodity.Symbol != here.Amount->Commodity.Symbol) {
        continue;
      }
      // Two candidates would be a guess: the row becomes a record of its own.
      if (found != nullptr) return false;
      found = &added;
      found_at = i;
    }
  }
  if (found == nullptr) return false;
  std::vector<Posting> postings(found->Postings->begin(), found->Postings->end());
  postings[found_at] = WithAmount(postings[found_at], Money(signed_amount, row.Commodity));
  postings[found_at].SetImportTag(row.Tag);
  *found = found->WithPostings(std::move(postings));
  return true;
}

// The postings of a new bank row as the importer builds them; without a formatter, the account
// against "Expenses:Uncategorized" or "Income:Ready to Assign".
std::vector<Posting> NewRowPostings(const NewBankRow& row, const quintavel::AccountPath& account,
                                    const Options& options) {
  if (options.Formatter) {
    return ImportRecordBuilder::BuildPostings(row.Bank, account, row.Amount, row.IsOutflow,
                                              *options.Formatter);
  }
  const Decimal& amount = row.Amount;
  const bool is_outflow = row.IsOutflow;
  return {
      Posting{.Account = account, .Amount = Money(is_outflow ? -amount : amount, row.Commodity)},
      Posting{
          .Account = quintavel::AccountPath(is_outflow ? QStringLiteral("Expenses:Uncategorized")
                                                       : QStringLiteral("Income:Ready to Assign"),
                                            false),
          .Amount = Money(is_outflow ? amount : -amount, row.Commodity)}};
}

// The new record of an accepted bank row: the row's date, payee, memo and status, its postings
// in its commodity, on the category the user chose, the account's posting tagged with the row.
Record NewRowRecord(const ReviewedRow& reviewed, const NewBankRow& row,
                    const quintavel::AccountPath& account, const QString& account_text,
                    const Options& options) {
  std::vector<Posting> postings = NewRowPostings(row, account, options);
  const std::optional<QString>& category = reviewed.Category;
  // A category the user or a rule chose keeps its own root ("Assets:Savings" sends the money
  // there); the bank's own text stays a category as it always was, since the other side of a
  // transfer comes in as that account's own row.
  const bool chosen = category && *category != row.Bank.Category;
  std::optional<quintavel::AccountPath> category_account;
  if (category && !category->isEmpty()) {
    category_account = chosen
                           ? CategoryPath::ForTarget(*category, false)
                           : quintavel::AccountPath(
                                 ImportReviewChangeBuilder::EnsureCategoryPrefix(category), false);
  }
  const std::optional<Posting> style =
      options.StyleOf ? options.StyleOf(row.Commodity) : std::nullopt;
  for (Posting& posting : postings) {
    if (posting.Amount) {
      posting.SetInferred(false);
      // Written the way the journal writes the commodity, not in the program's own form.
      SetAmountInJournalStyle(posting, Money(posting.Amount->Amount, row.Commodity),
                              {style ? &*style : nullptr});
    }
    const AccountType type = posting.Account.InferType();
    if (category_account && !posting.IsVirtual() &&
        (type == AccountType::Expense() || type == AccountType::Income())) {
      posting.Account = *category_account;
    }
    if (!row.Bank.SourceCurrency.isEmpty()) {
      posting.SetComment(QStringLiteral("original: ") + row.Bank.SourceCurrency);
    }
    if (OnAccount(posting, account_text)) posting.SetImportTag(row.Tag);
  }
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = reviewed.Date;
  record.Payee = HeaderPayeeText(reviewed.Payee);
  record.SetMemo(HeaderMemoText(reviewed.Memo));
  record.Status = reviewed.Status;
  return record.WithPostings(std::move(postings));
}

// What the review writes, from what the rows asked for.
ImportReviewChanges Collect(const PendingChanges& pending, std::vector<Record> additions) {
  ImportReviewChanges changes;
  for (const PendingChanges::Entry& entry : pending.Entries()) {
    if (entry.Deleted) {
      changes.Deletions.push_back(entry.Stored);
    } else if (entry.Changed) {
      changes.Updates.emplace_back(entry.Stored, entry.Current);
    }
  }
  changes.Additions = std::move(additions);
  return changes;
}

}  // namespace

std::variant<Record, QString> ImportReviewChangeBuilder::RewriteConflict(const Record& record,
                                                                         const QString& account,
                                                                         const Decimal& bank_amount,
                                                                         const QString& fallback) {
  std::vector<std::size_t> on_account;
  for (std::size_t i = 0; i < record.Postings->size(); ++i) {
    if (OnAccount((*record.Postings)[i], account)) on_account.push_back(i);
  }
  if (on_account.empty()) {
    return Describe(record) + QStringLiteral(" has no posting on ") + account;
  }
  if (on_account.size() > 1) {
    // One bank amount cannot be split between several postings without a guess.
    return Describe(record) + QStringLiteral(" has several postings on ") + account +
           QStringLiteral("; the bank amount cannot be divided between them");
  }
  std::vector<Posting> postings(record.Postings->begin(), record.Postings->end());
  Posting& mine = postings[on_account.front()];
  const Decimal journal_amount = mine.Amount ? mine.Amount->Amount : Decimal::Zero;
  const Decimal difference = bank_amount - journal_amount;
  Posting* other = nullptr;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (i != on_account.front() && HasWrittenAmount(postings[i])) {
      other = &postings[i];
      break;
    }
  }
  QString commodity = fallback;
  if (mine.Amount) {
    commodity = mine.Amount->Commodity.Symbol;
  } else if (other) {
    commodity = other->Amount->Commodity.Symbol;
  }
  if (other) {
    if (other->Amount->Commodity.Symbol != commodity) {
      return Describe(record) + QStringLiteral(" mixes ") + commodity + QStringLiteral(" and ") +
             other->Amount->Commodity.Symbol +
             QStringLiteral("; changing one side would unbalance it");
    }
    *other =
        WithAmount(*other, Money(other->Amount->Amount - difference, other->Amount->Commodity));
  }
  mine = WithAmount(mine, Money(bank_amount, commodity));
  return record.WithPostings(std::move(postings));
}

QHash<QString, QString> ImportReviewChangeBuilder::AccountCommodities(const RecordList& records,
                                                                      const QStringList& accounts) {
  QHash<QString, QHash<QString, int>> counts;
  for (const QString& account : accounts) counts.insert(account.toCaseFolded(), {});
  QHash<QString, QString> latest;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (!HasWrittenAmount(posting) || posting.Amount->Commodity.Symbol.isEmpty()) continue;
      const QString key = posting.Account.ToString().toCaseFolded();
      const auto found = counts.find(key);
      if (found == counts.end()) continue;
      ++(*found)[posting.Amount->Commodity.Symbol];
      latest.insert(key, posting.Amount->Commodity.Symbol);
    }
  }
  QHash<QString, QString> commodities;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
    if (it->isEmpty()) continue;
    QString best = latest.value(it.key());
    for (auto c = it->constBegin(); c != it->constEnd(); ++c) {
      if (c.value() > it->value(best)) best = c.key();
    }
    commodities.insert(it.key(), best);
  }
  return commodities;
}

std::optional<Posting> ImportReviewChangeBuilder::StyleExample(const RecordList& records,
                                                               const QString& commodity) {
  for (std::size_t i = records.size(); i-- > 0;) {
    for (const Posting& posting : *records[i].Postings) {
      if (ShowsAmountStyle(posting) && posting.Amount->Commodity.Symbol == commodity) {
        return posting;
      }
    }
  }
  return std::nullopt;
}

QString ImportReviewChangeBuilder::EnsureCategoryPrefix(const std::optional<QString>& text) {
  const QString value = text.value_or(QString());
  if (value.trimmed().isEmpty()) return QStringLiteral("Expenses:") + value;
  return CategoryPath::For(value, false, false).ToString();
}

std::optional<Record> ImportReviewChangeBuilder::RuleRecord(const ReviewRow& review,
                                                            const QDate& date, const QString& payee,
                                                            const QString& memo,
                                                            const Decimal& bank_amount) {
  if (review.OurRecord) {
    Record record = review.OurRecord->WithPayee(payee);
    record.SetMemo(memo);
    return record;
  }
  if (!review.BankRecord) return std::nullopt;
  const QString category = review.BankRecord->Category.isEmpty()
                               ? QStringLiteral("Expenses:Uncategorized")
                               : EnsureCategoryPrefix(review.BankRecord->Category);
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = payee;
  record.SetMemo(memo);
  std::vector<Posting> postings{
      Posting{.Account = AccountPath(review.AccountPath, false), .Amount = Money(bank_amount)},
      Posting{.Account = AccountPath(category, false), .Amount = Money(-bank_amount)}};
  return record.WithPostings(std::move(postings));
}

ImportReviewChanges ImportReviewChangeBuilder::Build(const std::vector<ReviewedAccount>& accounts,
                                                     const Options& options) {
  std::optional<QString> failure;
  PendingChanges pending;
  std::vector<Record> additions;
  for (std::size_t k = 0; k < accounts.size() && !failure; ++k) {
    const QString& account_text = accounts[k].AccountPath;
    const quintavel::AccountPath account(account_text, false);
    for (const ReviewedRow& row : accounts[k].Rows) {
      const ReviewRow& review = row.Review;
      switch (review.Classification) {
        case RecordMergeType::Matched:
          TagMatched(review, account_text, pending);
          break;
        case RecordMergeType::Conflict:
          failure = TakeBankAmount(row, account_text, options, pending);
          break;
        case RecordMergeType::OursOnly:
          if (row.Accepted && review.OurRecord) pending.For(*review.OurRecord).Deleted = true;
          break;
        case RecordMergeType::StatusChanged:
          TakeBankStatus(row, pending);
          break;
        case RecordMergeType::BankOnly: {
          if (!row.Accepted || !review.BankRecord) break;
          const NewBankRow bank_row = ReadNewBankRow(row, account_text, options);
          // The account the row's money comes from or goes to, when it names one.
          const QString other_side = row.Category && !row.Category->isEmpty()
                                         ? *row.Category
                                         : review.BankRecord->Category;
          if (CoveredByAddition(bank_row, account_text, other_side, additions)) break;
          if (MergeIntoTransfer(bank_row, account, account_text, other_side, options, pending)) {
            break;
          }
          additions.push_back(NewRowRecord(row, bank_row, account, account_text, options));
          break;
        }
      }
      if (failure) break;
    }
  }
  if (failure) {
    ImportReviewChanges changes;
    changes.Failure = std::move(failure);
    return changes;
  }
  return Collect(pending, std::move(additions));
}

}  // namespace quintavel
