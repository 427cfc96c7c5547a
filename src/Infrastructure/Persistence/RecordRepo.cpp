#include "Infrastructure/Persistence/RecordRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "Application/ValueObjects/YearTarget.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Domain/ValueObjects/HeaderText.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/AllOrNothing.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalFileLayout.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/PlaceMarks.h"

namespace quintavel {

namespace {

const QString& NotFoundForWriting() {
  static const QString text = QStringLiteral(
      "Unable to save changes: could not find the record for writing. Please try again. If the "
      "problem continues, please contact support.");
  return text;
}

const QString& NotFoundAfterWriting() {
  static const QString text = QStringLiteral(
      "Unable to save changes: could not find the record after writing. Please try again. If the "
      "problem continues, please contact support.");
  return text;
}

// The record as the journal will hold it once written: the serializer puts each text field on
// one line, so the record is found again by what it will read back as.
// A payee or memo that the header could not hold as it stands (white space around it, a ";" or a
// "|", a leading status mark) takes the form the serializer writes; `stored`, the record as
// the journal holds it, keeps a text the edit left alone as it was read.
Record AsWritten(const Record& record, const Record* stored = nullptr) {
  Record written = record;
  const bool uncleared = record.Status == ClearedStatus::Uncleared;
  written.Payee = JournalSerializer::OneLine(record.Payee);
  if (!stored || stored->Payee != written.Payee) {
    written.Payee = HeaderPayeeText(written.Payee, uncleared);
  }
  if (record.Memo()) {
    QString memo = JournalSerializer::OneLine(*record.Memo());
    if (!stored || stored->Memo().value_or(QString()) != memo) memo = HeaderMemoText(memo);
    written.SetMemo(memo);
  }
  if (record.Comment()) written.SetComment(JournalSerializer::OneLine(*record.Comment()));
  // A memo without a payee is written alone after the date, where it reads back as the payee
  // (hledger reads it so too).
  if (written.Payee.trimmed().isEmpty() && written.Memo() && !written.Memo()->isEmpty()) {
    written.Payee = *written.Memo();
    written.SetMemo(QString());
  }
  return written;
}

// Whether the record read back carries the amounts it was written with: a directive before its
// place (a commodity's decimal mark) can make the same text read as another amount.
bool ReadsAsWritten(const Record& read, const Record& written) {
  if (read.Postings->size() != written.Postings->size()) return false;
  for (std::size_t i = 0; i < read.Postings->size(); ++i) {
    const Posting& got = (*read.Postings)[i];
    const Posting& wanted = (*written.Postings)[i];
    if (got.Account.ToString().compare(wanted.Account.ToString(), Qt::CaseInsensitive) != 0) {
      return false;
    }
    if (!wanted.Amount || wanted.IsInferred()) continue;
    if (!got.Amount || got.IsInferred() || got.Amount->Amount != wanted.Amount->Amount ||
        got.Amount->Commodity.Symbol != wanted.Amount->Commodity.Symbol) {
      return false;
    }
  }
  return true;
}

// Whether a record's text, read alone with the decimal marks of its place, is the record again.
bool ReadsBackAlone(const QString& text, const QString& file,
                    const JournalParser::DecimalMarks& marks, const Record& written) {
  const QByteArray bytes = text.toUtf8();
  std::optional<Record> read;
  int records = 0;
  const auto take = [&](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      read = std::move(record->Record);
      ++records;
    }
    return true;
  };
  JournalParser::ParseRegion(bytes, JournalParser::Region{0, bytes.size(), 0}, file, marks, take,
                             JournalParseOptions{.InferAmounts = true});
  if (records != 1) return false;
  return read->Date == written.Date && read->Payee == written.Payee &&
         read->Memo().value_or(QString()) == written.Memo().value_or(QString()) &&
         ReadsAsWritten(*read, written);
}

QString ReadsDifferently(const QString& file) {
  return QStringLiteral(
             "Unable to save changes: in %1 the record would read with other amounts than the "
             "ones entered (a directive there changes how amounts read), so nothing was changed.")
      .arg(QFileInfo(file).fileName());
}

QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Records name their file as it was handed to the parser; each spelling is made absolute once.
class FileMatcher {
 public:
  explicit FileMatcher(const QString& wanted) : wanted_(wanted), wanted_full_(FullPath(wanted)) {}

  bool Matches(const std::optional<SourceLocation>& source) {
    if (!source) return false;
    if (source->File == wanted_) return true;
    auto known = cache_.constFind(source->File);
    if (known == cache_.cend()) {
      known = cache_.insert(source->File, FullPath(source->File) == wanted_full_);
    }
    return *known;
  }

 private:
  QString wanted_;
  QString wanted_full_;
  QHash<QString, bool> cache_;
};

QString UpdateMessage(const std::optional<QString>& commit_message, const Record& updated) {
  if (commit_message && !commit_message->trimmed().isEmpty()) return *commit_message;
  return QStringLiteral("Update record: ") + updated.Payee;
}

}  // namespace

RecordRepo::RecordRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                       std::shared_ptr<const JournalSerializer> serializer,
                       std::shared_ptr<IBus> bus)
    : journal_(std::move(journal)),
      files_(journal_->Guard(std::move(files))),
      serializer_(std::move(serializer)),
      bus_(std::move(bus)),
      rewriter_(journal_, files_, serializer_) {}

// ---- listing ----

QCoro::Task<Result<RecordRepo::SharedRecords>> RecordRepo::GetAllAsync(CancellationToken cancel) {
  co_return Result<SharedRecords>(journal_->Records());
}

QCoro::Task<std::optional<QDate>> RecordRepo::GetEarliestDateAsync(CancellationToken cancel) {
  const SharedRecords records = journal_->Records();
  std::optional<QDate> earliest;
  for (const Record& record : *records) {
    if (!earliest || record.Date < *earliest) earliest = record.Date;
  }
  co_return earliest;
}

// ---- finding records again ----

RecordRepo::ContentKey RecordRepo::KeyOf(const Record& record) {
  // No memo and an empty one are written alike, and the parser reads both back as empty.
  ContentKey key{record.Date, record.Payee, record.Memo().value_or(QString()), {}, std::nullopt};
  bool first = true;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    key.Accounts.append(posting.Account.ToString());
    if (first && posting.Amount) key.Amount = posting.Amount->Amount;
    first = false;
  }
  return key;
}

bool RecordRepo::Matches(const Record& record, const ContentKey& key) {
  if (record.Date != key.Date || record.Payee != key.Payee ||
      record.Memo().value_or(QString()) != key.Memo) {
    return false;
  }
  for (const QString& account : key.Accounts) {
    const bool posted = std::any_of(
        record.Postings->cbegin(), record.Postings->cend(), [&](const Posting& posting) {
          return posting.Account.ToString().compare(account, Qt::CaseInsensitive) == 0;
        });
    if (!posted) return false;
  }
  if (key.Amount) {
    const auto first_real =
        std::find_if(record.Postings->cbegin(), record.Postings->cend(),
                     [](const Posting& posting) { return !posting.IsVirtual(); });
    if (first_real == record.Postings->cend() || !first_real->Amount ||
        first_real->Amount->Amount != *key.Amount) {
      return false;
    }
  }
  return true;
}

std::vector<const Record*> RecordRepo::MatchesInFile(const JournalSnapshot& snapshot,
                                                     const ContentKey& key, const QString& file) {
  FileMatcher in_file(file);
  std::vector<const Record*> matches;
  const JournalSnapshot::RecordRange on_date = snapshot.RecordsOn(key.Date);
  for (auto record = on_date.first; record != on_date.second; ++record) {
    if (Matches(*record, key) && in_file.Matches(record->Source)) matches.push_back(&*record);
  }
  std::sort(matches.begin(), matches.end(), [](const Record* left, const Record* right) {
    return left->Source->StartOffset < right->Source->StartOffset;
  });
  return matches;
}

Option<Record> RecordRepo::FindWritten(const ContentKey& key, const QString& file,
                                       std::optional<std::size_t> rank) const {
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  if (!rank) return {};
  // Look-alike records of one file keep their order through a stable sort by date, so the
  // written one is still the rank-th among them.
  const std::vector<const Record*> matches = MatchesInFile(*snapshot, key, file);
  if (*rank >= matches.size()) return {};
  return Some(*matches[*rank]);
}

Option<Record> RecordRepo::FindStored(const Record& lookup) const {
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  const ContentKey key = KeyOf(lookup);
  if (lookup.Source) {
    // Where the record was read, when the same content still stands there.
    // Only a record of the key's date can match it.
    FileMatcher in_file(lookup.Source->File);
    const JournalSnapshot::RecordRange on_date = snapshot->RecordsOn(key.Date);
    for (auto record = on_date.first; record != on_date.second; ++record) {
      if (record->Source && record->Source->StartOffset == lookup.Source->StartOffset &&
          in_file.Matches(record->Source)) {
        if (Matches(*record, key)) return Some(*record);
        break;
      }
    }
  }
  return snapshot->FindByContent(
      key.Date, key.Payee, key.Memo, key.Accounts, key.Amount,
      lookup.Source ? std::optional<QString>(lookup.Source->File) : std::nullopt);
}

// ---- adding ----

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

QCoro::Task<Result<int>> RecordRepo::ApplyChangesInTurnAsync(ChangeSet changes,
                                                             QString commit_message,
                                                             CancellationToken cancel) {
  journal_->RequireWriteTurn("ApplyChanges");
  const int total = static_cast<int>(changes.Updates.size() + changes.Deletions.size() +
                                     changes.Additions.size());
  if (total == 0) co_return 0;
  if (!journal_->MainJournalPath()) {
    co_return Error{ErrorCode::RecordRepo::Update, QStringLiteral("No journal file loaded")};
  }

  // Everything is checked before the first write, so a refusal changes nothing.
  QStringList problems;
  for (const auto& [old, updated] : changes.Updates) {
    if (!old.Source) {
      problems.append(QStringLiteral("Record ") + old.Id.ToString() +
                      QStringLiteral(" has no source location"));
    } else if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(updated)) {
      problems.append(*problem);
    }
  }
  for (const Record& record : changes.Deletions) {
    if (!record.Source) {
      problems.append(QStringLiteral("Record ") + record.Id.ToString() +
                      QStringLiteral(" has no source location"));
    }
  }
  if (!problems.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::Update, problems.join(QStringLiteral("; "))};
  }
  for (const Record& record : changes.Additions) {
    if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(record)) {
      if (!problems.contains(*problem)) problems.append(*problem);
    }
  }
  if (!problems.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::AddMany, problems.join(QStringLiteral("; "))};
  }

  struct Block {
    SourceLocation Source;
    QString Text;
    QString Payee;
    // The record as it was read, written: what the change leaves alone keeps its bytes.
    QString ReadAs{};
  };
  std::vector<Block> blocks;
  blocks.reserve(changes.Updates.size() + changes.Deletions.size());
  std::vector<PlaceMarks::Place> places;
  places.reserve(changes.Updates.size());
  for (const auto& [old, updated] : changes.Updates) {
    places.push_back({old.Source->File, old.Source->StartOffset});
  }
  Result<std::vector<JournalParser::DecimalMarks>> marks =
      co_await PlaceMarks::ReadAsync(journal_->Snapshot(), files_, std::move(places), cancel);
  if (!marks.IsOk()) co_return marks.Error();
  for (std::size_t i = 0; i < changes.Updates.size(); ++i) {
    const auto& [old, updated] = changes.Updates[i];
    const JournalParser::DecimalMarks& at = marks.Value()[i];
    const Record written = AsWritten(updated, &old).WithSource(*old.Source);
    blocks.push_back(Block{*old.Source, serializer_->Serialize(written, at), old.Payee,
                           serializer_->Serialize(old, at)});
  }
  for (const Record& record : changes.Deletions) {
    blocks.push_back(Block{*record.Source, QString(), record.Payee});
  }
  // A block is changed once: a second change at the same offset would land on its neighbour.
  std::set<std::pair<QString, std::int64_t>> seen;
  for (const Block& block : blocks) {
    if (!seen.emplace(FullPath(block.Source.File), block.Source.StartOffset).second) {
      co_return Error{ErrorCode::RecordRepo::Update,
                      QStringLiteral("Record ") + block.Payee +
                          QStringLiteral(" is changed twice in one operation")};
    }
  }
  // From the end of each file towards its start, so the offsets not yet used stay valid.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& left, const Block& right) {
    return left.Source.StartOffset > right.Source.StartOffset;
  });

  if (!blocks.empty()) {
    std::vector<JournalBlockWriter::Change> rewrites;
    rewrites.reserve(blocks.size());
    QStringList files;
    for (const Block& block : blocks) {
      rewrites.push_back(JournalBlockWriter::ReplaceRecord(block.Source, block.Text, block.ReadAs));
      if (!files.contains(block.Source.File)) files.append(block.Source.File);
    }
    JournalBlockWriter writer(files_);
    const std::vector<Result<Unit>> results =
        co_await writer.RewriteAsync(std::move(rewrites), cancel);
    for (const Result<Unit>& result : results) {
      if (JournalBlockWriter::IsChangedOnDisk(result)) {
        // While writes are refused the files are not the journal's to read again.
        std::optional<Error> refused = journal_->WriteRefusal(ErrorCode::JournalRepo::WriteRefused);
        if (refused) co_return *refused;
        // Nothing was written; the journal is read again so the next attempt sees the files.
        const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
        if (!reloaded.IsOk()) co_return reloaded.Error();
        co_return Error{ErrorCode::RecordRepo::Update, result.Error().Message};
      }
    }
    QStringList failed;
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (results[i].IsOk()) continue;
      failed.append(QStringLiteral("Failed to update ") + blocks[i].Payee + QStringLiteral(": ") +
                    results[i].Error().Message);
    }
    if (!failed.isEmpty()) {
      Error failure{ErrorCode::RecordRepo::Update,
                    QStringLiteral("Nothing was changed: ") + failed.join(QStringLiteral("; "))};
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
    // Appends after this end with a full reload, which reads these files too.
    Result<Unit> reread = Unit::Value;
    if (changes.Additions.empty()) reread = co_await journal_->ReloadChangedAsync(files, cancel);
    if (!reread.IsOk()) {
      Error failure{ErrorCode::RecordRepo::Update, reread.Error().Message};
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
  }

  // The appends are part of the same operation: a failed one takes the rewrites back too.
  const Result<int> added =
      co_await AddManyInTurnAsync(std::move(changes.Additions), cancel, /*publish=*/false);
  if (!added.IsOk()) co_return added.Error();
  co_await PublishAsync(std::move(commit_message));
  co_return total;
}

// ---- updating and moving ----

QCoro::Task<Result<Record>> RecordRepo::UpdateInTurnAsync(Record updated, std::optional<Record> old,
                                                          bool publish,
                                                          std::optional<QString> commit_message,
                                                          CancellationToken cancel) {
  journal_->RequireWriteTurn("Update");
  if (std::optional<QString> problem = JournalSerializer::UnwritableAccounts(updated)) {
    co_return Error{ErrorCode::RecordRepo::Update, *problem};
  }
  updated = AsWritten(updated, old ? &*old : nullptr);
  const Record lookup = old ? *old : updated;
  const Option<Record> stored = FindStored(lookup);
  if (!stored.HasValue() || !stored.Value().Source) {
    co_return Error{ErrorCode::RecordRepo::Update, NotFoundForWriting()};
  }
  const SourceLocation location = *stored.Value().Source;

  // A record keeps its file while it keeps its year: only a new year sends it to the file of that
  // year. (The year's file may be another one when the year's records are spread over several.)
  if (updated.Date.year() != stored.Value().Date.year()) {
    const Result<QString> destination =
        co_await ResolveYearDestinationInTurnAsync(updated.Date.year(), cancel);
    if (!destination.IsOk()) {
      Error failure = destination.Error();
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
    if (!PathsEqual(destination.Value(), location.File)) {
      co_return co_await MoveRecordInTurnAsync(std::move(updated), location, destination.Value(),
                                               publish, std::move(commit_message), cancel);
    }
  }

  // Amounts are written with the decimal marks declared before the record's place in its file.
  JournalParser::DecimalMarks marks;
  // The file read for them is the one the write then works on.
  std::optional<std::pair<QString, QByteArray>> file_read;
  if (!journal_->Snapshot()->DecimalMarks.isEmpty()) {
    const Result<QByteArray> read = co_await files_->ReadAllBytesAsync(location.File, cancel);
    if (!read.IsOk()) co_return read.Error();
    file_read.emplace(location.File, read.Value());
    if (const std::optional<QByteArrayView> body = JournalFileLayout::Body(read.Value())) {
      marks = journal_->Snapshot()->MarksAt(location.File, *body, location.StartOffset);
    } else {
      marks = journal_->Snapshot()->DecimalMarks;
    }
  }
  // The stored location carries the block's amount column and trailing blank line over; what the
  // stored record writes as tells which lines the edit changes.
  const QString text = serializer_->Serialize(updated.WithSource(location), marks);
  const QString read_as = serializer_->Serialize(stored.Value(), marks);
  const ContentKey key = KeyOf(updated);
  if (text == read_as && updated.Date == stored.Value().Date) {
    // Nothing to change: nothing is written.
    if (publish) {
      QString message = UpdateMessage(commit_message, updated);
      co_await PublishAsync(std::move(message));
    }
    co_return stored.Value();
  }

  std::vector<JournalBlockWriter::Change> change{
      JournalBlockWriter::ReplaceRecord(location, text, read_as)};
  // Same date, same file, and the text reads back as the record: the file written whole is the
  // entire operation. Otherwise (a new date sorts the file after, a second write; a text that may
  // not be found again) the undo log keeps the way back.
  if (updated.Date == lookup.Date && ReadsBackAlone(text, location.File, marks, updated)) {
    journal_->ExpectOneWholeFileWrite();
  }
  const Result<Unit> written =
      co_await WriteBlocksAsync(std::move(change), cancel, std::move(file_read));
  if (!written.IsOk()) co_return written.Error();
  const Result<Unit> reparsed = co_await journal_->ReparseFileAsync(location.File, cancel);
  if (!reparsed.IsOk()) {
    Error failure = reparsed.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  // The rewritten block starts where the old one did; which of its look-alikes it is survives
  // the sort below.
  std::optional<std::size_t> rank;
  {
    const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
    const std::vector<const Record*> matches = MatchesInFile(*snapshot, key, location.File);
    for (std::size_t i = 0; i < matches.size(); ++i) {
      if (matches[i]->Source->StartOffset == location.StartOffset) rank = i;
    }
  }

  if (updated.Date != lookup.Date) {
    const Result<Unit> sorted =
        co_await SortFileByDateInTurnAsync(location.File, cancel, location.StartOffset);
    if (!sorted.IsOk()) {
      Error failure = sorted.Error();
      co_return co_await journal_->UndoOperationAsync(std::move(failure));
    }
  }

  Option<Record> found = FindWritten(key, location.File, rank);
  if (!found.HasValue()) {
    Error failure{ErrorCode::RecordRepo::Update, NotFoundAfterWriting()};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (!ReadsAsWritten(found.Value(), updated)) {
    Error failure{ErrorCode::RecordRepo::Update, ReadsDifferently(location.File)};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }
  if (publish) {
    QString message = UpdateMessage(commit_message, updated);
    co_await PublishAsync(std::move(message));
  }
  co_return std::move(found).Value();
}

QCoro::Task<Result<Record>> RecordRepo::MoveRecordInTurnAsync(Record updated, SourceLocation stored,
                                                              QString destination, bool publish,
                                                              std::optional<QString> commit_message,
                                                              CancellationToken cancel) {
  journal_->RequireWriteTurn("MoveRecord");
  const ContentKey key = KeyOf(updated);
  const std::size_t rank = MatchesInFile(*journal_->Snapshot(), key, destination).size();

  // Both files change in one operation: should either write fail (or the move be cancelled),
  // every file goes back as it was, so the record never stands in both files or in neither.
  std::optional<Error> failure;
  std::exception_ptr raised;
  try {
    const Result<Unit> appended = co_await AppendRecordInTurnAsync(updated, destination, cancel);
    if (!appended.IsOk()) {
      failure = appended.Error();
    } else {
      std::vector<JournalBlockWriter::Change> change{
          JournalBlockWriter::ReplaceRecord(stored, QString())};
      const Result<Unit> cut = co_await WriteBlocksAsync(std::move(change), cancel);
      if (!cut.IsOk()) failure = cut.Error();
    }
  } catch (...) {
    raised = std::current_exception();
  }
  if (raised) {
    Error undone{ErrorCode::RecordRepo::Update, QString()};
    co_await journal_->UndoOperationAsync(std::move(undone));
    std::rethrow_exception(raised);
  }
  if (failure) {
    Error reported = std::move(*failure);
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }

  const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) {
    Error reported = reloaded.Error();
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }

  Option<Record> found = FindWritten(key, destination, rank);
  if (!found.HasValue()) {
    Error reported{ErrorCode::RecordRepo::Update, NotFoundAfterWriting()};
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }
  if (!ReadsAsWritten(found.Value(), updated)) {
    Error reported{ErrorCode::RecordRepo::Update, ReadsDifferently(destination)};
    co_return co_await journal_->UndoOperationAsync(std::move(reported));
  }
  if (publish) {
    QString message = UpdateMessage(commit_message, updated);
    co_await PublishAsync(std::move(message));
  }
  co_return std::move(found).Value();
}

// ---- deleting ----

QCoro::Task<Result<Unit>> RecordRepo::DeleteInTurnAsync(RecordId id, CancellationToken cancel) {
  journal_->RequireWriteTurn("Delete");
  const Option<Record> found = journal_->FindById(id);
  if (!found.HasValue()) {
    co_return Error::NotFound(QStringLiteral("Record ") + id.ToString() +
                              QStringLiteral(" not found"));
  }
  const std::optional<SourceLocation>& source = found.Value().Source;
  if (!source) {
    co_return Error{ErrorCode::RecordRepo::Delete, QStringLiteral("Record has no source location")};
  }
  std::vector<JournalBlockWriter::Change> change{
      JournalBlockWriter::ReplaceRecord(*source, QString())};
  const Result<Unit> cut = co_await WriteBlocksAsync(std::move(change), cancel);
  if (!cut.IsOk()) co_return cut;
  const Result<Unit> reparsed = co_await journal_->ReparseFileAsync(source->File, cancel);
  if (!reparsed.IsOk()) co_return reparsed;
  co_await PublishAsync(QStringLiteral("Delete record"));
  co_return Unit::Value;
}

QCoro::Task<Result<int>> RecordRepo::DeleteManyInTurnAsync(std::vector<RecordId> ids, bool publish,
                                                           CancellationToken cancel) {
  journal_->RequireWriteTurn("DeleteMany");
  if (ids.empty()) co_return 0;
  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();

  QStringList errors;
  std::vector<Record> kept;
  // A block is cut once: cutting the same offset again would take the neighbour that moved up
  // into its place.
  std::set<std::pair<QString, std::int64_t>> blocks;
  for (const RecordId& id : ids) {
    const Option<Record> found = snapshot->FindById(id);
    if (!found.HasValue()) {
      errors.append(QStringLiteral("Record ") + id.ToString() + QStringLiteral(" not found"));
      continue;
    }
    const Record& record = found.Value();
    if (!record.Source) {
      errors.append(QStringLiteral("Record ") + id.ToString() +
                    QStringLiteral(" has no source location"));
      continue;
    }
    if (!blocks.emplace(FullPath(record.Source->File), record.Source->StartOffset).second) continue;
    kept.push_back(record);
  }
  // From the end of each file towards its start, so the offsets not yet used stay valid.
  std::stable_sort(kept.begin(), kept.end(), [](const Record& left, const Record& right) {
    return left.Source->StartOffset > right.Source->StartOffset;
  });

  // Every cut of one file is made in memory and the file written once (the same bytes as one
  // cut after another).
  std::vector<JournalBlockWriter::Change> cuts;
  cuts.reserve(kept.size());
  for (const Record& record : kept) {
    cuts.push_back(JournalBlockWriter::ReplaceRecord(*record.Source, QString()));
  }
  JournalBlockWriter writer(files_);
  const std::vector<Result<Unit>> results = co_await writer.RewriteAsync(std::move(cuts), cancel);
  int deleted = 0;
  for (const Result<Unit>& result : results) {
    if (JournalBlockWriter::IsChangedOnDisk(result)) {
      // While writes are refused the files are not the journal's to read again.
      std::optional<Error> refused = journal_->WriteRefusal(ErrorCode::JournalRepo::WriteRefused);
      if (refused) co_return *refused;
      // Nothing was written; the journal is read again so the next attempt sees the file.
      const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
      if (!reloaded.IsOk()) co_return reloaded.Error();
      co_return result.Error();
    }
  }
  QStringList failed;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (!results[i].IsOk()) {
      failed.append(QStringLiteral("Failed to delete ") + kept[i].Id.ToString() +
                    QStringLiteral(": ") + results[i].Error().Message);
    } else {
      ++deleted;
    }
  }
  if (!failed.isEmpty()) {
    // All or nothing: the files already written get their records back.
    errors.append(failed);
    Error failure{ErrorCode::RecordRepo::DeleteMany,
                  QStringLiteral("Nothing was deleted: ") + errors.join(QStringLiteral("; "))};
    co_return co_await journal_->UndoOperationAsync(std::move(failure));
  }

  const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
  if (!reloaded.IsOk()) co_return reloaded.Error();
  if (!errors.isEmpty()) {
    co_return Error{ErrorCode::RecordRepo::DeleteMany, errors.join(QStringLiteral("; "))};
  }
  if (publish) {
    QString message = QStringLiteral("Delete ") + QString::number(deleted) +
                      (deleted == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
    co_await PublishAsync(std::move(message));
  }
  co_return deleted;
}

QCoro::Task<Result<Unit>> RecordRepo::WriteBlocksAsync(
    std::vector<JournalBlockWriter::Change> changes, CancellationToken cancel,
    std::optional<std::pair<QString, QByteArray>> read) {
  JournalBlockWriter writer(files_);
  if (read) writer.AlreadyRead(std::move(read->first), std::move(read->second));
  const std::vector<Result<Unit>> results =
      co_await writer.RewriteAsync(std::move(changes), cancel);
  for (const Result<Unit>& result : results) {
    if (!result.IsOk()) {
      if (JournalBlockWriter::IsChangedOnDisk(result)) {
        // While writes are refused the files are not the journal's to read again.
        std::optional<Error> refused = journal_->WriteRefusal(ErrorCode::JournalRepo::WriteRefused);
        if (refused) co_return *refused;
        // Refused before any write: read the journal again so what the user sees is the file.
        const Result<Unit> reloaded = co_await journal_->ReloadAsync(cancel);
        if (!reloaded.IsOk()) co_return reloaded;
      }
      co_return result;
    }
  }
  co_return Unit::Value;
}

// ---- keeping files in date order ----

RecordRepo::TransactionBlocks RecordRepo::SplitIntoTransactionBlocks(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  TransactionBlocks result;
  for (const JournalFileLayout::Piece& piece : JournalFileLayout::Pieces(bytes)) {
    QString piece_text = QString::fromUtf8(bytes.sliced(piece.From, piece.To - piece.From));
    if (piece.What == JournalFileLayout::Piece::Kind::Lead) {
      result.Preamble = std::move(piece_text);
    } else {
      const bool moves = piece.What == JournalFileLayout::Piece::Kind::Record;
      result.Blocks.push_back(TransactionBlock{piece.Date, std::move(piece_text), moves});
    }
  }
  return result;
}

QCoro::Task<Result<Unit>> RecordRepo::SortFileByDateInTurnAsync(QString path,
                                                                CancellationToken cancel,
                                                                std::optional<qint64> edited) {
  journal_->RequireWriteTurn("SortFileByDate");
  const Result<QByteArray> read = co_await files_->ReadAllBytesAsync(path, cancel);
  if (!read.IsOk()) co_return read.Error();
  // A file kept in another order than by date (by section, say) keeps it through an edit.
  if (edited && !JournalFileLayout::InDateOrderApartFrom(read.Value(), *edited)) {
    co_return Unit::Value;
  }
  std::optional<QByteArray> sorted = JournalFileLayout::SortedByDate(read.Value());
  if (!sorted) co_return Unit::Value;
  const Result<Unit> written =
      co_await files_->WriteAllBytesAsync(path, std::move(*sorted), cancel);
  if (!written.IsOk()) co_return written;
  co_return co_await journal_->ReparseFileAsync(path, cancel);
}

bool RecordRepo::IsYearJournalFileName(const QString& path) { return IsYearJournalFile(path); }

bool RecordRepo::PathsEqual(const QString& left, const QString& right) {
  return FullPath(left) == FullPath(right);
}

// ---- events ----

QCoro::Task<> RecordRepo::PublishAsync(QString commit_message) {
  // The operation is whole before anything commits it.
  journal_->CompleteOperation();
  const JournalChangedEvent changed(std::move(commit_message));
  co_await bus_->PublishCore(changed);
}

// ---- the write queue: each public write takes the journal's write turn ----

QCoro::Task<Result<Record>> RecordRepo::AddAsync(Record record, bool publish,
                                                 CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await AddInTurnAsync(std::move(record), publish, std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::AddManyAsync(std::vector<Record> records,
                                                  CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await AddManyInTurnAsync(std::move(records), std::move(cancel));
}

QCoro::Task<Result<Record>> RecordRepo::UpdateAsync(Record updated) {
  return UpdateAsync(std::move(updated), std::nullopt);
}

QCoro::Task<Result<Record>> RecordRepo::UpdateAsync(Record updated, std::optional<Record> old,
                                                    bool publish,
                                                    std::optional<QString> commit_message,
                                                    CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await UpdateInTurnAsync(std::move(updated), std::move(old), publish,
                                       std::move(commit_message), std::move(cancel));
}

QCoro::Task<Result<Unit>> RecordRepo::DeleteAsync(RecordId id, CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await DeleteInTurnAsync(std::move(id), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::DeleteManyAsync(std::vector<RecordId> ids,
                                                     CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await DeleteManyInTurnAsync(std::move(ids), true, std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await ApplyChangesInTurnAsync(std::move(changes), std::move(commit_message),
                                             std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAsync(ChangeSet changes, QString commit_message,
                                                       InTurnStep before,
                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  QCoro::Task<Result<int>> operation = ApplyChangesAfterInTurnAsync(
      turn, std::move(changes), std::move(commit_message), std::move(before), cancel);
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<int>> RecordRepo::ApplyChangesAfterInTurnAsync(
    const JournalRepo::WriteTurn& turn, ChangeSet changes, QString commit_message,
    InTurnStep before, CancellationToken cancel) {
  if (before) {
    QCoro::Task<Result<Unit>> step = before(turn);
    const Result<Unit> done = co_await std::move(step);
    if (!done.IsOk()) co_return done.Error();
  }
  const bool empty =
      changes.Updates.empty() && changes.Deletions.empty() && changes.Additions.empty();
  const QString message = commit_message;
  const Result<int> written =
      co_await ApplyChangesInTurnAsync(std::move(changes), std::move(commit_message), cancel);
  if (written.IsOk() && empty && before) co_await PublishAsync(message);
  co_return written;
}

QCoro::Task<Result<int>> RecordRepo::DeleteManyAsync(const JournalRepo::WriteTurn& /*turn*/,
                                                     std::vector<RecordId> ids,
                                                     CancellationToken cancel) {
  return DeleteManyInTurnAsync(std::move(ids), true, std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::DeleteManyUnannouncedAsync(
    const JournalRepo::WriteTurn& /*turn*/, std::vector<RecordId> ids, CancellationToken cancel) {
  return DeleteManyInTurnAsync(std::move(ids), false, std::move(cancel));
}

QCoro::Task<Result<Unit>> RecordRepo::SortFileByDateAsync(QString path, CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await SortFileByDateInTurnAsync(std::move(path), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::RenameAccountInRecordsAsync(AccountPath old_path,
                                                                 AccountPath new_path,
                                                                 CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameAccountInRecordsAsync(std::move(old_path), std::move(new_path),
                                                           std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::RenameCategoryInRecordsAsync(QString old_name,
                                                                  QString new_name,
                                                                  CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameCategoryInRecordsAsync(std::move(old_name),
                                                            std::move(new_name), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::RenameCategoryGroupInRecordsAsync(GroupName old_group,
                                                                       GroupName new_group,
                                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.RenameCategoryGroupInRecordsAsync(
      std::move(old_group), std::move(new_group), std::move(cancel));
}

QCoro::Task<Result<int>> RecordRepo::ReassignCategoryToUnassignedAsync(QString name,
                                                                       CancellationToken cancel) {
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  co_return co_await rewriter_.ReassignCategoryToUnassignedAsync(std::move(name),
                                                                 std::move(cancel));
}

}  // namespace quintavel
