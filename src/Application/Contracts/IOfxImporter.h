#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Result.h"

namespace quintavel {

struct OfxImportOptions {
  // Travel with the options for the wizard; the importer does not read them.
  QString DefaultAccount = QStringLiteral("Assets:Checking");
  QString DefaultCategory = QStringLiteral("Expenses:Uncategorized");
  // Negate every amount (in OFX a negative amount is money going out).
  bool InvertAmounts = false;

  bool operator==(const OfxImportOptions&) const = default;
  QString ToString() const;
};

// One transaction block of a statement: a parsed row, or the reason it cannot be read (Error).
// A row that stopped early keeps what was read before the failure and defaults for the rest.
struct OfxParsedTransaction {
  // The block's position in the file; the first is 1.
  int RowNumber = 0;
  QDate Date = QDate(1, 1, 1);  // DTPOSTED
  // NAME, else MEMO, else "Unknown".
  QString Name{};
  Decimal Amount{};  // TRNAMT, after inversion
  // MEMO, only when the block also has a NAME.
  std::optional<QString> Memo{};
  std::optional<QString> TransactionId{};    // FITID
  std::optional<QString> TransactionType{};  // TRNTYPE as written: DEBIT, CREDIT, CHECK, ...
  std::optional<QString> CheckNumber{};      // CHECKNUM
  std::optional<QString> Error{};

  bool IsValid() const noexcept { return !Error.has_value(); }

  bool operator==(const OfxParsedTransaction&) const = default;
  QString ToString() const;
};

// The statement's account, each part as the first occurrence of its tag in the file.
struct OfxAccountInfo {
  std::optional<QString> AccountId{};     // ACCTID
  std::optional<QString> AccountType{};   // ACCTTYPE
  std::optional<QString> BankId{};        // BANKID
  std::optional<QString> Organization{};  // ORG
  std::optional<QDate> StartDate{};       // DTSTART
  std::optional<QDate> EndDate{};         // DTEND
  std::optional<QString> Currency{};      // CURDEF

  bool operator==(const OfxAccountInfo&) const = default;
  QString ToString() const;
};

// Everything a file holds: every row (error rows included), the account, and one text per
// row that could not be read ("Transaction 3: Missing amount"). Lists compare by identity.
struct OfxParseResult {
  std::shared_ptr<const std::vector<OfxParsedTransaction>> Transactions;
  std::optional<OfxAccountInfo> AccountInfo{};
  std::shared_ptr<const QStringList> Errors;
  // The bank's balance of the account (LEDGERBAL's BALAMT) after the statement's rows, sign
  // inverted with the amounts.
  std::optional<Decimal> LedgerBalance{};
  // The statements of other accounts the file holds after the first one; only the first is read,
  // so that no account's rows land in another's.
  int SkippedStatements = 0;

  bool operator==(const OfxParseResult&) const = default;
  QString ToString() const;
};

// The first rows of a file with the totals, for the wizard's file step. Lists compare by identity.
struct OfxPreview {
  std::shared_ptr<const std::vector<OfxParsedTransaction>> Transactions;
  int TotalCount = 0;
  std::shared_ptr<const QStringList> Errors;
  std::optional<OfxAccountInfo> AccountInfo{};

  bool operator==(const OfxPreview&) const = default;
  QString ToString() const;
};

// Reads OFX 1.x (SGML) and 2.x (XML) bank statements, QFX included. Keeps no state; calls may
// overlap. Every failure has the code OfxImporter; a block that cannot be read is a row with an
// Error (and a line in the error list) instead.
class IOfxImporter {
 public:
  virtual ~IOfxImporter() = default;

  // At most `row_limit` rows, with the number of all rows and every error.
  virtual QCoro::Task<Result<OfxPreview>> ParsePreviewAsync(QString path, OfxImportOptions options,
                                                            int row_limit,
                                                            CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<OfxParseResult>> ParseAllAsync(QString path, OfxImportOptions options,
                                                            CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
