#include "Infrastructure/Persistence/RecordTextMerge.h"

#include <QString>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "Domain/ValueObjects/HeaderText.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"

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

// Two readings of a record's text give the same record (lists compared by their items). A payee
// or memo kept in the form it was read in counts as the form the serializer writes for it.
bool SameRecord(const Record& a, const Record& b) {
  const bool uncleared = a.Status == ClearedStatus::Uncleared;
  const auto same_text = [](const QString& x, const QString& y, auto&& rule) {
    return x == y || rule(x) == rule(y);
  };
  return a.Date == b.Date && a.Status == b.Status &&
         same_text(a.Payee, b.Payee,
                   [uncleared](const QString& t) { return HeaderPayeeText(t, uncleared); }) &&
         same_text(a.Memo().value_or(QString()), b.Memo().value_or(QString()),
                   [](const QString& t) { return HeaderMemoText(t); }) &&
         a.Comment() == b.Comment() && *a.OtherTags() == *b.OtherTags() &&
         *a.Attachments() == *b.Attachments() && a.CommentLines() == b.CommentLines() &&
         *a.Postings == *b.Postings;
}

using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// The lengths of the longest common runs of a[a0, a1) with each prefix b[b0, b0 + k), k from 0
// to b1 - b0 (read backwards from the ends when `backwards`): one row at a time, so the memory
// grows with the lines, not with their product.
std::vector<int> CommonLengths(const std::vector<QByteArrayView>& a, std::size_t a0, std::size_t a1,
                               const std::vector<QByteArrayView>& b, std::size_t b0, std::size_t b1,
                               bool backwards) {
  const std::size_t m = b1 - b0;
  std::vector<int> row(m + 1, 0);
  std::vector<int> next(m + 1, 0);
  for (std::size_t step = 0; step < a1 - a0; ++step) {
    const QByteArrayView line = backwards ? a[a1 - 1 - step] : a[a0 + step];
    for (std::size_t k = 1; k <= m; ++k) {
      const QByteArrayView other = backwards ? b[b1 - k] : b[b0 + k - 1];
      next[k] = line == other ? row[k - 1] + 1 : std::max(row[k], next[k - 1]);
    }
    std::swap(row, next);
  }
  return row;
}

// A longest run of lines common to a[a0, a1) and b[b0, b1), as pairs of positions in order
// (Hirschberg's halving).
void CommonRun(const std::vector<QByteArrayView>& a, std::size_t a0, std::size_t a1,
               const std::vector<QByteArrayView>& b, std::size_t b0, std::size_t b1,
               Matches& matches) {
  if (a0 >= a1 || b0 >= b1) return;
  if (a1 - a0 == 1) {
    for (std::size_t j = b0; j < b1; ++j) {
      if (a[a0] == b[j]) {
        matches.emplace_back(a0, j);
        return;
      }
    }
    return;
  }
  const std::size_t mid = a0 + (a1 - a0) / 2;
  const std::vector<int> front = CommonLengths(a, a0, mid, b, b0, b1, false);
  const std::vector<int> back = CommonLengths(a, mid, a1, b, b0, b1, true);
  const std::size_t m = b1 - b0;
  std::size_t split = 0;
  int best = -1;
  for (std::size_t k = 0; k <= m; ++k) {
    const int length = front[k] + back[m - k];
    if (length > best) {
      best = length;
      split = k;
    }
  }
  CommonRun(a, a0, mid, b, b0, b0 + split, matches);
  CommonRun(a, mid, a1, b, b0 + split, b1, matches);
}

// The lines of `a` and `b` matched by a longest common run: the equal lines at both ends first,
// then the rest between.
Matches MatchLines(const std::vector<QByteArrayView>& a, const std::vector<QByteArrayView>& b) {
  Matches matches;
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    matches.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  CommonRun(a, head, a.size() - tail, b, head, b.size() - tail, matches);
  for (std::size_t k = tail; k > 0; --k) matches.emplace_back(a.size() - k, b.size() - k);
  return matches;
}

}  // namespace

std::optional<QByteArray> RecordTextMerge::Merge(QByteArrayView old_block, QStringView read_as,
                                                 QStringView new_text, QByteArrayView ending) {
  // Written back unchanged: every byte stays.
  if (read_as == new_text) return old_block.toByteArray();
  const QByteArray before_bytes = read_as.toUtf8();
  const QByteArray after_bytes = new_text.toUtf8();
  const std::vector<Line> old_lines = SplitLines(old_block);
  const std::vector<Line> before = SplitLines(before_bytes);
  const std::vector<Line> after = SplitLines(after_bytes);
  if (old_lines.empty() || after.empty() || old_lines.size() != before.size()) return std::nullopt;

  // The lines after the header are matched by their longest common run (a posting added,
  // removed or changed leaves the others matched).
  std::vector<QByteArrayView> before_body;
  std::vector<QByteArrayView> after_body;
  for (std::size_t k = 1; k < before.size(); ++k) before_body.push_back(before[k].Text);
  for (std::size_t k = 1; k < after.size(); ++k) after_body.push_back(after[k].Text);
  const Matches matches = MatchLines(before_body, after_body);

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
  std::size_t matched = 0;
  for (std::size_t j = 0; j < after_body.size(); ++j) {
    if (matched < matches.size() && matches[matched].second == j) {
      if (!merged.endsWith('\n') && !merged.endsWith('\r')) merged += ending;
      add_old(old_lines[matches[matched].first + 1]);
      ++matched;
    } else {
      add_new(after[j + 1]);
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
