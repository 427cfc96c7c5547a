#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// How a register row reads a record: whether it shows as a split, which posting is its category,
// the amount it shows and the payee a transfer shows. The row's own posting is the one
// RecordRowEditor::PickPrimaryPosting chooses; `primary` is null when there is none.
class RecordRowRules final {
 public:
  RecordRowRules() = delete;

  // More than one real posting besides the user's accounts (a single holding among them counts
  // as the account side when the record has no asset or liability).
  static bool IsSplitRecord(const Record& record);
  // A split over categories (an income or expense posting among the real ones) rather than an
  // exchange between accounts.
  static bool IsAllocation(std::span<const Posting> postings);
  // The posting a plain row shows as its category: the first real income, expense or equity
  // posting; -1 for none, and always for a row of a tracking account.
  static int PickCategoryPosting(std::span<const Posting> postings, const Posting* primary);
  // The row's own posting's amount; without one, the real postings in `currency` summed for an
  // exchange (`balance`), else the other real postings negated at their inline price into
  // `currency`, both rounded to cents.
  static Decimal HeadlineAmount(const Record& record, const Posting* primary, bool balance,
                                const QString& currency);
  // The rate a split line in `line_currency` counts at in the row's `currency`: one for the same
  // currency, else the record's inline price, else the posting's cost in `currency` (a unit
  // cost, or a total cost over the posting's quantity), else one.
  static Decimal LineRate(const Record& record, const Posting& posting,
                          const QString& line_currency, const QString& currency);
  // For a transfer seen from `account_name`: "Transfer" (or "Payment" when either side is a
  // credit card), " To: " when money leaves the row's posting, else " From: ", and the first other
  // asset or liability's name. Any other record keeps its own payee. `is_credit_card` may be empty.
  static QString Payee(const Record& record, const Posting* primary, const QString& account_name,
                       const std::function<bool(const QString&)>& is_credit_card);

  // The first posting's account (by display name) other than `account_name`: the other side of a
  // transfer seen from that account; none when every posting is on it.
  static std::optional<QString> CounterpartAccount(const Record& record,
                                                   const QString& account_name);
  // The display names of the record's asset and liability accounts, each once, in posting order.
  static QStringList TransferAccounts(const Record& record);
  // The display names of the record's real income and expense accounts, each once, in order.
  static QStringList CategoryNames(const Record& record);
  // Whether a posting carries an import tag: the record came from, or was matched to, a bank row.
  static bool IsLinked(const Record& record);

  // One line of the split editor as the record gives it.
  struct SplitLine {
    // The posting's position in the record.
    int Posting = -1;
    QString AccountName;
    QString Memo;
    // The rest only for a posting with an amount.
    bool HasAmount = false;
    // The posting's commodity, else the row's currency.
    QString Currency;
    // LineRate of the line's currency to the row's.
    Decimal Rate;
    // As the line shows it: a category's amount with its sign turned, money spent is positive.
    Decimal Amount;
  };
  // The split editor's lines of `record` shown in `currency`: every real posting for a transfer
  // or exchange (`balance`), else the category postings only.
  static std::vector<SplitLine> SplitLines(const Record& record, bool balance,
                                           const QString& currency);
};

}  // namespace quintavel
