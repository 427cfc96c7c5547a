/*
 * Stateless functions over a few file-local helpers, which hand postings, records or names back to
 * the caller and write nothing themselves. Amounts come in without a sign, next to a direction: an
 * outflow is negative on the bank account, and the second posting takes the opposite, so the two
 * sum to zero. A first import sends its rows through BuildPostings, which picks the transfer or
 * the standard form, then tags the result and collects its names. An import into an existing
 * journal can call TryMergeTransfer first, so that one transfer is not entered twice.
 */
#include "Application/Services/ImportRecordBuilder.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/Services/TransferPayeeResolver.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

namespace {

// Transfer candidates are looked for this many days either side of the bank row, whatever the
// review's own matching tolerance.
constexpr qint64 kTransferToleranceDays = 3;

// NewRowPostings in ImportReviewChanges.cpp spells this name and the next one itself when it has
// no formatter, so a rename has to reach both places.
const QString kUncategorized = QStringLiteral("Expenses:Uncategorized");
const QString kReadyToAssign = QStringLiteral("Income:Ready to Assign");
const QString kOpeningBalances = QStringLiteral("Equity:Opening Balances");

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

Posting MakePosting(const AccountPath& account, const Decimal& amount,
                    const ICurrencyFormatter& formatter) {
  Posting posting;
  posting.Account = account;
  posting.Amount = Money(amount, formatter.Config().Symbol);
  return posting;
}

Decimal SignedAmount(const Decimal& amount, bool is_outflow) {
  return is_outflow ? -amount : amount;
}

// A posting without an amount counts as zero, so in a transfer search it can only match a row of
// zero.
Decimal AmountOf(const Posting& posting) {
  return posting.Amount ? posting.Amount->Amount : Decimal::Zero;
}

// Names collected once each ignoring letter case, in the case they were first seen.
class NameSet {
 public:
  void Add(const QString& name) {
    // The case-folded name is only the key: "Expenses:Food" followed by "expenses:food" leaves the
    // one entry "Expenses:Food".
    if (seen_.contains(name.toCaseFolded())) return;
    seen_.insert(name.toCaseFolded());
    names_.append(name);
  }

  // Ascending by the user's locale's collation, as the screens list them.
  QStringList Sorted() const {
    const QCollator collator;  // the default locale's
    QStringList sorted = names_;
    // Stable, so names the collator treats as equal stay in the order they were first seen.
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const QString& a, const QString& b) {
      return collator.compare(a, b) < 0;
    });
    return sorted;
  }

 private:
  QSet<QString> seen_;
  QStringList names_;
};

bool IsOneOf(AccountType type, std::initializer_list<AccountType> kinds) {
  return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

// The one real posting of `record` on a transferable account, when there is exactly one.
const Posting* SoleHoldingPosting(const Record& record) {
  const Posting* found = nullptr;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual() || !posting.Account.InferType().IsTransferable()) continue;
    // Two holding postings mean the record already moves money between accounts, so neither may be
    // replaced. The pointer returned points into the record's own postings and lives no longer
    // than they do.
    if (found != nullptr) return nullptr;
    found = &posting;
  }
  return found;
}

bool WithinTransferTolerance(const QDate& a, const QDate& b) {
  // daysTo gives 0 when either date is invalid, so without this check an undated row would pass as
  // being from the same day.
  if (!a.isValid() || !b.isValid()) return false;
  return std::abs(a.daysTo(b)) <= kTransferToleranceDays;
}

}  // namespace

std::vector<Posting> ImportRecordBuilder::BuildPostings(const BankRecord& row,
                                                        const AccountPath& bank_account,
                                                        const Decimal& amount, bool is_outflow,
                                                        const ICurrencyFormatter& formatter) {
  // Only the type inferred from the category matters here. A category such as "Expenses:Food" is
  // not written into the postings, which get the standard placeholder; NewRowRecord later swaps
  // that placeholder for the category.
  if (!row.Category.isEmpty()) {
    const AccountPath category(row.Category);
    const AccountType type = category.InferType();
    if (type == AccountType::Asset() || type == AccountType::Liability()) {
      return BuildTransferPostings(bank_account, category, amount, is_outflow, formatter);
    }
  }
  return BuildStandardPostings(bank_account, amount, is_outflow, formatter);
}

std::vector<Posting> ImportRecordBuilder::BuildStandardPostings(
    const AccountPath& bank_account, const Decimal& amount, bool is_outflow,
    const ICurrencyFormatter& formatter) {
  if (is_outflow) {
    // An outflow of 25 gives -25 on the bank account and 25 on the expense.
    return {MakePosting(bank_account, -amount, formatter),
            MakePosting(AccountPath(kUncategorized), amount, formatter)};
  }
  return {MakePosting(bank_account, amount, formatter),
          MakePosting(AccountPath(kReadyToAssign), -amount, formatter)};
}

std::vector<Posting> ImportRecordBuilder::BuildTransferPostings(
    const AccountPath& bank_account, const AccountPath& other_account, const Decimal& amount,
    bool is_outflow, const ICurrencyFormatter& formatter) {
  // An inflow of 40 gives 40 on the bank account and -40 on the other one; an outflow turns both
  // signs round.
  const Decimal signed_amount = SignedAmount(amount, is_outflow);
  return {MakePosting(bank_account, signed_amount, formatter),
          MakePosting(other_account, -signed_amount, formatter)};
}

std::optional<ImportRecordBuilder::TransferMerge> ImportRecordBuilder::TryMergeTransfer(
    const BankRecord& row, const AccountPath& bank_account, const Decimal& amount, bool is_outflow,
    std::span<const Record> records, const QString& import_tag, const ICurrencyFormatter& formatter,
    const std::optional<std::vector<ReconcileOption>>& options) {
  // Absent options allow the merge, while an empty list forbids it, since none_of is true for an
  // empty range.
  if (options && std::none_of(options->begin(), options->end(), [](const ReconcileOption& o) {
        return o.Is<ReconcileOption::MatchTransfers>();
      })) {
    return std::nullopt;
  }
  const Decimal signed_amount = SignedAmount(amount, is_outflow);
  const QString bank_text = bank_account.ToString();

  const Record* candidate = nullptr;
  const Posting* candidate_posting = nullptr;
  int found = 0;
  for (const Record& record : records) {
    if (!WithinTransferTolerance(record.Date, row.Date)) continue;
    // Every posting but the holding one becomes the bank side; with more than one of them the
    // merged record would no longer balance, so such a record is no candidate.
    if (record.Postings->size() != 2) continue;
    const Posting* holding = SoleHoldingPosting(record);
    if (holding == nullptr) continue;
    if (SameText(holding->Account.ToString(), bank_text)) continue;
    // A posting that already carries this row's tag is not matched with the row again. One with a
    // different tag, or none, remains a candidate.
    if (holding->ImportTag() == import_tag) continue;
    // An outflow of 50 has the signed amount -50, so the other account must hold exactly 50. Only
    // the numbers are compared, not the commodities; MergeIntoTransfer checks those afterwards.
    if (AmountOf(*holding) != -signed_amount) continue;
    // A second match ends the search with nothing, because choosing between two equal candidates
    // would be a guess.
    if (++found > 1) return std::nullopt;
    candidate = &record;
    candidate_posting = holding;
  }
  if (candidate == nullptr) return std::nullopt;

  const Decimal holding_amount = AmountOf(*candidate_posting);
  const QString payee = TransferPayeeResolver::Resolve(candidate_posting->Account.InferType(),
                                                       bank_account.InferType(),
                                                       bank_account.DisplayName(), holding_amount);
  std::vector<Posting> postings;
  postings.reserve(candidate->Postings->size());
  for (const Posting& posting : *candidate->Postings) {
    // Compared by address, not by content, so exactly the posting found above is kept as it was,
    // with its own tag and comment.
    if (&posting == candidate_posting) {
      postings.push_back(posting);
      continue;
    }
    // Built afresh: the account, amount and comment of the replaced posting are not carried over.
    Posting bank_side = MakePosting(bank_account, signed_amount, formatter);
    bank_side.SetImportTag(import_tag);
    postings.push_back(std::move(bank_side));
  }
  Record merged = candidate->WithPayee(payee).WithPostings(std::move(postings));
  // The untouched copy goes along so that the caller can find which stored record to replace.
  return TransferMerge{std::move(merged), *candidate};
}

namespace {

// The balance an account held before the first of its rows, from the last row (in time) that
// carries the bank's balance after it; nothing when no row carries one. Rows of one day keep
// the order of the file, read oldest first or newest first as the file's dates run.
std::optional<std::pair<QDate, Decimal>> OpeningBalance(const std::vector<BankRecord>& rows) {
  if (rows.empty()) return std::nullopt;
  std::vector<const BankRecord*> ordered;
  ordered.reserve(rows.size());
  for (const BankRecord& row : rows) ordered.push_back(&row);
  // Restores the order of the file first, since both the direction test and the order within a day
  // depend on it.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const BankRecord* a, const BankRecord* b) { return a->Order < b->Order; });
  // Only the first and last dates are compared. When they are equal the file counts as oldest
  // first.
  const bool newest_first = ordered.front()->Date > ordered.back()->Date;
  if (newest_first) std::reverse(ordered.begin(), ordered.end());
  // Has to follow the reversal: being stable, it keeps the rows of one day in the order they
  // happened, so each running balance is set against the right sum.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const BankRecord* a, const BankRecord* b) { return a->Date < b->Date; });
  Decimal moved;
  std::optional<Decimal> opening;
  for (const BankRecord* row : ordered) {
    moved += row->Outflow ? -*row->Outflow : row->Inflow.value_or(Decimal::Zero);
    // Each balance overwrites the result of the one before. With an inflow of 100, then an outflow
    // of 30 that leaves a balance of 270, moved is 70 and the opening balance 200.
    if (row->RunningBalance) opening = *row->RunningBalance - moved;
  }
  if (!opening) return std::nullopt;
  // Dated on the earliest row's day, so the opening record is no later than any movement of the
  // account.
  return std::make_pair(ordered.front()->Date, *opening);
}

}  // namespace

ImportRecordBuilder::NewJournal ImportRecordBuilder::ConvertBankRecordsForNewJournal(
    const std::vector<std::pair<QString, std::vector<BankRecord>>>& accounts,
    const ICurrencyFormatter& formatter) {
  NameSet account_names;
  NameSet category_names;
  std::vector<Record> records;
  for (const auto& [account_text, rows] : accounts) {
    // Added before the rows are read, so an account without rows is still listed.
    account_names.Add(account_text);
    const AccountPath account(account_text, false);
    // A statement that says what the account held starts the new journal there, so the first
    // screen shows the bank's balance.
    if (const auto opening = OpeningBalance(rows); opening && !opening->second.IsZero()) {
      Record record;
      record.Id = RecordId::NewV7();
      record.Date = opening->first;
      record.Status = ClearedStatus::Cleared;
      record.Payee = QStringLiteral("Opening Balance");
      records.push_back(record.WithPostings(std::vector<Posting>{
          MakePosting(account, opening->second, formatter),
          MakePosting(AccountPath(kOpeningBalances), -opening->second, formatter)}));
    }
    for (const BankRecord& row : rows) {
      // The presence of Outflow sets the direction: it wins if Inflow is filled too, and a row
      // with neither becomes a record of zero.
      const bool is_outflow = row.Outflow.has_value();
      const Decimal amount = is_outflow ? *row.Outflow : row.Inflow.value_or(Decimal::Zero);
      std::vector<Posting> postings = BuildPostings(row, account, amount, is_outflow, formatter);
      const QString import_tag = ImportTagGenerator::Generate(row);
      for (Posting& posting : postings) {
        if (!row.SourceCurrency.isEmpty()) {
          const QString currency = QStringLiteral("currency: ") + row.SourceCurrency;
          posting.SetComment(posting.Comment() && !posting.Comment()->isEmpty()
                                 ? *posting.Comment() + QStringLiteral(", ") + currency
                                 : currency);
        }
        // The other side of a transfer stays untagged, as the tag stands for a row of this
        // account's statement.
        if (SameText(posting.Account.ToString(), account_text)) posting.SetImportTag(import_tag);
      }

      Record record;
      record.Id = RecordId::NewV7();
      record.Date = row.Date;
      // An unset flag means the bank said nothing about the status, which is kept apart from an
      // explicit false.
      record.Status = !row.IsPending.has_value() ? ClearedStatus::Uncleared
                      : *row.IsPending           ? ClearedStatus::Pending
                                                 : ClearedStatus::Cleared;
      record.Payee = row.Payee;
      record.SetMemo(row.Memo);
      // Names are read from the finished postings, so the other account of a transfer is listed
      // even without a statement of its own. This must come before the postings are moved into the
      // record below.
      for (const Posting& posting : postings) {
        const AccountType type = posting.Account.InferType();
        if (IsOneOf(type, {AccountType::Expense(), AccountType::Income(), AccountType::Budget()})) {
          category_names.Add(posting.Account.ToString());
        } else if (IsOneOf(type, {AccountType::Asset(), AccountType::Liability()})) {
          account_names.Add(posting.Account.ToString());
        }
      }
      records.push_back(record.WithPostings(std::move(postings)));
    }
  }
  // Added even when no opening record was made. Equity postings are not collected in the loop
  // above, so the name comes from here.
  account_names.Add(kOpeningBalances);
  return NewJournal{std::move(records), account_names.Sorted(), category_names.Sorted()};
}

ImportRecordBuilder::AccountsAndCategories ImportRecordBuilder::ExtractAccountsAndCategories(
    std::span<const Record> records) {
  NameSet account_names;
  NameSet category_names;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      // Unlike the first import, equity and tracking accounts count as accounts here. A type in
      // neither group is left out.
      const AccountType type = posting.Account.InferType();
      if (IsOneOf(type, {AccountType::Asset(), AccountType::Liability(), AccountType::Equity(),
                         AccountType::Tracking()})) {
        account_names.Add(posting.Account.ToString());
      } else if (IsOneOf(type,
                         {AccountType::Income(), AccountType::Expense(), AccountType::Budget()})) {
        category_names.Add(posting.Account.ToString());
      }
    }
  }
  // If the journal already uses this name in other letter case, the journal's spelling stays,
  // because it was added first.
  account_names.Add(kOpeningBalances);
  return AccountsAndCategories{account_names.Sorted(), category_names.Sorted()};
}

BankRecord ImportRecordBuilder::ToBankRecord(const Record& record, const QString& account_text,
                                             const QString& bank_id) {
  Decimal amount = Decimal::Zero;
  // The first posting on the account supplies the amount and later ones are ignored; with none,
  // the amount stays zero.
  for (const Posting& posting : *record.Postings) {
    if (SameText(posting.Account.ToString(), account_text)) {
      amount = AmountOf(posting);
      break;
    }
  }

  QString category;
  // A category account takes precedence. Failing that, a transfer gives the first posting on a
  // different account, and any other record leaves the category empty.
  if (const std::optional<AccountPath> category_account = record.CategoryAccount()) {
    category = category_account->ToString();
  } else if (record.IsTransfer()) {
    for (const Posting& posting : *record.Postings) {
      if (!SameText(posting.Account.ToString(), account_text)) {
        category = posting.Account.ToString();
        break;
      }
    }
  }

  BankRecord row;
  row.BankId = bank_id;
  row.Date = record.Date;
  row.Payee = record.Payee;
  row.Memo = record.Memo().value_or(QString());
  // A bank row holds sizes without a sign: -25 becomes an Outflow of 25. Zero is written as an
  // Inflow, so one of the two is filled in either case.
  if (amount.Sign() < 0) {
    row.Outflow = amount.Abs();
  } else {
    row.Inflow = amount;
  }
  // Filled for every record, so an uncleared one gives false just as a cleared one does.
  row.IsPending = record.Status == ClearedStatus::Pending;
  row.Category = category;
  row.Order = 0;
  return row;
}

}  // namespace quintavel
