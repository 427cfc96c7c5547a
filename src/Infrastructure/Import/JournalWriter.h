#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

struct Record;

// Writes a complete new journal folder from imported data: one transaction file per year under
// "includes", the account declarations in "accounts.journal" and the entry file "main.journal"
// that includes them. Also names the accounts of imported bank accounts. Keeps no state.
class JournalWriter final {
 public:
  JournalWriter() = delete;

  // Writes the year files (ascending), then "accounts.journal", then "main.journal" into
  // `folder`. Only each record's date, status, payee, memo and postings (account and amount) are
  // written; every amount is written in `currency_symbol`. Refuses, writing nothing, when the
  // folder already holds a journal file or one of the files it would write. A failed write ends
  // the operation with that failure (files written before it stay); an exception becomes a
  // JournalWriter failure "Failed to write journal: " + its message.
  static QCoro::Task<Result<Unit>> WriteToJournalFolderAsync(
      std::shared_ptr<IFileSystem> files, QString folder, std::vector<Record> records,
      QStringList account_names, QStringList category_names, QString source_name,
      QString currency_symbol, CancellationToken cancel = {});

  // "Tracking:" + `safe_name` off budget, else "Liabilities:CreditCard:" + `safe_name` for a
  // credit card (judged on `name`), else "Assets:" + `safe_name`.
  static QString BuildAccountPath(const QString& name, const QString& safe_name, bool on_budget);

  // Whether the last ":" segment of `name` reads like a credit card: it names a card brand
  // ("visa", "mastercard", "amex", "american express", "discover"), says "credit card", or says
  // "credit" without naming a bank or a credit union.
  static bool IsCreditCardAccount(QStringView name);
};

}  // namespace quintavel
