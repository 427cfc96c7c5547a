#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Common/Decimal.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/ImportReview/ReconcileOption.h"
#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// Converts between bank rows and journal records: the postings of an accepted bank row, the
// merge of a bank row into the other side of a transfer already in the journal, the records of a
// new journal made from a first import, and a journal record seen as a bank row so that records
// from another journal can be reviewed like bank data. Amounts made here are in the formatter's
// currency symbol.
class ImportRecordBuilder final {
 public:
  ImportRecordBuilder() = delete;

  // A bank row merged into an existing record: write Merged in place of Matched.
  struct TransferMerge {
    Record Merged;
    Record Matched;

    bool operator==(const TransferMerge&) const = default;
  };

  // What a first import puts into a new journal.
  struct NewJournal {
    std::vector<Record> Records;
    QStringList Accounts;
    QStringList Categories;
  };

  struct AccountsAndCategories {
    QStringList Accounts;
    QStringList Categories;
  };

  // Transfer postings when the row's Category names an asset or liability account, standard
  // postings otherwise. `amount` is the absolute amount.
  static std::vector<Posting> BuildPostings(const BankRecord& row, const AccountPath& bank_account,
                                            const Decimal& amount, bool is_outflow,
                                            const ICurrencyFormatter& formatter);
  // The bank account against "Expenses:Uncategorized" (outflow) or "Income:Ready to Assign".
  static std::vector<Posting> BuildStandardPostings(const AccountPath& bank_account,
                                                    const Decimal& amount, bool is_outflow,
                                                    const ICurrencyFormatter& formatter);
  // The bank account against `other_account`, the money moving between the two.
  static std::vector<Posting> BuildTransferPostings(const AccountPath& bank_account,
                                                    const AccountPath& other_account,
                                                    const Decimal& amount, bool is_outflow,
                                                    const ICurrencyFormatter& formatter);

  // Finds the one record of another account, dated within 3 days of the row, whose holding
  // posting is the opposite side of the row's money, and rewrites it to move the money between
  // the two accounts. Nothing when the options are given without MatchTransfers, or when there
  // is no such record or more than one.
  static std::optional<TransferMerge> TryMergeTransfer(
      const BankRecord& row, const AccountPath& bank_account, const Decimal& amount,
      bool is_outflow, std::span<const Record> records, const QString& import_tag,
      const ICurrencyFormatter& formatter,
      const std::optional<std::vector<ReconcileOption>>& options = std::nullopt);

  // One record per bank row, each pair being a journal account's text and its rows, with the
  // account and category names the records use (each once whatever its letter case).
  static NewJournal ConvertBankRecordsForNewJournal(
      const std::vector<std::pair<QString, std::vector<BankRecord>>>& accounts,
      const ICurrencyFormatter& formatter);

  // The account and category names the records' postings use, each once, sorted.
  static AccountsAndCategories ExtractAccountsAndCategories(std::span<const Record> records);

  // The record as a bank row of the account `account_text`.
  static BankRecord ToBankRecord(const Record& record, const QString& account_text,
                                 const QString& bank_id);
};

}  // namespace quintavel
