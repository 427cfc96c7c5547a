#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/ValueObjects/YearTarget.h"
#include "Common/Decimal.h"
#include "Common/Option.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/Pricing/HistoricalRates.h"
#include "Domain/ValueObjects/Price.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Persistence/FileDigest.h"

namespace quintavel {

// One complete state of the loaded journal. Never changed once published: a load or re-parse
// builds a new snapshot and swaps it in, so a reader holding one sees a consistent journal for as
// long as it keeps it, whatever another thread reloads meanwhile. The finders scan linearly.
struct JournalSnapshot {
  // Every record, sorted by date ascending (records of one date keep their reading order). An
  // edit's snapshot shares the pieces of this list that the edit did not touch.
  RecordList Records;
  // Whether Records is in date order: a load that failed part-way leaves it as it was read.
  bool RecordsSorted = false;
  // Where each file's records stand in Records: by the file's full path, their positions in the
  // order of the file's text. Made by the first edit that reads part of a file again and kept up
  // by the next ones, so they need not look through every record; absent after a load.
  using FilePositions = QHash<QString, std::shared_ptr<const std::vector<std::size_t>>>;
  std::shared_ptr<const FilePositions> RecordsOfFile;
  using RecordRange = std::pair<RecordList::const_iterator, RecordList::const_iterator>;
  // The records of `date` (found by halving when Records is sorted); every record otherwise.
  RecordRange RecordsOn(const QDate& date) const;
  // DeclaredAccounts followed by the accounts synthesized from postings.
  std::vector<Account> Accounts;
  // Accounts from account directives, in reading order.
  std::vector<Account> DeclaredAccounts;
  // Where each account synthesized from postings is first named: by its path in lower case, the
  // position in Records of the first record that names it (in any spelling). Made with Accounts
  // and kept up by the edits that keep Accounts.
  using FirstNamings = QHash<QString, std::size_t>;
  std::shared_ptr<const FirstNamings> FirstNamed = std::make_shared<const FirstNamings>();
  // Per commodity, the decimal mark its commodity directive declares (the last directive read
  // wins); amounts of these commodities are written in that form.
  QHash<QString, QChar> DecimalMarks;
  // By full path, the files that read with decimal marks declared outside them: at their start
  // (by the files read before them) and after include lines (by the files included there).
  QHash<QString, std::vector<JournalFileWalker::MarksPoint>> MarksFromOutside;
  // The decimal marks in force at `offset` of the file `path` whose body (after a byte-order
  // mark) is `body`: those from outside it there, with its own directives before `offset`.
  JournalParser::DecimalMarks MarksAt(const QString& path, QByteArrayView body,
                                      qint64 offset) const;
  // The same at each of `offsets` (in any order), in their order, reading the file once from
  // its start to the last of them.
  std::vector<JournalParser::DecimalMarks> MarksAtEach(const QString& path, QByteArrayView body,
                                                       const std::vector<qint64>& offsets) const;
  // The marks from outside in force where the file starts.
  JournalParser::DecimalMarks StartMarks(const QString& path) const;
  // Whether marks from outside change inside the file, after one of its include lines.
  bool MarksChangeInside(const QString& path) const;
  // Price directives in reading order, unsorted.
  std::vector<Price> Prices;
  // The rate graph over Prices, built once per load; valuations look rates up here.
  std::shared_ptr<const HistoricalRates> Rates = std::make_shared<const HistoricalRates>();
  // Lines that look like journal content but were not read, or read only in part (an amount the
  // program cannot read): the first few of each file, in reading order, and the count per file.
  struct SkippedLine {
    QString File;
    int LineNumber = 0;
    QString Reason;
    QString Context;
    bool operator==(const SkippedLine&) const = default;
  };
  static constexpr int kSkippedLinesKeptPerFile = 10;
  std::vector<SkippedLine> SkippedLines;
  QHash<QString, int> SkippedLineCounts;
  int SkippedLineCount() const;
  // What the user is told of the lines not read, file by file (paths relative to `folder`), with
  // each file's first line; empty when every line was read.
  QString UnreadLinesNotice(const QString& folder) const;
  // A digest of each file read (by full path) as it was when last read: the next re-read of a
  // file compares against it to read only the part that changed.
  QHash<QString, std::shared_ptr<const FileDigest>> FileDigests;
  // The load gave some records other ids than their text's, as each had a look-alike in a file
  // read before: a file read again alone could not tell which keeps which.
  bool IdsMadeUnique = false;
  // The full path of every file the last load took up, in the order taken up.
  QStringList LoadedFiles;
  // The included files the last load left out (missing, unreadable, too large), one message each.
  QStringList LoadProblems;
  // Their full paths: not among LoadedFiles, and never written to.
  QStringList LeftOutFiles;
  // The entry file; absent until the first load.
  std::optional<QString> MainJournalPath;
  // The file that receives new records.
  std::optional<QString> AppendTargetPath;

  // "prices.journal" beside the entry file; absent while no journal is loaded.
  std::optional<QString> PricesJournalPath() const;

  // The year file of `year` among LoadedFiles (its name, ignoring case), else the file of the
  // latest record of that year, else None.
  YearTarget FindYearTarget(int year) const;
  // The first record with that id.
  Option<Record> FindById(const RecordId& id) const;
  // The first record (in date order) with this date, payee and memo; in `file` when given (full
  // paths, case-sensitive); with a posting to each of `accounts` (ignoring case); and whose first
  // real posting's amount equals `amount` numerically when given.
  Option<Record> FindByContent(const QDate& date, const QString& payee,
                               const std::optional<QString>& memo, const QStringList& accounts,
                               const std::optional<Decimal>& amount,
                               const std::optional<QString>& file) const;
  // The record whose block starts at `location`'s offset in `location`'s file (full paths).
  Option<Record> FindByLocation(const SourceLocation& location) const;
  // The stored record that `record` was read as: the one at its source location when the content
  // there is still the same (SameContent), else the first content match in its file. Look-alike
  // records (same date, payee and postings) are told apart by their location this way.
  Option<Record> FindStored(const Record& record) const;

  // The same date, payee and memo, and the same postings' accounts and amounts, in order.
  static bool SameContent(const Record& a, const Record& b);
};

}  // namespace quintavel
