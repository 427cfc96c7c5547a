/*
 * Answers questions about one loaded journal state: which record a caller means, which file a year
 * belongs to, which lines went unread, and which decimal marks hold at a place in a file. Nothing
 * here changes the snapshot. The date-bound lookups narrow the records with RecordsOn and then
 * test the candidates themselves, since that range may be the whole list. FindStored tries the
 * source location first and falls back on FindByContent. Paths are brought to one full form before
 * they are compared or used as keys into MarksFromOutside.
 */
#include "Infrastructure/Persistence/JournalSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <numeric>

#include "Infrastructure/Persistence/JournalFileLayout.h"

namespace quintavel {

namespace {

// Absolute, with "." and ".." folded away; links are not resolved. The same form the file walker
// records, so paths taken from records, callers and LoadedFiles compare alike.
QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Records name their file as it was handed to the parser; most share a handful of spellings, so
// each spelling is made absolute once per scan.
class FullPathMatcher {
 public:
  explicit FullPathMatcher(const QString& wanted)
      : wanted_(wanted), wanted_full_(FullPath(wanted)) {}

  bool Matches(const QString& file) {
    // An identical spelling needs neither the cache nor a path computation.
    if (file == wanted_) return true;
    auto known = cache_.constFind(file);
    // With /data as the working directory, "./a.journal" and "a.journal" both become
    // "/data/a.journal" and match; each spelling has its own cache entry. Filling the cache is why
    // Matches is not const, so each search makes its own matcher.
    if (known == cache_.cend()) known = cache_.insert(file, FullPath(file) == wanted_full_);
    return *known;
  }

 private:
  QString wanted_;
  QString wanted_full_;
  QHash<QString, bool> cache_;
};

// The parser reads a header without memo as an empty memo, while a record built in memory may
// have none at all; both mean the same text.
bool SameMemo(const std::optional<QString>& a, const std::optional<QString>& b) {
  return a.value_or(QString()) == b.value_or(QString());
}

// Only the first non-virtual posting counts: if it has no amount the answer is empty, even when a
// later posting has one. A record with virtual postings only gives empty too.
std::optional<Decimal> FirstRealAmount(const Record& record) {
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    if (!posting.Amount) return std::nullopt;
    return posting.Amount->Amount;
  }
  return std::nullopt;
}

}  // namespace

JournalSnapshot::RecordRange JournalSnapshot::RecordsOn(const QDate& date) const {
  // Halving needs date order, so an unsorted list comes back whole. Callers must therefore still
  // check the date of each record they get.
  if (!RecordsSorted) return {Records.cbegin(), Records.cend()};
  const auto first = std::lower_bound(
      Records.cbegin(), Records.cend(), date,
      [](const Record& record, const QDate& wanted) { return record.Date < wanted; });
  // For days 3, 5, 5, 9 and a wanted 5, the bounds are positions 1 and 3, which gives both
  // records. For a wanted 6 both bounds are position 3, an empty range.
  const auto last = std::upper_bound(
      first, Records.cend(), date,
      [](const QDate& wanted, const Record& record) { return wanted < record.Date; });
  return {first, last};
}

std::optional<QString> JournalSnapshot::PricesJournalPath() const {
  if (!MainJournalPath) return std::nullopt;
  const qsizetype slash = MainJournalPath->lastIndexOf(u'/');
  // A bare file name has no folder part to keep, so the result is a bare name as well.
  if (slash < 0) return QStringLiteral("prices.journal");
  return MainJournalPath->left(slash + 1) + QStringLiteral("prices.journal");
}

YearTarget JournalSnapshot::FindYearTarget(int year) const {
  const QString wanted = QString::number(year) + QStringLiteral(".journal");
  for (const QString& path : LoadedFiles) {
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return YearTarget::File{path};
  }
  const Record* latest = nullptr;
  for (const Record& record : Records) {
    // A record without a source cannot name a file, so it does not take part even if it is the
    // latest of the year.
    if (!record.Source || record.Date.year() != year) continue;
    // The strict comparison keeps the earliest listed of several records sharing the latest date.
    // The scan does not depend on Records being sorted.
    if (latest == nullptr || record.Date > latest->Date) latest = &record;
  }
  if (latest != nullptr) return YearTarget::File{latest->Source->File};
  return YearTarget::None{};
}

Option<Record> JournalSnapshot::FindById(const RecordId& id) const {
  for (const Record& record : Records) {
    if (record.Id == id) return Some(record);
  }
  return {};
}

Option<Record> JournalSnapshot::FindByContent(const QDate& date, const QString& payee,
                                              const std::optional<QString>& memo,
                                              const QStringList& accounts,
                                              const std::optional<Decimal>& amount,
                                              const std::optional<QString>& file) const {
  // Built only when a file is asked for; an empty matcher means records of any file, and records
  // without a source, qualify.
  std::optional<FullPathMatcher> in_file;
  if (file) in_file.emplace(*file);
  const RecordRange on_date = RecordsOn(date);
  for (auto it = on_date.first; it != on_date.second; ++it) {
    const Record& record = *it;
    if (record.Date != date || record.Payee != payee || !SameMemo(record.Memo(), memo)) continue;
    if (in_file && (!record.Source || !in_file->Matches(record.Source->File))) continue;
    // This is a subset test: the record may have further postings, an empty list accepts every
    // record, and a name listed twice is satisfied by a single posting.
    const bool has_accounts =
        std::all_of(accounts.cbegin(), accounts.cend(), [&](const QString& name) {
          return std::any_of(
              record.Postings->cbegin(), record.Postings->cend(), [&](const Posting& posting) {
                return posting.Account.ToString().compare(name, Qt::CaseInsensitive) == 0;
              });
        });
    if (!has_accounts) continue;
    if (amount) {
      const std::optional<Decimal> first = FirstRealAmount(record);
      // Once an amount is asked for, a record whose first real posting has none is rejected.
      // Without one, amounts are not looked at.
      if (!first || *first != *amount) continue;
    }
    return Some(record);
  }
  return {};
}

Option<Record> JournalSnapshot::FindByLocation(const SourceLocation& location) const {
  FullPathMatcher in_file(location.File);
  for (const Record& record : Records) {
    // The offset is compared first because it is a plain number, which spares most records the
    // path lookup.
    if (record.Source && record.Source->StartOffset == location.StartOffset &&
        in_file.Matches(record.Source->File)) {
      return Some(record);
    }
  }
  return {};
}

Option<Record> JournalSnapshot::FindStored(const Record& record) const {
  if (record.Source) {
    // Only a record of the same date can have the same content.
    FullPathMatcher in_file(record.Source->File);
    const RecordRange on_date = RecordsOn(record.Date);
    for (auto it = on_date.first; it != on_date.second; ++it) {
      if (it->Source && it->Source->StartOffset == record.Source->StartOffset &&
          in_file.Matches(it->Source->File)) {
        // The location alone is not enough: after the file's text has shifted, another record may
        // start at the same offset.
        if (SameContent(*it, record)) return Some(*it);
        // The record at that location has other content, so the search by location ends here and
        // the content search below takes over.
        break;
      }
    }
  }
  QStringList accounts;
  for (const Posting& posting : *record.Postings) accounts.append(posting.Account.ToString());
  // This match is looser than SameContent: accounts ignore case and order, and only the first real
  // amount is compared. An empty amount here drops that condition instead of demanding a record
  // without one.
  return FindByContent(record.Date, record.Payee, record.Memo(), accounts, FirstRealAmount(record),
                       record.Source ? std::optional<QString>(record.Source->File) : std::nullopt);
}

bool JournalSnapshot::SameContent(const Record& a, const Record& b) {
  if (a.Date != b.Date || a.Payee != b.Payee || !SameMemo(a.Memo(), b.Memo())) return false;
  // Equal sizes must be settled first, as the loop uses one index for both lists.
  if (a.Postings->size() != b.Postings->size()) return false;
  for (std::size_t i = 0; i < a.Postings->size(); ++i) {
    const Posting& left = (*a.Postings)[i];
    const Posting& right = (*b.Postings)[i];
    // Postings are compared pairwise, so the same postings in another order count as different
    // content.
    if (left.Account != right.Account || left.Amount != right.Amount) return false;
  }
  return true;
}

int JournalSnapshot::SkippedLineCount() const {
  int count = 0;
  // Sums the per-file counts rather than the size of SkippedLines, which keeps only the first few
  // lines of each file.
  for (const int per_file : SkippedLineCounts) count += per_file;
  return count;
}

QString JournalSnapshot::UnreadLinesNotice(const QString& folder) const {
  if (SkippedLines.empty()) return {};
  // Files in the order their first unread line was met, which is reading order.
  QStringList files;
  for (const SkippedLine& line : SkippedLines) {
    if (!files.contains(line.File)) files.append(line.File);
  }
  constexpr int kFilesNamed = 3;
  const QDir base(folder);
  QStringList parts;
  // first() must not be asked for more than the list holds, hence the minimum. With five files,
  // three are described and the ending reads "; and 2 more files".
  for (const QString& file : files.first(std::min<qsizetype>(files.size(), kFilesNamed))) {
    const auto first = std::find_if(SkippedLines.begin(), SkippedLines.end(),
                                    [&](const SkippedLine& line) { return line.File == file; });
    // A file gets here by having at least one kept line, so 1 is the fallback when it has no
    // count.
    const int count = SkippedLineCounts.value(file, 1);
    const QString name = folder.isEmpty() ? file : base.relativeFilePath(file);
    parts.append(
        QStringLiteral("%1, %2 (first: line %3, %4: \"%5\")")
            .arg(name,
                 count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count),
                 QString::number(first->LineNumber), first->Reason,
                 first->Context.trimmed().left(60)));
  }
  QString notice = QStringLiteral("Some journal lines were not read and are kept as written: ") +
                   parts.join(QStringLiteral("; "));
  if (files.size() > kFilesNamed) {
    notice += QStringLiteral("; and %1 more files").arg(files.size() - kFilesNamed);
  }
  return notice + u'.';
}

JournalParser::DecimalMarks JournalSnapshot::MarksAt(const QString& path, QByteArrayView body,
                                                     qint64 offset) const {
  // One offset in gives exactly one result out, so front() is there to take.
  return std::move(MarksAtEach(path, body, {offset}).front());
}

std::vector<JournalParser::DecimalMarks> JournalSnapshot::MarksAtEach(
    const QString& path, QByteArrayView body, const std::vector<qint64>& offsets) const {
  // Sorts positions rather than the offsets themselves, so each result can go back to its caller's
  // slot. Offsets {500, 100} give the order {1, 0}: the place at 100 is worked out first and
  // stored in result[1].
  std::vector<std::size_t> order(offsets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&offsets](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  // Static, so that the reference below has a list to bind to when the file has no marks from
  // outside.
  static const std::vector<JournalFileWalker::MarksPoint> kNone;
  const auto found = MarksFromOutside.constFind(FullPath(path));
  const std::vector<JournalFileWalker::MarksPoint>& points =
      found == MarksFromOutside.cend() ? kNone : *found;

  std::vector<JournalParser::DecimalMarks> result(offsets.size());
  // The walk goes forward once: from each place (or a point where marks come in from outside,
  // which stand for all that came before) on to the next.
  JournalParser::DecimalMarks marks;
  qint64 at = 0;
  std::size_t next_point = 0;
  for (const std::size_t index : order) {
    // An offset past the end is read as the end of the body, a negative one as its start.
    const qint64 offset = std::clamp<qint64>(offsets[index], 0, body.size());
    // Points must be in ascending offset order. One lying exactly at the offset already applies,
    // and of several passed at once the last wins.
    while (next_point < points.size() && points[next_point].Offset <= offset) {
      marks = points[next_point].Marks;
      at = std::clamp<qint64>(points[next_point].Offset, 0, body.size());
      ++next_point;
    }
    // Only the text from `at` to `offset` is read, on top of the marks carried so far. With
    // offsets 100 and 500 and a point at 300, it reads 0 to 100, then takes the point's marks and
    // reads 300 to 500.
    marks = JournalFileLayout::DecimalMarksBefore(body, offset, marks, at);
    at = offset;
    result[index] = marks;
  }
  return result;
}

JournalParser::DecimalMarks JournalSnapshot::StartMarks(const QString& path) const {
  const auto points = MarksFromOutside.constFind(FullPath(path));
  // A first point further in takes effect only there, so the file still starts with no marks from
  // outside.
  if (points == MarksFromOutside.cend() || points->empty() || points->front().Offset != 0) {
    return {};
  }
  return points->front().Marks;
}

bool JournalSnapshot::MarksChangeInside(const QString& path) const {
  const auto points = MarksFromOutside.constFind(FullPath(path));
  if (points == MarksFromOutside.cend()) return false;
  // A point at offset 0 is the starting state that StartMarks reports, not a change inside the
  // file.
  return std::any_of(points->cbegin(), points->cend(),
                     [](const JournalFileWalker::MarksPoint& point) { return point.Offset > 0; });
}

}  // namespace quintavel
