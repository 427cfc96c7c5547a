#include "Infrastructure/Persistence/PartialReparse.h"

#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <variant>

#include "Infrastructure/Persistence/JournalRecordOrder.h"

namespace quintavel {

using journal_order::FullPath;
using journal_order::RecordOrder;

namespace {

// Records kept through an edit: `Count` records from `From` in the old list go to `To` in the
// new one.
struct KeptRun {
  std::size_t From = 0;
  std::size_t To = 0;
  std::size_t Count = 0;
};

// The bytes the parser reads: after a UTF-8 byte-order mark. None for text in a wide encoding,
// whose offsets count another form of the text.
std::optional<QByteArrayView> ParsedBody(const QByteArray& bytes) {
  const std::optional<qsizetype> start = FileDigest::BodyStart(bytes);
  if (!start) return std::nullopt;
  return QByteArrayView(bytes).sliced(*start);
}

// Line breaks in `text` as the parser counts them: "\r\n", a lone "\r" or "\n".
int CountLineBreaks(QByteArrayView text) {
  int count = 0;
  const char* const data = text.data();
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      ++count;
    } else if (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')) {
      ++count;
    }
  }
  return count;
}

// Adds the decimal marks that the commodity directives of body[from, end) declare (`from` where
// a line starts) to `marks`; false when that cannot be told from the lines alone (a comment block
// there may hide a directive).
bool AddMarksBetween(QByteArrayView body, qsizetype from, qsizetype end, const QString& file,
                     JournalParser::DecimalMarks& marks) {
  static constexpr char kCommodity[] = "commodity";
  // Most texts end their lines with "\n" alone or "\r\n": lines are then found by the fast
  // search for "\n".
  const bool carriage_returns = std::memchr(body.data() + from, '\r', end - from) != nullptr;
  for (qsizetype at = from; at < end;) {
    qsizetype line_end = at;
    if (carriage_returns) {
      while (line_end < end && body[line_end] != '\n' && body[line_end] != '\r') ++line_end;
    } else {
      const void* found = std::memchr(body.data() + at, '\n', end - at);
      line_end = found ? static_cast<const char*>(found) - body.data() : end;
    }
    if (body[at] != 'c' && body[at] != 'C') {
      at = line_end + 1;
      continue;
    }
    const QByteArrayView line = body.sliced(at, line_end - at);
    if (line.trimmed() == "comment") return false;
    bool directive = line.size() > 9;
    for (int i = 0; i < 9 && directive; ++i) directive = (line[i] | 0x20) == kCommodity[i];
    if (directive) {
      const auto take = [&marks](ParseResult&& result) {
        if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
          if (commodity->DecimalMark) marks.insert(commodity->Commodity, *commodity->DecimalMark);
        }
        return true;
      };
      JournalParser::ParseRegion(body, JournalParser::Region{at, line_end, 0}, file, marks, take);
    }
    at = line_end + 1;
  }
  return true;
}

// The decimal marks that the commodity directives of body[0, end) declare, as the parser holds
// them when it reaches `end`; none when that cannot be told from the lines alone (a comment
// block there may hide a directive). `digest` is the body's: where it tells that every line at
// the left margin that starts with "c" or "C" lies in one of its runs of directive-like lines,
// only those runs are read.
std::optional<JournalParser::DecimalMarks> MarksBefore(QByteArrayView body, qsizetype end,
                                                       const QString& file,
                                                       const FileDigest& digest) {
  JournalParser::DecimalMarks marks;
  if (digest.MayHoldCommentBlocks()) {
    if (!AddMarksBetween(body, 0, end, file, marks)) return std::nullopt;
    return marks;
  }
  for (const auto& [first, last] : digest.DirectiveRuns()) {
    if (first >= end) break;
    // Up to the end of the run's last line.
    qsizetype stop = end;
    if (last < end) {
      const void* found = std::memchr(body.data() + last, '\n', end - last);
      if (found) stop = static_cast<const char*>(found) - body.data() + 1;
    }
    if (!AddMarksBetween(body, first, stop, file, marks)) return std::nullopt;
  }
  return marks;
}

// The positions in the old list of the records whose text lay in the stretch, in list order.
std::vector<std::size_t> ReplacedPositions(const PartialReparse::FileRecords& file,
                                           const PartialReparse::Stretch& stretch) {
  std::vector<std::size_t> gone(
      file.InFile.begin() + static_cast<std::ptrdiff_t>(stretch.ReplacedBegin),
      file.InFile.begin() + static_cast<std::ptrdiff_t>(stretch.ReplacedEnd));
  std::sort(gone.begin(), gone.end());
  return gone;
}

bool Contains(const std::vector<std::size_t>& sorted, std::size_t value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

// The old list's records of `date`, as positions [first, second).
std::pair<std::size_t, std::size_t> PositionsOn(const RecordList& records, const QDate& date) {
  const auto lower = std::partition_point(records.begin(), records.end(),
                                          [&date](const Record& r) { return r.Date < date; });
  const auto upper = std::partition_point(lower, records.end(),
                                          [&date](const Record& r) { return r.Date <= date; });
  return {static_cast<std::size_t>(lower - records.begin()),
          static_cast<std::size_t>(upper - records.begin())};
}

}  // namespace

PartialReparse::FileRecords PartialReparse::RecordsOfFile(const JournalSnapshot& current,
                                                          const QString& full_path) {
  FileRecords file;
  file.All = &current.Records;
  file.ByFile = journal_order::PositionsOf(current);
  const auto listed = file.ByFile->constFind(full_path);
  if (listed != file.ByFile->cend()) file.InFile = **listed;
  file.OfFile.assign(current.Records.size(), false);
  for (const std::size_t i : file.InFile) file.OfFile[i] = true;
  if (!file.InFile.empty()) file.Spelling = current.Records[file.InFile.front()].Source->File;
  return file;
}

std::optional<PartialReparse::Stretch> PartialReparse::FindChangedStretch(const FileDigest& before,
                                                                          const FileDigest& after,
                                                                          QByteArrayView new_body,
                                                                          const FileRecords& file) {
  const RecordList& old = *file.All;
  const std::vector<std::size_t>& in_file = file.InFile;
  const auto start_of = [&old](std::size_t i) { return old[i].Source->StartOffset; };
  // The bytes both texts share at their start and at their end (whole pieces of them).
  const auto [prefix, suffix] = FileDigest::SharedEnds(before, after);
  Stretch stretch;
  stretch.Shift = new_body.size() - before.BodySize();

  // The file's records are in the order of their text: both ends are found by halving. The
  // text before the last record that starts in the shared start reads alike in both, that
  // record's end included.
  const auto shared_start_end = std::partition_point(
      in_file.begin(), in_file.end(), [&](std::size_t i) { return start_of(i) <= prefix; });
  if (shared_start_end != in_file.begin()) {
    stretch.ReplacedBegin = static_cast<std::size_t>(shared_start_end - in_file.begin()) - 1;
    stretch.From = start_of(in_file[stretch.ReplacedBegin]);
    stretch.LinesBefore = old[in_file[stretch.ReplacedBegin]].Source->StartLine - 1;
  }
  stretch.ReplacedEnd = in_file.size();
  stretch.ToBefore = before.BodySize();
  stretch.ToEnd = true;
  const qsizetype unchanged_from = before.BodySize() - suffix;
  const auto first_unchanged =
      std::partition_point(in_file.begin() + static_cast<std::ptrdiff_t>(stretch.ReplacedBegin),
                           in_file.end(), [&](std::size_t i) {
                             return !(start_of(i) >= unchanged_from && start_of(i) > stretch.From);
                           });
  if (first_unchanged != in_file.end()) {
    stretch.ReplacedEnd = static_cast<std::size_t>(first_unchanged - in_file.begin());
    stretch.ToBefore = start_of(*first_unchanged);
    stretch.ToEnd = false;
  }
  stretch.ToAfter = stretch.ToBefore + stretch.Shift;
  if (stretch.ToAfter < stretch.From || stretch.ToAfter > new_body.size()) return std::nullopt;
  // The first unchanged header must still begin a line.
  if (stretch.ToAfter > 0 && stretch.ToAfter < new_body.size() &&
      new_body[stretch.ToAfter - 1] != '\n' && new_body[stretch.ToAfter - 1] != '\r') {
    return std::nullopt;
  }
  // The old text's lines up to a record's header are the ones before its first line.
  stretch.OldLinesBeforeEnd =
      stretch.ToEnd ? before.LineBreaks() : old[in_file[stretch.ReplacedEnd]].Source->StartLine - 1;
  stretch.LineShift =
      CountLineBreaks(new_body.sliced(stretch.From, stretch.ToAfter - stretch.From)) -
      (stretch.OldLinesBeforeEnd - stretch.LinesBefore);
  return stretch;
}

std::optional<PartialReparse::Region> PartialReparse::ParseStretch(
    QByteArrayView new_body, const Stretch& stretch, const QString& file,
    const JournalParser::DecimalMarks& marks, const JournalParser::Options& options) {
  Region region;
  bool readable = true;
  const auto take = [&](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      region.Records.push_back(std::move(record->Record));
      return true;
    }
    if (std::holds_alternative<CommentParseResult>(result)) return true;
    if (auto* skipped = std::get_if<SkippedParseResult>(&result)) {
      region.Skipped.push_back(std::move(*skipped));
      return true;
    }
    readable = false;
    return false;
  };
  const bool closed = JournalParser::ParseRegion(
      new_body, JournalParser::Region{stretch.From, stretch.ToAfter, stretch.LinesBefore}, file,
      marks, take, options);
  if (!closed || !readable) return std::nullopt;
  return region;
}

std::optional<PartialReparse::Renumbered> PartialReparse::NumberLookAlikes(
    const FileRecords& file, const Stretch& stretch, std::vector<Record>& fresh) {
  const RecordList& old = *file.All;
  const std::vector<std::size_t> gone = ReplacedPositions(file, stretch);
  // Only the dates of the records taken out and read again can see numbers change.
  std::vector<QDate> dates;
  for (const std::size_t i : gone) dates.push_back(old[i].Date);
  for (const Record& record : fresh) dates.push_back(record.Date);
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());

  Renumbered renumbered;
  for (const QDate& date : dates) {
    const auto [lo, hi] = PositionsOn(old, date);
    // The file's records of the date after the edit, in the order of its text: the kept ones
    // before the stretch, the ones read again, the kept ones after it. A file's records of one
    // date stand in the list in the order of its text.
    struct Member {
      const Record* Read = nullptr;
      Record* Fresh = nullptr;
      std::size_t Position = 0;
    };
    std::vector<Member> members;
    std::vector<const Record*> taken_out;
    std::size_t fresh_at = 0;
    for (std::size_t i = lo; i < hi; ++i) {
      if (!file.OfFile[i]) continue;
      if (Contains(gone, i)) {
        taken_out.push_back(&old[i]);
        continue;
      }
      if (old[i].Source->StartOffset >= stretch.From && fresh_at == 0) {
        fresh_at = members.size() + 1;
      }
      members.push_back(Member{&old[i], nullptr, i});
    }
    std::vector<Member> read_again;
    for (Record& record : fresh) {
      if (record.Date == date) read_again.push_back(Member{&record, &record, 0});
    }
    members.insert(members.begin() +
                       static_cast<std::ptrdiff_t>(fresh_at == 0 ? members.size() : fresh_at - 1),
                   read_again.begin(), read_again.end());

    // Only records that share a payee can share a content key. A record alone with its payee
    // among the file's records of the date, before and after the edit, is the first of its
    // content and keeps the id it has (one read again was numbered so by its own reading).
    QHash<QString, int> payees;
    for (const Member& member : members) ++payees[member.Read->Payee];
    for (const Record* record : taken_out) ++payees[record->Payee];
    // The contents whose numbers the edit may change: those of the records read again or taken
    // out that share their payee.
    QHash<const Record*, QString> keys;
    QSet<QString> touched;
    QSet<QString> touched_payees;
    const auto touch = [&](const Record& record) {
      if (payees.value(record.Payee) < 2) return;
      const QString key = JournalParser::WrittenContentKey(record);
      keys.insert(&record, key);
      touched.insert(key);
      touched_payees.insert(record.Payee);
    };
    for (const Member& member : read_again) touch(*member.Read);
    for (const Record* record : taken_out) touch(*record);
    if (touched.isEmpty()) continue;

    // A look-alike in another file: which of the two keeps the plain id is the walk's matter.
    for (std::size_t i = lo; i < hi; ++i) {
      if (file.OfFile[i] || !touched_payees.contains(old[i].Payee)) continue;
      if (touched.contains(JournalParser::WrittenContentKey(old[i]))) return std::nullopt;
    }

    QHash<QString, int> seen;
    for (const Member& member : members) {
      if (!touched_payees.contains(member.Read->Payee)) continue;
      auto key = keys.constFind(member.Read);
      if (key == keys.cend()) {
        key = keys.insert(member.Read, JournalParser::WrittenContentKey(*member.Read));
      }
      if (!touched.contains(*key)) continue;
      const RecordId id = RecordId::FromContent(*key, seen[*key]++);
      if (member.Fresh) {
        member.Fresh->Id = id;
      } else if (member.Read->Id != id) {
        // A kept record before the stretch keeps its number: its id should not have changed.
        if (member.Read->Source->StartOffset < stretch.From) return std::nullopt;
        renumbered.insert(member.Position, id);
      }
    }
  }
  return renumbered;
}

std::optional<PartialReparse::SkippedLines> PartialReparse::CarrySkippedLines(
    const JournalSnapshot& current, const QString& full_path, const QString& spelling,
    const Stretch& stretch, const std::vector<SkippedParseResult>& found) {
  constexpr int kKept = JournalSnapshot::kSkippedLinesKeptPerFile;
  SkippedLines carried;
  int old_count = 0;
  std::optional<QString> count_key;
  for (auto count = current.SkippedLineCounts.cbegin(); count != current.SkippedLineCounts.cend();
       ++count) {
    if (FullPath(count.key()) == full_path) {
      old_count += count.value();
      if (!count_key) count_key = count.key();
    } else {
      carried.Counts.insert(count.key(), count.value());
    }
  }
  if (old_count == 0 && found.empty()) {
    carried.Lines = current.SkippedLines;
    carried.Counts = current.SkippedLineCounts;
    return carried;
  }

  std::vector<JournalSnapshot::SkippedLine> known;
  std::optional<std::size_t> place;
  std::vector<JournalSnapshot::SkippedLine> others;
  for (const JournalSnapshot::SkippedLine& line : current.SkippedLines) {
    if (FullPath(line.File) == full_path) {
      if (!place) place = others.size();
      known.push_back(line);
    } else {
      others.push_back(line);
    }
  }
  // A line of the old stretch, by its number.
  const auto in_stretch = [&stretch](int line) {
    return line > stretch.LinesBefore && (stretch.ToEnd || line <= stretch.OldLinesBeforeEnd);
  };
  // The lines the snapshot did not keep come after the last one it kept: none may lie in the
  // stretch, where they would be counted out unseen.
  if (old_count > static_cast<int>(known.size())) {
    const int last_known = known.empty() ? 0 : known.back().LineNumber;
    if (stretch.ToEnd || stretch.OldLinesBeforeEnd > last_known) return std::nullopt;
  }
  std::vector<JournalSnapshot::SkippedLine> mine;
  int count = old_count;
  for (const JournalSnapshot::SkippedLine& line : known) {
    if (line.LineNumber <= stretch.LinesBefore) mine.push_back(line);
    if (in_stretch(line.LineNumber)) --count;
  }
  for (const SkippedParseResult& skipped : found) {
    mine.push_back(JournalSnapshot::SkippedLine{skipped.File, skipped.LineNumber, skipped.Reason,
                                                skipped.Context});
    ++count;
  }
  for (const JournalSnapshot::SkippedLine& line : known) {
    if (line.LineNumber <= stretch.LinesBefore || in_stretch(line.LineNumber)) continue;
    JournalSnapshot::SkippedLine moved = line;
    moved.LineNumber += stretch.LineShift;
    mine.push_back(std::move(moved));
  }
  if (mine.size() > static_cast<std::size_t>(kKept)) mine.resize(kKept);
  // Fewer kept than there are to keep: the next ones are lines the snapshot did not keep.
  if (static_cast<int>(mine.size()) < std::min(count, kKept)) return std::nullopt;

  const std::size_t at = place.value_or(others.size());
  carried.Lines.reserve(others.size() + mine.size());
  carried.Lines.insert(carried.Lines.end(), others.begin(),
                       others.begin() + static_cast<std::ptrdiff_t>(at));
  carried.Lines.insert(carried.Lines.end(), mine.begin(), mine.end());
  carried.Lines.insert(carried.Lines.end(), others.begin() + static_cast<std::ptrdiff_t>(at),
                       others.end());
  if (count > 0) carried.Counts.insert(count_key.value_or(spelling), count);
  return carried;
}

PartialReparse::Placed PartialReparse::PlaceFresh(const JournalSnapshot& current,
                                                  const FileRecords& file, const Stretch& stretch,
                                                  const std::vector<Record>& fresh) {
  const RecordList& old = *file.All;
  const std::vector<std::size_t> gone = ReplacedPositions(file, stretch);
  // The file's kept records after the stretch start `Shift` bytes later now.
  std::vector<std::size_t> moved(
      file.InFile.begin() + static_cast<std::ptrdiff_t>(stretch.ReplacedEnd), file.InFile.end());
  // A file kept in date order lists them in the list's order already.
  if (!std::is_sorted(moved.begin(), moved.end())) std::sort(moved.begin(), moved.end());
  const auto offset_now = [&](std::size_t i) {
    return old[i].Source->StartOffset + (Contains(moved, i) ? stretch.Shift : 0);
  };
  std::optional<RecordOrder> order;
  Placed placed;
  placed.reserve(fresh.size());
  for (const Record& record : fresh) {
    const auto [lo, hi] = PositionsOn(old, record.Date);
    std::size_t at = hi;
    std::optional<std::size_t> after_neighbour;
    std::optional<std::size_t> before_neighbour;
    for (std::size_t i = lo; i < hi; ++i) {
      if (!file.OfFile[i] || Contains(gone, i)) continue;
      if (offset_now(i) < record.Source->StartOffset) {
        after_neighbour = i + 1;
      } else if (!before_neighbour) {
        before_neighbour = i;
      }
    }
    if (after_neighbour) {
      at = *after_neighbour;
    } else if (before_neighbour) {
      at = *before_neighbour;
    } else if (lo < hi) {
      if (!order) order.emplace(current.LoadedFiles);
      at = lo;
      while (at < hi && (Contains(gone, at) || order->SameDateBefore(old[at], record))) ++at;
    }
    placed.emplace_back(at, &record);
  }
  // Records placed before the same kept one go in date order, then in the order of the text.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second->Date != b.second->Date) return a.second->Date < b.second->Date;
    return a.second->Source->StartOffset < b.second->Source->StartOffset;
  });
  return placed;
}

namespace {

// Whether the accounts stay as they were: every account the records taken out and read again
// name is declared, or is first named by a record the edit keeps, before any record read again.
// Then no account comes or goes and none is first named elsewhere.
bool KeepsAccounts(const JournalSnapshot& current, const PartialReparse::FileRecords& file,
                   const PartialReparse::Stretch& stretch, const PartialReparse::Placed& placed) {
  QSet<QString> declared;
  for (const Account& account : current.DeclaredAccounts) {
    declared.insert(account.Path.ToString().toLower());
  }
  const JournalSnapshot::FirstNamings& first_named = *current.FirstNamed;
  // `position`: the old position of a record taken out, or the place of a record read again.
  const auto keeps = [&](const Record& record, std::size_t position, bool taken_out) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      const QString key = posting.Account.ToString().toLower();
      if (declared.contains(key)) continue;
      const auto first = first_named.constFind(key);
      if (first == first_named.cend()) return false;
      if (taken_out ? *first == position : position <= *first) return false;
    }
    return true;
  };
  for (std::size_t k = stretch.ReplacedBegin; k < stretch.ReplacedEnd; ++k) {
    const std::size_t i = file.InFile[k];
    if (!keeps((*file.All)[i], i, true)) return false;
  }
  for (const auto& [at, record] : placed) {
    if (!keeps(*record, at, false)) return false;
  }
  return true;
}

// The kept records' runs: only the records taken out and the places of the ones read again
// break them, so the walk goes from one of those to the next.
std::vector<KeptRun> KeptRuns(std::size_t old_size, const std::vector<std::size_t>& gone,
                              const PartialReparse::Placed& placed) {
  std::vector<KeptRun> runs;
  std::size_t at = 0;
  auto incoming = placed.begin();
  auto out = gone.cbegin();
  std::size_t i = 0;
  const auto keep_until = [&](std::size_t end) {
    if (end <= i) return;
    const std::size_t count = end - i;
    if (!runs.empty() && runs.back().From + runs.back().Count == i &&
        runs.back().To + runs.back().Count == at) {
      runs.back().Count += count;
    } else {
      runs.push_back(KeptRun{i, at, count});
    }
    at += count;
    i = end;
  };
  for (;;) {
    std::size_t next_break = old_size;
    if (incoming != placed.end()) next_break = std::min(next_break, incoming->first);
    if (out != gone.cend()) next_break = std::min(next_break, *out);
    keep_until(next_break);
    while (incoming != placed.end() && incoming->first == i) {
      ++incoming;
      ++at;
    }
    if (i == old_size) break;
    if (out != gone.cend() && *out == i) {
      ++out;
      ++i;
    } else {
      keep_until(i + 1);
    }
  }
  return runs;
}

// Each placed record's position in the new list: it goes before the kept record it was placed
// at, after the kept records before that one and the records placed before it.
std::vector<std::size_t> Targets(const std::vector<KeptRun>& runs,
                                 const PartialReparse::Placed& placed) {
  std::vector<std::size_t> target(placed.size());
  std::size_t kept_before = 0;
  auto run = runs.cbegin();
  for (std::size_t p = 0; p < placed.size(); ++p) {
    const std::size_t at_old = placed[p].first;
    while (run != runs.cend() && run->From + run->Count <= at_old) {
      kept_before += run->Count;
      ++run;
    }
    target[p] =
        kept_before + p + (run != runs.cend() && run->From < at_old ? at_old - run->From : 0);
  }
  return target;
}

// The new list: the records kept, in their order, with the ones read again in their places.
// The kept ones stay in the pieces of the old list they lie in, shared with it: copying a
// hundred thousand records (each adding to the reference counts of its texts and lists) was
// most of an edit's time. The `changed` ones (positions in the old list, sorted) are copied
// moved by the stretch's shift and with their new number when renumbered.
RecordList MergeRecords(const RecordList& old, const std::vector<KeptRun>& runs,
                        const PartialReparse::Placed& placed,
                        const std::vector<std::size_t>& target,
                        const std::vector<std::size_t>& changed,
                        const PartialReparse::Stretch& stretch,
                        const PartialReparse::Renumbered& renumbered) {
  RecordList::Builder into(old.size() + placed.size());
  std::size_t p = 0;
  const auto place_before = [&](std::size_t end) {
    while (p < placed.size() && target[p] < end) {
      into.Append(std::move(*const_cast<Record*>(placed[p++].second)));
    }
  };
  auto next_changed = changed.cbegin();
  for (const KeptRun& kept : runs) {
    place_before(kept.To);
    std::size_t from = kept.From;
    const std::size_t end = kept.From + kept.Count;
    while (next_changed != changed.cend() && *next_changed < end) {
      const std::size_t changed_record = *next_changed++;
      into.AppendFrom(old, from, changed_record - from);
      Record record = old[changed_record];
      SourceLocation& source = *record.Source;
      source.StartOffset += stretch.Shift;
      source.StartLine += stretch.LineShift;
      if (const auto id = renumbered.constFind(changed_record); id != renumbered.cend()) {
        record.Id = *id;
      }
      into.Append(std::move(record));
      from = changed_record + 1;
    }
    into.AppendFrom(old, from, end - from);
  }
  place_before(std::numeric_limits<std::size_t>::max());
  return std::move(into).Build();
}

// Where a kept record of the old list stands in the new one.
std::size_t NowAt(const std::vector<KeptRun>& runs, std::size_t i) {
  const auto run =
      std::upper_bound(runs.cbegin(), runs.cend(), i,
                       [](std::size_t value, const KeptRun& kept) { return value < kept.From; }) -
      1;
  return run->To + (i - run->From);
}

// Whether every kept record keeps its position (a record changed in place).
bool NoneMoved(const std::vector<KeptRun>& runs) {
  return std::all_of(runs.cbegin(), runs.cend(),
                     [](const KeptRun& kept) { return kept.To == kept.From; });
}

// Where every file's records are in the new list. Kept records move by their run; a file none
// of whose records moved keeps its list. The edited file: the records before the part read
// again, that part's records in the order of the text, then the records after it.
std::shared_ptr<JournalSnapshot::FilePositions> PositionsAfter(
    const PartialReparse::FileRecords& file, const QString& full,
    const PartialReparse::Stretch& stretch, const std::vector<KeptRun>& runs,
    const PartialReparse::Placed& placed, const std::vector<std::size_t>& target,
    const std::vector<Record>& fresh) {
  auto positions = std::make_shared<JournalSnapshot::FilePositions>();
  const bool none_moved = NoneMoved(runs);
  for (auto other = file.ByFile->cbegin(); other != file.ByFile->cend(); ++other) {
    if (other.key() == full) continue;
    if (none_moved) {
      positions->insert(other.key(), other.value());
      continue;
    }
    const std::vector<std::size_t>& before_edit = **other;
    std::shared_ptr<std::vector<std::size_t>> after_edit;
    for (std::size_t k = 0; k < before_edit.size(); ++k) {
      const std::size_t now = NowAt(runs, before_edit[k]);
      if (!after_edit && now != before_edit[k]) {
        after_edit = std::make_shared<std::vector<std::size_t>>(
            before_edit.begin(), before_edit.begin() + static_cast<std::ptrdiff_t>(k));
        after_edit->reserve(before_edit.size());
      }
      if (after_edit) after_edit->push_back(now);
    }
    positions->insert(other.key(), after_edit ? std::move(after_edit) : other.value());
  }
  const std::vector<std::size_t>& in_file = file.InFile;
  // A record changed in place moves nothing: the kept records keep their positions.
  const auto now_at = [&](std::size_t i) { return none_moved ? i : NowAt(runs, i); };
  std::vector<std::size_t> edited;
  edited.reserve(in_file.size() + fresh.size() - (stretch.ReplacedEnd - stretch.ReplacedBegin));
  for (std::size_t k = 0; k < stretch.ReplacedBegin; ++k) {
    edited.push_back(now_at(in_file[k]));
  }
  std::vector<std::size_t> fresh_at(fresh.size());
  for (std::size_t q = 0; q < placed.size(); ++q) {
    fresh_at[static_cast<std::size_t>(placed[q].second - fresh.data())] = target[q];
  }
  edited.insert(edited.end(), fresh_at.begin(), fresh_at.end());
  for (std::size_t k = stretch.ReplacedEnd; k < in_file.size(); ++k) {
    edited.push_back(now_at(in_file[k]));
  }
  if (!edited.empty()) {
    positions->insert(full, std::make_shared<const std::vector<std::size_t>>(std::move(edited)));
  }
  return positions;
}

#ifndef NDEBUG
// What the edit's shortcuts must agree with: the positions made from the list itself, and the
// list in date order.
void CheckMerged(const JournalSnapshot& next) {
  const JournalSnapshot::FilePositions fresh_index = journal_order::PositionsByFile(next.Records);
  bool same = fresh_index.size() == next.RecordsOfFile->size();
  for (auto listed = fresh_index.cbegin(); same && listed != fresh_index.cend(); ++listed) {
    const auto kept = next.RecordsOfFile->constFind(listed.key());
    same = kept != next.RecordsOfFile->cend() && **kept == **listed;
  }
  if (!same) throw std::logic_error("The positions of the records by file went wrong");
  const auto unsorted =
      std::adjacent_find(next.Records.begin(), next.Records.end(),
                         [](const Record& a, const Record& b) { return b.Date < a.Date; });
  if (unsorted != next.Records.end()) {
    throw std::logic_error("The records read again were placed out of date order");
  }
}
#endif

}  // namespace

std::optional<PartialReparse::Outcome> PartialReparse::Run(
    const JournalSnapshot& current, const QString& path, const QByteArray& bytes,
    const std::shared_ptr<const FileDigest>& digest, const JournalParser::Options& options) {
  const QString full = FullPath(path);
  const auto known = current.FileDigests.constFind(full);
  if (known == current.FileDigests.cend()) return std::nullopt;
  const FileDigest& before = **known;
  if (before.SameBytes(*digest)) return Outcome{};
  // Records are placed by halving on their dates.
  if (!current.RecordsSorted) return std::nullopt;
  const std::optional<QByteArrayView> after = ParsedBody(bytes);
  if (!before.Body() || !after || *before.Body() != bytes.size() - after->size()) {
    return std::nullopt;
  }

  FileRecords file = RecordsOfFile(current, full);
  const std::optional<Stretch> found = FindChangedStretch(before, *digest, *after, file);
  if (!found) return std::nullopt;
  const Stretch& stretch = *found;

  const QString& file_name = file.Spelling ? *file.Spelling : path;
  // Decimal marks declared earlier in the file, or by the files read before it, change how the
  // amounts after them read. Marks that an include line brings in are left to a whole reading.
  JournalParser::DecimalMarks marks;
  if (!current.DecimalMarks.isEmpty()) {
    if (current.MarksChangeInside(full)) return std::nullopt;
    std::optional<JournalParser::DecimalMarks> declared =
        MarksBefore(*after, stretch.From, file_name, *digest);
    if (!declared) return std::nullopt;
    marks = current.StartMarks(full);
    for (auto mark = declared->cbegin(); mark != declared->cend(); ++mark) {
      marks.insert(mark.key(), mark.value());
    }
  }
  std::optional<Region> region = ParseStretch(*after, stretch, file_name, marks, options);
  if (!region) return std::nullopt;
  // What the changed part held before must have been records and comments too: a directive
  // taken out changes more than the records.
  if (!before.OnlyRecordsBetween(stretch.From, stretch.ToBefore)) return std::nullopt;

  std::vector<Record>& fresh = region->Records;
  const std::optional<Renumbered> renumbered = NumberLookAlikes(file, stretch, fresh);
  if (!renumbered) return std::nullopt;
  std::vector<std::pair<QDate, RecordId>> new_ids;
  for (const Record& record : fresh) new_ids.emplace_back(record.Date, record.Id);
  for (auto renumber = renumbered->cbegin(); renumber != renumbered->cend(); ++renumber) {
    new_ids.emplace_back(current.Records[renumber.key()].Date, renumber.value());
  }
  std::optional<SkippedLines> skipped =
      CarrySkippedLines(current, full, file_name, stretch, region->Skipped);
  if (!skipped) return std::nullopt;
  const Placed placed = PlaceFresh(current, file, stretch, fresh);
  const bool accounts_kept = KeepsAccounts(current, file, stretch, placed);

  const RecordList& old = current.Records;
  const std::vector<KeptRun> runs = KeptRuns(old.size(), ReplacedPositions(file, stretch), placed);
  const std::vector<std::size_t> target = Targets(runs, placed);
  // The file's kept records after the part read again start at other offsets and lines now,
  // and some look-alikes among them at other numbers: those are copied changed, every other
  // kept record is shared.
  std::vector<std::size_t> changed;
  if (stretch.Shift != 0 || stretch.LineShift != 0) {
    changed.assign(file.InFile.begin() + static_cast<std::ptrdiff_t>(stretch.ReplacedEnd),
                   file.InFile.end());
  } else {
    for (auto renumber = renumbered->cbegin(); renumber != renumbered->cend(); ++renumber) {
      changed.push_back(renumber.key());
    }
  }
  // The file's records in the order of its text are in the list's order when the file is in
  // date order: then the look is all the work.
  if (!std::is_sorted(changed.begin(), changed.end())) std::sort(changed.begin(), changed.end());

  auto next = std::make_shared<JournalSnapshot>();
  next->Records = MergeRecords(old, runs, placed, target, changed, stretch, *renumbered);
  next->RecordsOfFile = PositionsAfter(file, full, stretch, runs, placed, target, fresh);
  // The records that first name the accounts are all kept when the accounts are.
  if (accounts_kept && NoneMoved(runs)) {
    next->FirstNamed = current.FirstNamed;
  } else if (accounts_kept) {
    auto first_named = std::make_shared<JournalSnapshot::FirstNamings>(*current.FirstNamed);
    for (auto first = first_named->begin(); first != first_named->end(); ++first) {
      first.value() = NowAt(runs, first.value());
    }
    next->FirstNamed = std::move(first_named);
  }
#ifndef NDEBUG
  CheckMerged(*next);
#endif

  journal_order::CarryOverFileState(current, full, digest, *next);
  next->SkippedLines = std::move(skipped->Lines);
  next->SkippedLineCounts = std::move(skipped->Counts);
  next->RecordsSorted = true;
  if (accounts_kept) next->Accounts = current.Accounts;
  return Outcome{std::move(next), accounts_kept, std::move(new_ids)};
}

}  // namespace quintavel
