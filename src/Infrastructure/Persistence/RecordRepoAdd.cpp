// Adding records: to the file of their year, each file kept in date order.
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

#include "Application/ValueObjects/YearTarget.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/JournalFileLayout.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordRepoReadBack.h"

namespace quintavel {

using namespace record_repo;

QCoro::Task<Result<QString>> RecordRepo::ResolveYearDestinationInTurnAsync(
    int year, CancellationToken cancel) {
  journal_->RequireWriteTurn("ResolveYearDestination");
  const QString year_text = QString::number(year);
  // The year's file left out by the load (too large, unreadable) takes no records.
  for (const QString& left_out : journal_->Snapshot()->LeftOutFiles) {
    if (QFileInfo(left_out).fileName().compare(year_text + QStringLiteral(".journal"),
                                               Qt::CaseInsensitive) == 0) {
      co_return Error{ErrorCode::RecordRepo::AddMany,
                      QStringLiteral("The year file %1 was not read when the journal was loaded, "
                                     "so records of %2 cannot be added to it.")
                          .arg(left_out, year_text)};
    }
  }
  YearTarget target = journal_->FindYearTarget(year);
  if (const auto* file = target.As<YearTarget::File>()) co_return file->Path;

  const std::optional<QString> append_target = journal_->AppendTargetPath();
  if (!append_target) {
    throw InvalidStateError(QStringLiteral("Journal loaded but AppendTargetPath is null"));
  }
  // A journal that keeps no year files receives every new year in its append target.
  if (!IsYearJournalFileName(*append_target)) co_return *append_target;

  const Result<Unit> ensured = co_await journal_->EnsureYearFileAsync(year, cancel);
  if (!ensured.IsOk()) {
    co_return Error{ErrorCode::RecordRepo::AddMany,
                    QStringLiteral("Failed to create year file for ") + year_text +
                        QStringLiteral(": ") + ensured.Error().Message};
  }
  target = journal_->FindYearTarget(year);
  if (const auto* file = target.As<YearTarget::File>()) co_return file->Path;
  co_return Error{ErrorCode::RecordRepo::AddMany,
                  QStringLiteral("Year file not found after creation for ") + year_text};
}

QCoro::Task<Result<Unit>> RecordRepo::AppendRecordInTurnAsync(Record record, QString path,
                                                              CancellationToken cancel) {
  journal_->RequireWriteTurn("AppendRecord");
  std::vector<Record> records{std::move(record)};
  co_return co_await AppendSortedAsync(std::move(path), std::move(records), cancel);
}

QCoro::Task<Result<Unit>> RecordRepo::AppendSortedAsync(QString path, std::vector<Record> records,
                                                        CancellationToken cancel) {
  const Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return exists.Error();
  QByteArray raw;
  if (exists.Value()) {
    Result<QByteArray> read = co_await files_->ReadAllBytesAsync(path, cancel);
    if (!read.IsOk()) co_return read.Error();
    raw = std::move(read).Value();
  }
  // The records land at the end of the file and move only within the last stretch of records,
  // so they read with the decimal marks the file declares by its end. Each is preceded by a line
  // feed, which leaves a blank line after a file's last record when the file ended with a line
  // break.
  const std::optional<QByteArrayView> body = JournalFileLayout::Body(raw);
  // Records after a comment block that never ends would be read as part of it.
  if (const std::optional<int> open_at =
          JournalFileLayout::UnclosedCommentBlockLine(body ? *body : QByteArrayView(raw))) {
    co_return Error{ErrorCode::RecordRepo::Add,
                    QStringLiteral("The file %1 ends inside a comment block that starts at line "
                                   "%2 and is never closed by an \"end comment\" line, so a "
                                   "record added to it would be hidden. Close the block, then "
                                   "add the record again.")
                        .arg(path)
                        .arg(*open_at)};
  }
  QByteArray wide_body;
  if (!body) {
    QStringDecoder decoder(QStringConverter::encodingForData(raw).value_or(QStringConverter::Utf8));
    const QString decoded = decoder(raw);
    wide_body = decoded.toUtf8();
  }
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  const JournalParser::DecimalMarks marks =
      body ? snapshot->MarksAt(path, *body, body->size())
           : snapshot->MarksAt(path, wide_body, wide_body.size());
  QString text;
  for (const Record& record : records) {
    QString written = serializer_->Serialize(record, marks);
    if (!ReadsBackAlone(written, path, marks, record)) {
      // An amount kept in the form it was read in elsewhere (a record moved from a file with
      // other decimal marks) is written in this file's form instead.
      std::vector<Posting> postings = record.Postings.ToVector();
      for (Posting& posting : postings) posting.Written.reset();
      written = serializer_->Serialize(record.WithPostings(std::move(postings)), marks);
    }
    // One blank line before each record: none more after a record that brings its own (or a
    // file that ends in one).
    const bool after_blank =
        text.isEmpty() ? raw.endsWith("\n\n") || raw.endsWith("\r\n\r\n") || raw.endsWith("\r\r")
                       : text.endsWith(QStringLiteral("\n\n"));
    if (!after_blank) text += u'\n';
    text += written;
  }

  if (!body) {
    // Written in the file's own encoding; such a file keeps its order.
    const Result<Unit> appended = co_await AppendInFileLineEndsAsync(*files_, path, text, cancel);
    if (!appended.IsOk()) co_return appended;
  } else {
    // Appended and sorted in memory, then written in one atomic replace: the file is either as it
    // was or holds the new records in their place.
    const QByteArray ending = FirstLineEnding(*body);
    const qsizetype new_from = body->size();
    QByteArray bytes = raw + WithLineEnding(text.toUtf8(), ending);
    if (std::optional<QByteArray> placed = JournalFileLayout::PlacedByDate(bytes, new_from)) {
      bytes = std::move(*placed);
    }
    const Result<Unit> written =
        co_await files_->WriteAllBytesAsync(path, std::move(bytes), cancel);
    if (!written.IsOk()) co_return written;
  }
  // The records are in the file now: whatever the reading makes of it, the write stands until
  // the caller finds them again (or undoes the operation).
  const Result<Unit> reparsed = co_await journal_->ReparseFileAsync(path);
  if (!reparsed.IsOk()) co_await journal_->ReloadAsync();
  co_return Unit::Value;
}

QCoro::Task<Result<Record>> RecordRepo::AddInTurnAsync(Record record, bool publish,
                                                       CancellationToken cancel) {
  journal_->RequireWriteTurn("Add");
  if (!journal_->AppendTargetPath()) {
    co_return Error{ErrorCode::RecordRepo::Add, QStringLiteral("No journal file loaded")};
  }
  if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(record)) {
    co_return Error{ErrorCode::RecordRepo::Add, *problem};
  }
  record = AsWritten(record);
  const Result<QString> destination =
      co_await ResolveYearDestinationInTurnAsync(record.Date.year(), cancel);
  if (!destination.IsOk()) {
    Error failure = destination.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  // The new record lands after every look-alike already in the file and stays after them
  // through the sort: it is the next one in file order.
  const ContentKey key = KeyOf(record);
  const std::size_t rank = MatchesInFile(*journal_->Snapshot(), key, destination.Value()).size();

  const Result<Unit> appended =
      co_await AppendRecordInTurnAsync(record, destination.Value(), cancel);
  // A year file made for the record goes again with it.
  if (!appended.IsOk()) {
    Error failure = appended.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  Option<Record> found = FindWritten(key, destination.Value(), rank);
  if (!found.HasValue()) {
    // Taken back: a record that cannot be found again is not left behind.
    Error failure{ErrorCode::RecordRepo::Add,
                  QStringLiteral("Record added but not found after reload")};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (!ReadsAsWritten(found.Value(), record)) {
    Error failure{ErrorCode::RecordRepo::Add, ReadsDifferently(destination.Value())};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (publish) {
    // Messages are built before the wait: g++ 12 mishandles temporaries inside co_await.
    QString message = QStringLiteral("Add record: ") + record.Payee;
    co_await PublishAsync(std::move(message));
  }
  co_return std::move(found).Value();
}

QCoro::Task<Result<int>> RecordRepo::AddManyInTurnAsync(std::vector<Record> records,
                                                        CancellationToken cancel, bool publish) {
  journal_->RequireWriteTurn("AddMany");
  if (records.empty()) co_return 0;
  if (!journal_->MainJournalPath()) {
    co_return Error{ErrorCode::RecordRepo::AddMany, QStringLiteral("No journal file loaded")};
  }
  // A name that would read back as something else refuses the whole import before any write.
  {
    QStringList problems;
    for (const Record& record : records) {
      if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(record)) {
        if (!problems.contains(*problem)) problems.append(*problem);
      }
    }
    if (!problems.isEmpty()) {
      co_return Error{ErrorCode::RecordRepo::AddMany, problems.join(QStringLiteral("; "))};
    }
  }

  // Years in the order their first record comes.
  std::vector<std::pair<int, std::vector<Record>>> groups;
  for (Record& record : records) {
    const int year = record.Date.year();
    auto group = std::find_if(groups.begin(), groups.end(),
                              [year](const auto& entry) { return entry.first == year; });
    if (group == groups.end()) group = groups.emplace(groups.end(), year, std::vector<Record>{});
    group->second.push_back(std::move(record));
  }

  QStringList errors;
  int written = 0;
  for (auto& [year, group] : groups) {
    const Result<QString> destination = co_await ResolveYearDestinationInTurnAsync(year, cancel);
    if (!destination.IsOk()) {
      errors.append(destination.Error().Message);
      continue;
    }
    std::stable_sort(group.begin(), group.end(), [](const Record& left, const Record& right) {
      return left.Date < right.Date;
    });
    const std::size_t group_size = group.size();
    const Result<Unit> appended =
        co_await AppendSortedAsync(destination.Value(), std::move(group), cancel);
    if (!appended.IsOk()) {
      errors.append(QStringLiteral("Failed to append to ") + destination.Value() +
                    QStringLiteral(": ") + appended.Error().Message);
      continue;
    }
    written += static_cast<int>(group_size);
  }

  if (!errors.isEmpty()) {
    // All or nothing: the years already written are taken back.
    Error failure{ErrorCode::RecordRepo::AddMany,
                  QStringLiteral("Nothing was added: ") + errors.join(QStringLiteral("; "))};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded.Error();
  if (written > 0 && publish) {
    QString message =
        QStringLiteral("Import ") + QString::number(written) + QStringLiteral(" records");
    co_await PublishAsync(std::move(message));
  }
  co_return written;
}

}  // namespace quintavel
