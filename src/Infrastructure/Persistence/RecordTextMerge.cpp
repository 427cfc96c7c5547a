#include "Infrastructure/Persistence/RecordTextMerge.h"

#include <QString>
#include <array>
#include <vector>

#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

namespace {

struct Line {
  QByteArrayView Text;
  QByteArrayView Break;
};

// Lines as the parser breaks them, each with its line break (empty on a last line without one).
std::vector<Line> SplitLines(QByteArrayView bytes) {
  std::vector<Line> lines;
  qsizetype pos = 0;
  while (pos < bytes.size()) {
    qsizetype end = pos;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    qsizetype next = end;
    if (next < bytes.size()) {
      next += (bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n') ? 2 : 1;
    }
    lines.push_back(Line{bytes.sliced(pos, end - pos), bytes.sliced(end, next - end)});
    pos = next;
  }
  return lines;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A header line cut into the parts an edit changes one by one; each part but the date carries
// the white space before it, so parts of two headers can be joined. Together they are the line.
enum Part { kDate, kStatus, kPayee, kMemo, kComment, kParts };
using HeaderParts = std::array<QByteArrayView, kParts>;

// Mirrors how the parser reads a header: date, white space, an optional "*" or "!", the payee up
// to " | " and the memo, then the comment after the first "  ;".
HeaderParts SplitHeader(QByteArrayView line) {
  qsizetype date_end = 0;
  while (date_end < line.size() &&
         ((line[date_end] >= '0' && line[date_end] <= '9') || line[date_end] == '-' ||
          line[date_end] == '/' || line[date_end] == '.')) {
    ++date_end;
  }
  qsizetype i = date_end;
  while (i < line.size() && IsSpace(line[i])) ++i;
  qsizetype status_end = date_end;
  if (i < line.size() && (line[i] == '*' || line[i] == '!')) status_end = i + 1;
  qsizetype rest = status_end;
  while (rest < line.size() && IsSpace(line[rest])) ++rest;
  qsizetype rest_end = line.size();
  while (rest_end > rest && IsSpace(line[rest_end - 1])) --rest_end;
  const QByteArrayView rest_text = line.sliced(rest, rest_end - rest);

  const qsizetype comment_at = rest_text.indexOf("  ;");
  qsizetype head_end = comment_at >= 0 ? rest + comment_at : rest_end;
  while (head_end > rest && IsSpace(line[head_end - 1])) --head_end;
  const QByteArrayView head = line.sliced(rest, head_end - rest);
  qsizetype payee_end = head_end;
  const qsizetype bar = head.indexOf(" | ");
  if (bar >= 0) {
    payee_end = rest + bar;
  } else if (head.endsWith(" |")) {
    payee_end = head_end - 2;
  }
  while (payee_end > rest && IsSpace(line[payee_end - 1])) --payee_end;
  const qsizetype memo_end = comment_at >= 0 ? rest + comment_at : line.size();

  HeaderParts parts;
  parts[kDate] = line.first(date_end);
  parts[kStatus] = line.sliced(date_end, status_end - date_end);
  parts[kPayee] = line.sliced(status_end, payee_end - status_end);
  parts[kMemo] = line.sliced(payee_end, memo_end - payee_end);
  parts[kComment] = line.sliced(memo_end);
  return parts;
}

// A changed header: the parts the edit did not change (equal in both serialized headers) keep
// the old header's bytes, the others are written as the new header has them.
QByteArray MergeHeader(QByteArrayView old_line, QByteArrayView read_as, QByteArrayView written) {
  const HeaderParts old_parts = SplitHeader(old_line);
  const HeaderParts before = SplitHeader(read_as);
  const HeaderParts after = SplitHeader(written);
  QByteArray merged;
  for (int part = 0; part < kParts; ++part) {
    QByteArrayView kept = old_parts[part];
    const bool unchanged = before[part].trimmed() == after[part].trimmed();
    // A kept part that would run into the text before it (an old header without the space the
    // new one has there) is written anew.
    const bool joins = !kept.isEmpty() && !IsSpace(kept[0]) && !merged.isEmpty() &&
                       !IsSpace(merged.back()) && part != kDate;
    merged += unchanged && !joins ? kept : after[part];
  }
  return merged;
}

// What a record's text reads as, for comparing two texts of it.
std::optional<Record> ReadRecord(QByteArrayView text) {
  std::optional<Record> read;
  int records = 0;
  JournalParser::Parse(text, QString(), [&](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      read = std::move(record->Record);
      ++records;
    }
    return true;
  });
  if (records != 1) return std::nullopt;
  return read;
}

// Two readings of a record's text give the same record (lists compared by their items).
bool SameRecord(const Record& a, const Record& b) {
  return a.Date == b.Date && a.Status == b.Status && a.Payee == b.Payee && a.Memo() == b.Memo() &&
         a.Comment() == b.Comment() && *a.OtherTags() == *b.OtherTags() &&
         *a.Attachments() == *b.Attachments() && a.CommentLines() == b.CommentLines() &&
         *a.Postings == *b.Postings;
}

}  // namespace

std::optional<QByteArray> RecordTextMerge::Merge(QByteArrayView old_block, QStringView read_as,
                                                 QStringView new_text, QByteArrayView ending) {
  const QByteArray before_bytes = read_as.toUtf8();
  const QByteArray after_bytes = new_text.toUtf8();
  const std::vector<Line> old_lines = SplitLines(old_block);
  const std::vector<Line> before = SplitLines(before_bytes);
  const std::vector<Line> after = SplitLines(after_bytes);
  if (old_lines.empty() || after.empty() || old_lines.size() != before.size()) return std::nullopt;

  // The lines after the header are matched by their longest common run (a posting added,
  // removed or changed leaves the others matched).
  const std::size_t n = before.size() - 1;
  const std::size_t m = after.size() - 1;
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = before[i + 1].Text == after[j + 1].Text
                         ? common[i + 1][j + 1] + 1
                         : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }

  QByteArray merged;
  merged.reserve(old_block.size() + after_bytes.size());
  const auto add_old = [&](const Line& line) {
    merged += line.Text;
    merged += line.Break;
  };
  const auto add_new = [&](const Line& line) {
    if (!merged.isEmpty() && !merged.endsWith('\n') && !merged.endsWith('\r')) merged += ending;
    merged += line.Text;
    if (!line.Break.isEmpty()) merged += ending;
  };
  if (before[0].Text == after[0].Text) {
    add_old(old_lines[0]);
  } else {
    add_new(Line{MergeHeader(old_lines[0].Text, before[0].Text, after[0].Text), after[0].Break});
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (j < m) {
    if (i < n && before[i + 1].Text == after[j + 1].Text) {
      if (!merged.endsWith('\n') && !merged.endsWith('\r')) merged += ending;
      add_old(old_lines[i + 1]);
      ++i;
      ++j;
    } else if (i < n && common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      add_new(after[j + 1]);
      ++j;
    }
  }
  // The block's last line keeps having a line break, or not, as the new text has it.
  if (!after.back().Break.isEmpty() && !merged.endsWith('\n') && !merged.endsWith('\r') &&
      !old_lines.back().Break.isEmpty()) {
    merged += ending;
  }

  // Whatever the parts kept, the text must read as the new text reads.
  const std::optional<Record> wanted = ReadRecord(after_bytes);
  const std::optional<Record> got = ReadRecord(merged);
  if (!wanted || !got || !SameRecord(*wanted, *got)) return std::nullopt;
  return merged;
}

}  // namespace quintavel
