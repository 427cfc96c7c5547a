#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/ReviewRow.h"
#include "Domain/ValueObjects/ClearedStatus.h"

namespace quintavel {

class ICurrencyFormatter;

// One reviewed row as the user left it.
struct ReviewedRow {
  ReviewRow Review;
  // The bank's version wins (else the journal's stays as it is).
  bool Accepted = true;
  // The bank amount as the user left it, signed as the account sees it.
  Decimal Amount;
  // The category a new record is written to; none or blank keeps the one the bank row gives.
  std::optional<QString> Category;
  QDate Date;
  QString Payee;
  QString Memo;
  ClearedStatus Status = ClearedStatus::Uncleared;
};

// The reviewed rows of one journal account.
struct ReviewedAccount {
  QString AccountPath;
  std::vector<ReviewedRow> Rows;
};

// What applying a review writes, in the order its rows asked for it, or why it cannot be written.
struct ImportReviewChanges {
  // Each as (the record as stored, the record to write).
  std::vector<std::pair<Record, Record>> Updates;
  std::vector<Record> Deletions;
  std::vector<Record> Additions;
  std::optional<QString> Failure;
};

// The journal structure of an import review: the records an accepted bank row adds, the merge
// of a bank row into the other side of a transfer, the tags of matched rows, the rewrite of a
// conflicting record to the bank amount, and the record the rules are matched against. A record
// reviewed under two accounts is changed from what the first change left.
class ImportReviewChangeBuilder final {
 public:
  ImportReviewChangeBuilder() = delete;

  struct Options {
    // The journal's currency: the commodity of a bank row with no currency of its own on an
    // account that has none either.
    QString Symbol = QStringLiteral("$");
    // The commodity an account's amounts are written in, when it has one; a row without its own
    // currency takes it before `Symbol`.
    std::function<std::optional<QString>(const QString& account)> AccountCommodity;
    // Null: a new record gets the account against "Expenses:Uncategorized" or "Income:Ready to
    // Assign", and no transfer is merged.
    const ICurrencyFormatter* Formatter = nullptr;
    // A new bank row is merged into the one journal record of another account that holds the
    // other side of its money (needs a formatter).
    bool MatchTransfers = false;
    // The journal's records dated within three days of a day; may be empty without transfers.
    std::function<std::vector<Record>(const QDate&)> Nearby;
    // A posting of the journal that shows how it writes amounts of a commodity (StyleExample);
    // a new record's amounts are written that way. None: the serializer's form.
    std::function<std::optional<Posting>(const QString& commodity)> StyleOf;
  };

  static ImportReviewChanges Build(const std::vector<ReviewedAccount>& accounts,
                                   const Options& options);

  // The record with its posting on `account` set to the bank amount and the first other posting
  // with an amount absorbing the difference, each posting in its own commodity (`fallback` for
  // a record with none); or why that cannot be done without unbalancing the record.
  static std::variant<Record, QString> RewriteConflict(const Record& record, const QString& account,
                                                       const Decimal& bank_amount,
                                                       const QString& fallback);

  // The commodity each account's written amounts are mostly in (the later one on a tie), by
  // the account's case-folded name.
  static QHash<QString, QString> AccountCommodities(const RecordList& records,
                                                    const QStringList& accounts);
  // The latest posting of `records` whose amount text shows how the journal writes
  // `commodity` (ShowsAmountStyle), or none.
  static std::optional<Posting> StyleExample(const RecordList& records, const QString& commodity);

  // The category account a typed name stands for: a name without a root is an expense one.
  static QString EnsureCategoryPrefix(const std::optional<QString>& text);

  // The record the import rules are matched against for a row: the journal's own with the row's
  // payee and memo, or for a bank row its account against its category; none without either.
  static std::optional<Record> RuleRecord(const ReviewRow& review, const QDate& date,
                                          const QString& payee, const QString& memo,
                                          const Decimal& bank_amount);
};

}  // namespace quintavel
