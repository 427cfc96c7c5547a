#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IYnab4Importer.h"
#include "Infrastructure/Import/Ynab4/Ynab4Budget.h"

namespace quintavel {

// Reads a YNAB4 budget folder: "Budget.ymeta" names the data folder, whose "devices" folder
// describes each device; the complete device with the highest knowledge score gives the
// "Budget.yfull" that is read. Transactions become records (a transfer once, from its outflow
// side; a split one record with a posting per part), every category and month with money
// assigned an allocation; amounts carry the formatter's currency symbol. Files are read through
// the file system one at a time; parsing and converting run on the thread pool.
class Ynab4Importer final : public IYnab4Importer {
 public:
  Ynab4Importer(std::shared_ptr<IFileSystem> files,
                std::shared_ptr<const ICurrencyFormatter> formatter);

  QCoro::Task<Result<YnabImportResult>> ImportFromFolderAsync(
      QString folder_path, CancellationToken cancel = {}) override;

  // The sum of the numbers after the last "-" of each comma-separated entry; an entry without
  // one, or whose number does not read, counts 0.
  static std::int64_t ComputeKnowledgeScore(const std::optional<QString>& knowledge);
  // "Tracking:" off budget, "Liabilities:CreditCard:" for a card, else "Assets:", then the
  // cleaned name ("Unknown" without one).
  static QString BuildYnab4AccountPath(const Ynab4Account& account);
  // The records, accounts and categories of a budget. Throws for a repeated id among the live
  // accounts or payees.
  static YnabImportResult ConvertBudget(const Ynab4Budget& budget, const QString& commodity);

 private:
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const ICurrencyFormatter> formatter_;
};

}  // namespace quintavel
