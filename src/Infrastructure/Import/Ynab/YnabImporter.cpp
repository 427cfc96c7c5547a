/*
 * Turns a zipped YNAB export into journal records with lists of account and category paths. The
 * import coroutine checks and opens the file, then hands the blocking work to a pool thread, where
 * the archive is unpacked under a size limit and its two CSV texts are converted. Conversion has a
 * fixed order: rows are first split into text cells, then the amounts and dates of both files are
 * read together, and only then are transactions and budget allocations built. Failures inside the
 * archive work come back as an error result, with file, line and column attached to the cells
 * being read.
 */
#include "Infrastructure/Import/Ynab/YnabImporter.h"

#include <zip.h>

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Infrastructure/Import/Ynab/YnabCsv.h"
#include "Infrastructure/Import/Ynab/YnabText.h"

namespace quintavel {

namespace {

using ynab::AmountFormat;
using ynab::CsvRow;
using ynab::DateOrder;

// Marks a register row as one side of a transfer; the text after it names the other account.
const QString kTransferPrefix = QStringLiteral("Transfer : ");

// One register row, trimmed cells; amounts and date read once the export's forms are known.
struct RegisterRow {
  // Kept so that a message about a bad cell can point at the row in the CSV file.
  int Line = 0;
  QString Account;
  QString DateText;
  QString Payee;
  QString CategoryGroup;
  QString Category;
  QString Memo;
  QString OutflowText;
  QString InflowText;
  QString Cleared;
  // The date and both amounts hold their defaults until ReadAmountsAndDates fills them, so nothing
  // may sort or compare rows before that call.
  QDate Date{};
  Decimal Outflow{};
  Decimal Inflow{};
};

// One category's budget in one month. Month is stored as the first day of that month, so rows of
// the same month compare equal; Assigned stays zero until ReadAmountsAndDates has run.
struct PlanRow {
  int Line = 0;
  QDate Month;
  QString CategoryGroup;
  QString Category;
  QString AssignedText;
  Decimal Assigned{};
};

// Column index by trimmed header name, ignoring case; a repeated name keeps its last column.
QHash<QString, qsizetype> BuildColumnMap(const QStringList& header) {
  QHash<QString, qsizetype> columns;
  for (qsizetype i = 0; i < header.size(); ++i) columns.insert(header[i].trimmed().toLower(), i);
  return columns;
}

// A column the header lacks and a row too short to reach it both read as an empty cell, so callers
// test for empty text and never for a missing column. The name is lowered because the map's keys
// are.
QString CellOf(const CsvRow& row, const QHash<QString, qsizetype>& columns, const char* name) {
  const auto it = columns.constFind(QString::fromLatin1(name).toLower());
  if (it == columns.constEnd() || *it >= row.Cells.size()) return QString();
  return row.Cells[*it].trimmed();
}

QString Where(const QString& file, int line, const char* column) {
  return file + QStringLiteral(" line ") + QString::number(line) + QStringLiteral(" (") +
         QString::fromLatin1(column) + u')';
}

// Reads English month names whatever the machine's locale, short form first: "Mar 2024" and "March
// 2024" both give 2024-03-01.
std::optional<QDate> TryParseYnabMonth(const QString& text) {
  const QLocale invariant = QLocale::c();
  for (const QString& format : {QStringLiteral("MMM yyyy"), QStringLiteral("MMMM yyyy")}) {
    const QDate date = invariant.toDate(text, format);
    if (date.isValid()) return QDate(date.year(), date.month(), 1);
  }
  return std::nullopt;
}

// The first row is taken as the header and gives no result row. Cells stay text here because the
// amount and date forms can only be judged from the whole export.
std::vector<RegisterRow> ParseRegister(const QString& text) {
  const std::vector<CsvRow> rows = ynab::ReadCsv(text);
  std::vector<RegisterRow> result;
  if (rows.empty()) return result;
  const QHash<QString, qsizetype> columns = BuildColumnMap(rows.front().Cells);
  // The subtraction cannot wrap, since an empty file has already returned.
  result.reserve(rows.size() - 1);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    result.push_back(RegisterRow{.Line = row.Line,
                                 .Account = CellOf(row, columns, "Account"),
                                 .DateText = CellOf(row, columns, "Date"),
                                 .Payee = CellOf(row, columns, "Payee"),
                                 .CategoryGroup = CellOf(row, columns, "Category Group"),
                                 .Category = CellOf(row, columns, "Category"),
                                 .Memo = CellOf(row, columns, "Memo"),
                                 .OutflowText = CellOf(row, columns, "Outflow"),
                                 .InflowText = CellOf(row, columns, "Inflow"),
                                 .Cleared = CellOf(row, columns, "Cleared")});
  }
  return result;
}

// Works like ParseRegister but filters as it goes, so the result may hold fewer rows than the
// file; each kept row still carries its own line number.
std::vector<PlanRow> ParsePlan(const QString& text) {
  const std::vector<CsvRow> rows = ynab::ReadCsv(text);
  std::vector<PlanRow> result;
  if (rows.empty()) return result;
  const QHash<QString, qsizetype> columns = BuildColumnMap(rows.front().Cells);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    const QString month_text = CellOf(row, columns, "Month");
    const QString group = CellOf(row, columns, "Category Group");
    const QString category = CellOf(row, columns, "Category");
    // Rows of the Inflow group become neither allocations nor envelopes. They are passed over
    // without an error, as are rows with no category or with a month that cannot be read.
    if (month_text.isEmpty() || category.isEmpty() || group == u"Inflow") continue;
    const std::optional<QDate> month = TryParseYnabMonth(month_text);
    if (!month) continue;
    result.push_back(PlanRow{.Line = row.Line,
                             .Month = *month,
                             .CategoryGroup = group,
                             .Category = category,
                             .AssignedText = CellOf(row, columns, "Assigned")});
  }
  return result;
}

// Reads the amounts and dates of both files in the forms the export uses.
void ReadAmountsAndDates(std::vector<RegisterRow>& register_rows, const QString& register_name,
                         std::vector<PlanRow>& plan_rows, const QString& plan_name) {
  // Amounts of both files share one flat list: outflow and inflow for each register row, then one
  // cell for each plan row. With 3 register rows and 2 plan rows it holds 8 cells, and the plan
  // starts at index 6.
  std::vector<AmountFormat::Cell> amounts;
  amounts.reserve(register_rows.size() * 2 + plan_rows.size());
  std::vector<DateOrder::Cell> dates;
  dates.reserve(register_rows.size());
  for (const RegisterRow& row : register_rows) {
    amounts.push_back({row.OutflowText, Where(register_name, row.Line, "Outflow")});
    amounts.push_back({row.InflowText, Where(register_name, row.Line, "Inflow")});
    dates.push_back({row.DateText, Where(register_name, row.Line, "Date")});
  }
  for (const PlanRow& row : plan_rows) {
    amounts.push_back({row.AssignedText, Where(plan_name, row.Line, "Assigned")});
  }
  // Detection gets every cell before the first one is parsed, so a single amount form and a single
  // date order apply to the whole export.
  const AmountFormat format = AmountFormat::Detect(amounts);
  const DateOrder order = DateOrder::Detect(dates);
  std::size_t next = 0;
  for (RegisterRow& row : register_rows) {
    // The cursor must take cells in exactly the order they were pushed, outflow before inflow and
    // register before plan; changing one loop without the other would shift amounts onto wrong
    // rows.
    row.Outflow = format.ParseOrThrow(amounts[next++]);
    row.Inflow = format.ParseOrThrow(amounts[next++]);
    // The row's index comes from its address inside the vector, so the loop variable has to stay a
    // reference; a copy would make the subtraction meaningless.
    row.Date = order.ParseOrThrow(dates[&row - register_rows.data()]);
  }
  for (PlanRow& row : plan_rows) row.Assigned = format.ParseOrThrow(amounts[next++]);
}

// Appends `text` once, keeping the order of first addition.
class OrderedSet {
 public:
  void Add(const QString& text) {
    if (seen_.contains(text)) return;
    seen_.insert(text);
    list_.append(text);
  }
  bool Contains(const QString& text) const { return seen_.contains(text); }
  // Moves the list out but leaves the seen texts behind, so it must be the last call on the set.
  QStringList Take() { return std::move(list_); }

 private:
  QSet<QString> seen_;
  QStringList list_;
};

// Accounts and Categories hold each path once, in the order in which the date-sorted rows first
// use it.
struct Converted {
  std::vector<Record> Records;
  QStringList Accounts;
  QStringList Categories;
};

// Works in two stages: it first settles which rows form transfers, then writes records in date
// order. Pairing has to be complete before writing starts, because either side of a transfer may
// come first and only the outflow side is written.
Converted ConvertTransactions(const std::vector<RegisterRow>& rows, const QString& commodity) {
  // An account is on the budget when any of its rows has a category group or is a transfer.
  QSet<QString> on_budget;
  for (const RegisterRow& row : rows) {
    if (!row.CategoryGroup.isEmpty() || row.Payee.startsWith(kTransferPrefix)) {
      on_budget.insert(row.Account);
    }
  }
  QHash<QString, QString> paths;
  // Paths are cached by account name, so on_budget must be complete before the first call. An
  // account named only in a transfer's payee, with no rows of its own, counts as off budget.
  const auto path_of = [&](const QString& name) {
    const auto it = paths.constFind(name);
    if (it != paths.constEnd()) return *it;
    const QString path = JournalWriter::BuildAccountPath(name, ynab::SanitizeAccountName(name),
                                                         on_budget.contains(name));
    paths.insert(name, path);
    return path;
  };

  // Transfers that YNAB did not mark: an outflow without category paired with an inflow of the
  // same amount on the same day in another account.
  std::vector<std::ptrdiff_t> partner(rows.size(), -1);
  std::vector<bool> taken(rows.size(), false);
  std::map<QDate, std::vector<std::size_t>> candidates_by_date;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RegisterRow& row = rows[i];
    // Categorised rows and marked transfers already have a counter account, and balance entries
    // are not movements between accounts, so none of them may be paired by coincidence of amount.
    if (!row.CategoryGroup.isEmpty() || row.Payee.startsWith(kTransferPrefix) ||
        row.Payee == u"Starting Balance" || row.Payee == u"Manual Balance Adjustment") {
      continue;
    }
    candidates.push_back(i);
    candidates_by_date[row.Date].push_back(i);
  }
  for (const std::size_t i : candidates) {
    const RegisterRow& row = rows[i];
    // A row already paired as an inflow is written from its partner's side.
    if (taken[i] || row.Outflow <= Decimal::Zero) continue;
    // The first fitting inflow in file order wins and is then used up. If A pays out 50 and both B
    // and C receive 50 that day, the row listed first is paired and the other remains free for
    // another outflow.
    for (const std::size_t j : candidates_by_date[row.Date]) {
      const RegisterRow& other = rows[j];
      // The partner test keeps a row that already serves as the outflow side of one pair from also
      // becoming the inflow side of another.
      if (j == i || taken[j] || partner[j] >= 0 || other.Account == row.Account ||
          other.Inflow != row.Outflow) {
        continue;
      }
      taken[j] = true;
      partner[i] = static_cast<std::ptrdiff_t>(j);
      break;
    }
  }

  // The marked transfer rows, by day, for carrying the inflow side's cleared state over.
  std::map<QDate, std::vector<std::size_t>> transfers_by_date;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Payee.startsWith(kTransferPrefix)) transfers_by_date[rows[i].Date].push_back(i);
  }

  // Indexes are sorted instead of rows because partner, taken and the date maps refer to the
  // original positions. The stable sort keeps rows of one day in file order.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rows[a].Date < rows[b].Date; });

  OrderedSet accounts;
  OrderedSet categories;
  Converted result;
  result.Records.reserve(rows.size());
  for (const std::size_t i : order) {
    const RegisterRow& row = rows[i];
    const QString own = path_of(row.Account);
    // Added before any row is skipped, so an account whose rows write no record of their own is
    // still listed.
    accounts.Add(own);
    QString counter;
    QString cleared = row.Cleared;
    if (row.Payee.startsWith(kTransferPrefix)) {
      if (row.Outflow.IsZero()) continue;  // written once, from the outflow side
      // Works on a copy because remove() edits the string in place.
      const QString other = QString(row.Payee).remove(kTransferPrefix);
      counter = path_of(other);
      accounts.Add(counter);
      // The other side of a transfer from Checking to Savings is a Savings row whose payee is
      // "Transfer : Checking", on the same day and with an inflow equal to this outflow.
      const QString back = kTransferPrefix + row.Account;
      for (const std::size_t j : transfers_by_date[row.Date]) {
        const RegisterRow& inflow = rows[j];
        if (inflow.Account == other && inflow.Payee == back && inflow.Inflow == row.Outflow) {
          // Only a "Cleared" inflow side changes the state; with any other value, or with no
          // matching row, the record keeps the outflow side's own state.
          if (inflow.Cleared == u"Cleared") cleared = QStringLiteral("Cleared");
          break;
        }
      }
    } else if (taken[i]) {
      continue;  // written from its outflow side
    } else if (partner[i] >= 0) {
      // An unmarked pair takes its payee, memo and cleared state from the outflow row; the partner
      // supplies just the account.
      counter = path_of(rows[static_cast<std::size_t>(partner[i])].Account);
      accounts.Add(counter);
    } else if (row.CategoryGroup.isEmpty() || row.Category.isEmpty()) {
      // Without a full category the amount is balanced against the adjustment account, which is
      // not added to the category list.
      counter = ynab::Adjustment();
    } else {
      // Inflow categories become income paths without their group name, others keep both levels:
      // group Food with category Groceries gives Expenses:Food:Groceries if sanitizing leaves the
      // names as they are.
      counter = row.CategoryGroup == u"Inflow"
                    ? QStringLiteral("Income:") + ynab::SanitizeAccountName(row.Category)
                    : QStringLiteral("Expenses:") + ynab::SanitizeAccountName(row.CategoryGroup) +
                          u':' + ynab::SanitizeAccountName(row.Category);
      categories.Add(counter);
    }
    // Signed from the row's own account: an outflow of 50 gives -50 here and +50 on the counter
    // posting, so the two always sum to zero.
    const Decimal amount = row.Inflow - row.Outflow;
    const QString memo =
        row.Memo.trimmed().isEmpty() ? QString() : ynab::SanitizeDescription(row.Memo);
    result.Records.push_back(ynab::MakeRecord(row.Date, ynab::StatusFromYnab(cleared),
                                              ynab::SanitizeDescription(row.Payee), memo,
                                              {ynab::RealPosting(own, amount, commodity),
                                               ynab::RealPosting(counter, -amount, commodity)}));
  }
  result.Accounts = accounts.Take();
  result.Categories = categories.Take();
  return result;
}

// Adds up the rows that share month, group and category, then writes one allocation for each sum
// that is not zero.
std::vector<Record> ConvertBudgetAllocations(const std::vector<PlanRow>& rows,
                                             const QString& commodity) {
  struct Group {
    QDate Month;
    QString CategoryGroup;
    QString Category;
    Decimal Sum;
  };
  // The vector keeps groups in order of first appearance, while the map only finds a group's
  // position; walking the map instead would order the records by key.
  std::vector<Group> groups;
  std::map<std::tuple<QDate, QString, QString>, std::size_t> index;
  for (const PlanRow& row : rows) {
    const auto key = std::make_tuple(row.Month, row.CategoryGroup, row.Category);
    // The current size is the position a new group will get. For a known key emplace changes
    // nothing and returns the stored position, so the amount is added there.
    const auto [it, added] = index.emplace(key, groups.size());
    if (added) {
      groups.push_back(Group{row.Month, row.CategoryGroup, row.Category, row.Assigned});
    } else {
      groups[it->second].Sum += row.Assigned;
    }
  }
  std::vector<Record> records;
  for (const Group& group : groups) {
    // Sums are tested, not single rows: 20 and -20 in one month write nothing, while 20 and 30
    // write one allocation of 50.
    if (group.Sum.IsZero()) continue;
    records.push_back(ynab::MakeAllocation(group.Month, group.CategoryGroup, group.Category,
                                           group.Sum, commodity,
                                           group.CategoryGroup + u':' + group.Category));
  }
  return records;
}

// --- the archive ---

struct ZipCloser {
  // Discarding frees the archive without writing anything back, which suits one opened only for
  // reading.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The error is only borrowed: its text is copied into the exception before the throw.
[[noreturn]] void ThrowZipError(const QString& what, zip_error_t* error) {
  throw Exception(what + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(error)));
}

// The returned archive reads from the caller's byte array, so that array must be neither changed
// nor destroyed while the archive is in use.
ZipPtr OpenArchive(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The source borrows the bytes, which outlive the archive.
  zip_source_t* source = zip_source_buffer_create(
      bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  if (!source) ThrowZipError(QStringLiteral("The archive cannot be opened"), &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it and frees it itself.
    zip_source_free(source);
    // The message is copied before zip_error_fini, because the error object may own the text.
    const QString message = QStringLiteral("The file is not a readable ZIP archive: ") +
                            QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw Exception(message);
  }
  zip_error_fini(&error);
  return ZipPtr(archive);
}

// The size limit of one entry as unpacked, in a message.
QString SizeText(qint64 bytes) {
  // Shifting by 20 divides by 1,048,576 and rounds down, so 5,242,880 gives "5 MB"; smaller limits
  // are shown in bytes.
  return bytes >= (qint64{1} << 20) ? QStringLiteral("%1 MB").arg(bytes >> 20)
                                    : QStringLiteral("%1 bytes").arg(bytes);
}

[[noreturn]] void ThrowTooLarge(const QString& name, qint64 limit) {
  throw Exception(QStringLiteral("%1 is larger than %2 when unpacked, more than any budget "
                                 "export holds; the archive was not read")
                      .arg(name, SizeText(limit)));
}

// Reads in chunks rather than trusting the size the archive states, and stops at `limit`
// bytes: an entry may inflate to far more than the archive's size.
QByteArray ReadEntry(zip_t* archive, zip_uint64_t index, const QString& name, qint64 limit) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A stated size over the limit is refused before anything is unpacked. If no size is stated, or
  // it is too low, the running check in the loop decides.
  if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size > static_cast<zip_uint64_t>(limit)) {
    ThrowTooLarge(name, limit);
  }
  ZipFilePtr file(zip_fopen_index(archive, index, 0));
  if (!file) ThrowZipError(name, zip_get_error(archive));
  QByteArray bytes;
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t read = zip_fread(file.get(), chunk, sizeof chunk);
    if (read < 0) ThrowZipError(name, zip_file_get_error(file.get()));
    if (read == 0) break;
    // Tested before appending, so the buffer never grows past the limit; an entry of exactly
    // `limit` bytes still passes.
    if (bytes.size() + read > limit) ThrowTooLarge(name, limit);
    bytes.append(chunk, static_cast<qsizetype>(read));
  }
  return bytes;
}

// Index is what the entry is read by; FileName has its folders removed and serves for messages.
struct Entry {
  zip_uint64_t Index = 0;
  QString FileName;
};

// The first entry, in archive order, whose file name ends with `suffix` (any letter case).
std::optional<Entry> FindEntry(zip_t* archive, QStringView suffix) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (!raw) continue;
    const QString name = QString::fromUtf8(raw);
    // Either kind of slash may separate folders. With none, both searches give -1 and the whole
    // name is kept; "export/My Budget - Register.csv" becomes "My Budget - Register.csv", which
    // matches by its ending.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString file_name = name.mid(slash + 1);
    if (file_name.endsWith(suffix, Qt::CaseInsensitive)) {
      return Entry{static_cast<zip_uint64_t>(i), file_name};
    }
  }
  return std::nullopt;
}

// Blocking work meant for a pool thread. Exceptions derived from std::exception are turned into an
// error result here, so the helpers below can simply throw.
Result<YnabImportResult> ImportArchive(const std::shared_ptr<QIODevice>& device,
                                       const QString& commodity, qint64 limit,
                                       const CancellationToken& cancel) {
  try {
    if (device->size() > limit) ThrowTooLarge(QStringLiteral("The archive"), limit);
    // Asks for one byte more than allowed, so a device that delivers more than its stated size is
    // noticed: with a limit of 100, receiving 101 bytes means too large.
    const QByteArray bytes = device->read(limit + 1);
    if (bytes.size() > limit) ThrowTooLarge(QStringLiteral("The archive"), limit);
    device->close();
    cancel.ThrowIfCancellationRequested();
    // Declared after `bytes` so that it is destroyed first, as the archive still points into that
    // buffer.
    const ZipPtr archive = OpenArchive(bytes);
    const std::optional<Entry> register_entry = FindEntry(archive.get(), u"register.csv");
    if (!register_entry) {
      return Error{ErrorCode::YnabImporter, QStringLiteral("Register.csv not found in zip file")};
    }
    const QString register_text = ynab::DecodeText(
        ReadEntry(archive.get(), register_entry->Index, register_entry->FileName, limit));
    // Stays empty when the archive has no plan, which is not an error: the import then yields
    // transactions without allocations. A missing register ends the import.
    std::optional<QString> plan_text;
    QString plan_name;
    if (const std::optional<Entry> plan = FindEntry(archive.get(), u"plan.csv")) {
      plan_text = ynab::DecodeText(ReadEntry(archive.get(), plan->Index, plan->FileName, limit));
      plan_name = plan->FileName;
    }
    // Cancellation is checked between the large steps; once conversion starts it runs to its end.
    cancel.ThrowIfCancellationRequested();
    return YnabImporter::ConvertExport(register_text, register_entry->FileName, plan_text,
                                       plan_name, commodity);
  } catch (const std::exception& error) {
    return Error{ErrorCode::YnabImporter,
                 QStringLiteral("Failed to import: ") + ExceptionMessage(error)};
  }
}

}  // namespace

YnabImporter::YnabImporter(std::shared_ptr<IFileSystem> files,
                           std::shared_ptr<const ICurrencyFormatter> formatter,
                           qint64 max_entry_bytes)
    : files_(std::move(files)),
      formatter_(std::move(formatter)),
      max_entry_bytes_(max_entry_bytes) {}

QCoro::Task<Result<YnabImportResult>> YnabImporter::ImportFromZipAsync(QString zip_path,
                                                                       CancellationToken cancel) {
  const Result<bool> exists = co_await files_->FileExistsAsync(zip_path, cancel);
  // A failed check and an absent file are both reported as not found.
  if (!exists.IsOk() || !exists.Value()) {
    co_return Error::NotFound(QStringLiteral("Zip file not found: ") + zip_path);
  }
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(zip_path, cancel);
  if (!opened.IsOk()) co_return Error{ErrorCode::YnabImporter, opened.Error().Message};
  std::shared_ptr<QIODevice> device = opened.Value();
  // Read before the work moves to the pool, so the formatter is not used from another thread.
  const QString commodity = formatter_->Config().Symbol;
  // The work is a named object and the result a local: g++ 12 destroys temporaries of a
  // co_await expression twice.
  const qint64 limit = max_entry_bytes_;
  // Everything is captured by value and `this` is left out, so the work does not depend on the
  // importer's lifetime; the shared pointer keeps the device alive.
  std::function<Result<YnabImportResult>()> work = [device, commodity, limit, cancel] {
    return ImportArchive(device, commodity, limit, cancel);
  };
  Result<YnabImportResult> result = co_await RunOnPoolAsync(std::move(work));
  co_return result;
}

// Converts texts already in memory, without touching files or the archive. An absent plan text
// acts like a plan without rows; the two names are used only to describe cell positions.
YnabImportResult YnabImporter::ConvertExport(const QString& register_text,
                                             const QString& register_name,
                                             const std::optional<QString>& plan_text,
                                             const QString& plan_name, const QString& commodity) {
  std::vector<RegisterRow> register_rows = ParseRegister(register_text);
  std::vector<PlanRow> plan_rows = plan_text ? ParsePlan(*plan_text) : std::vector<PlanRow>();
  ReadAmountsAndDates(register_rows, register_name, plan_rows, plan_name);

  Converted converted = ConvertTransactions(register_rows, commodity);
  std::vector<Record> allocations = ConvertBudgetAllocations(plan_rows, commodity);
  // Allocations follow all transactions, so the combined list is not in date order as a whole.
  converted.Records.insert(converted.Records.end(), std::make_move_iterator(allocations.begin()),
                           std::make_move_iterator(allocations.end()));

  // The envelopes of the latest planned month.
  QDate latest;
  for (const PlanRow& row : plan_rows) {
    if (!latest.isValid() || row.Month > latest) latest = row.Month;
  }
  // Starts from the categories already listed, so each envelope path is appended at most once.
  QSet<QString> present(converted.Categories.begin(), converted.Categories.end());
  for (const PlanRow& row : plan_rows) {
    // With January to March planned, only March's envelopes are listed. The assigned amount is not
    // tested, so an envelope with zero assigned appears here even though it writes no allocation.
    if (row.Month != latest || row.CategoryGroup.isEmpty() || row.Category.isEmpty()) continue;
    const QString path = QStringLiteral("Budget:") + ynab::SanitizeAccountName(row.CategoryGroup) +
                         u':' + ynab::SanitizeAccountName(row.Category);
    if (present.contains(path)) continue;
    present.insert(path);
    converted.Categories.append(path);
  }
  return YnabImportResult(std::move(converted.Records), std::move(converted.Accounts),
                          std::move(converted.Categories));
}

}  // namespace quintavel
