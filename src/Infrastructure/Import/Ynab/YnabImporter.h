#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IYnabImporter.h"

namespace quintavel {

// Reads YNAB's export archive: the first entry whose name ends "register.csv" (any letter case,
// in any folder) and, when there is one, the first ending "plan.csv". Each register row becomes a
// two-posting record (a transfer once, from its outflow side), each month and category with money
// assigned an allocation; amounts carry the formatter's currency symbol. The archive is read and
// converted on the thread pool.
//
// The export's own number and date forms are found over the whole file: amounts with either
// decimal mark and the symbol before or after, day-first or month-first dates. A cell that cannot
// be read in the form found fails the import, naming its line; nothing counts as 0 or is dropped.
class YnabImporter final : public IYnabImporter {
 public:
  // The most an archive, or one entry of it unpacked, may hold: a budget's register of decades
  // stays far below it, an entry made to inflate without end is refused on reaching it.
  static constexpr qint64 kMaxEntryBytes = qint64{256} << 20;

  YnabImporter(std::shared_ptr<IFileSystem> files,
               std::shared_ptr<const ICurrencyFormatter> formatter,
               qint64 max_entry_bytes = kMaxEntryBytes);

  QCoro::Task<Result<YnabImportResult>> ImportFromZipAsync(QString zip_path,
                                                           CancellationToken cancel = {}) override;

  // The conversion of the register's and the plan's text; the names go into messages. Throws
  // TextFormatError for a cell that cannot be read.
  static YnabImportResult ConvertExport(const QString& register_text, const QString& register_name,
                                        const std::optional<QString>& plan_text,
                                        const QString& plan_name, const QString& commodity);

 private:
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const ICurrencyFormatter> formatter_;
  qint64 max_entry_bytes_;
};

}  // namespace quintavel
