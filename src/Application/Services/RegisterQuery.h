#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Services/FuzzySearchIndex.h"
#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

// The register's filter, as one value a worker thread can take.
struct RegisterFilter {
  // No date bounds when absent; both ends included.
  std::optional<QDate> Start;
  std::optional<QDate> End;
  QString SearchText;
  // The selected account display names, in list order; narrowing only when `AccountsNarrowed`.
  QStringList SelectedAccounts;
  bool AccountsNarrowed = false;
  // Only this record, when set (one transfer shown from both sides).
  std::optional<RecordId> TransferFocus;
  QSet<QString> SelectedCategories;
  bool CategoriesNarrowed = false;
};

// The accounts of one record list, numbered once per list, so a query looks each posting's
// account up by number instead of working out its name and type again.
struct RegisterAccountIndex {
  struct Account {
    QString DisplayName;
    AccountType Type;
    bool IsVirtual = false;
  };
  std::vector<Account> Accounts;
  // The account number of every posting, record after record; record i's postings start at
  // RecordStart[i].
  std::vector<std::uint32_t> PostingAccounts;
  std::vector<std::uint32_t> RecordStart;
  // Every record's position, oldest first (RegisterQuery::SortsBefore, equal records in list
  // order): a pass keeps the ones it wants in this order instead of sorting them again.
  std::vector<std::uint32_t> Chronological;
  // Per record: a budget allocation, which the register never shows.
  std::vector<std::uint8_t> Hidden;
  // Per record: its date as a Julian day (DayNumber), compared as the dates themselves are.
  std::vector<std::int32_t> Days;

  // A date's Julian day in 32 bits: every date within about five million years of ours keeps its
  // own number; earlier ones (and an invalid date) take the lowest, later ones the highest.
  static std::int32_t DayNumber(const QDate& date) noexcept {
    return static_cast<std::int32_t>(std::clamp<qint64>(date.toJulianDay(),
                                                        std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
  }

  static std::shared_ptr<const RegisterAccountIndex> Build(const RecordList& records);
  std::size_t RecordCount() const { return RecordStart.empty() ? 0 : RecordStart.size() - 1; }
};

// What one pass over a record list gives: the records to show, newest first (positions in the
// list), and, when exactly one account is selected, each record's running balance of that
// account over its whole history.
struct RegisterQueryResult {
  std::shared_ptr<const RecordList> Source;
  std::vector<std::uint32_t> Filtered;
  QHash<RecordId, Decimal> Balances;
  // The indexes of `Source` the pass used (built by it when none was given).
  std::shared_ptr<const FuzzySearchIndex> SearchIndex;
  std::shared_ptr<const RegisterAccountIndex> AccountIndex;
};

// The register's filtering, searching, sorting and running balances: a pure function of a record
// list and a filter, so it runs on a worker thread while the screen stays responsive. The
// searchable texts of a list are computed once (BuildSearchIndex) and reused by every query over
// that list.
class RegisterQuery final {
 public:
  RegisterQuery() = delete;

  // The payee of the records the register never shows.
  static const QString kBudgetAllocation;

  // The six searchable texts of a record: payee; memo; the display names of all its postings'
  // accounts; its transfer texts; the date "yyyy-MM-dd"; the first amount written "0.00".
  static std::vector<QString> SearchFields(const Record& record);
  // "Transfer To: Savings" and "Transfer From: Checking" (or "Payment ...") for a transfer,
  // else nothing.
  static QStringList GetTransferDisplayPayees(const Record& record);
  static QSet<QString> GetAssetLiabilityAccountNames(const Record& record);
  static QSet<QString> GetHoldingAccountNames(const Record& record);

  // The searchable texts of every record, normalised and indexed once per record list (the
  // account index gives the account names; one is built when none is given).
  static std::shared_ptr<const FuzzySearchIndex> BuildSearchIndex(
      const RecordList& records, std::shared_ptr<const RegisterAccountIndex> accounts = nullptr);

  // The indexes are used when they were built over `records`; otherwise the account index is
  // built, and the search index too when the filter searches.
  static RegisterQueryResult Run(std::shared_ptr<const RecordList> records,
                                 const RegisterFilter& filter,
                                 std::shared_ptr<const FuzzySearchIndex> index = nullptr,
                                 std::shared_ptr<const RegisterAccountIndex> accounts = nullptr);

  // Date, then record id (GUID order).
  static bool SortsBefore(const Record& a, const Record& b);

  // Orders the filtered records by a column the register shows ("Date", "Payee", "Memo",
  // "Account", "Category", "Amount", "Status"); equal values keep their newest-first order. An
  // unknown or empty column leaves the order as it is.
  // Amounts sort by the amount a row made for `row_account` shows (that account's posting, else
  // the record's first asset or liability posting), the way the rows read.
  static void SortByColumn(RegisterQueryResult& result, const QString& column, bool ascending,
                           const QString& row_account = {});
  static Decimal RowAmount(const Record& record, const QString& row_account);
};

}  // namespace quintavel
