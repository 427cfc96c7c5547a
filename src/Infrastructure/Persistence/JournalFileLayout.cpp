#include "Infrastructure/Persistence/JournalFileLayout.h"

#include <algorithm>
#include <variant>

#include "Infrastructure/FileSystem/LineEnds.h"

namespace quintavel {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool HasWideMark(QByteArrayView raw) {
  return raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF") ||
         raw.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
}

// Each line of `body` as the parser breaks them ("\r\n", "\r" or "\n"): where it starts, where
// its text ends and where the next line starts.
template <typename Visit>
void ForEachLine(QByteArrayView body, qsizetype end, Visit&& visit) {
  qsizetype pos = 0;
  while (pos < end) {
    qsizetype text_end = pos;
    while (text_end < end && body[text_end] != '\n' && body[text_end] != '\r') ++text_end;
    qsizetype next = text_end;
    if (next < end) {
      next += (body[next] == '\r' && next + 1 < end && body[next + 1] == '\n') ? 2 : 1;
    }
    if (!visit(body.sliced(pos, text_end - pos), pos, next)) return;
    pos = next;
  }
}

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool IsBlankOrIndented(QByteArrayView line) {
  if (line.isEmpty() || line[0] == ' ' || line[0] == '\t') return true;
  return std::all_of(line.begin(), line.end(), IsSpaceByte);
}

// "comment" alone on its line opens a comment block, as the parser reads it.
bool OpensCommentBlock(QByteArrayView line) { return line.trimmed() == "comment"; }
bool ClosesCommentBlock(QByteArrayView line) { return line.startsWith("end comment"); }

bool StartsWithKeyword(QByteArrayView line, QByteArrayView keyword) {
  if (line.size() <= keyword.size() || !IsSpaceByte(line[keyword.size()])) return false;
  for (qsizetype i = 0; i < keyword.size(); ++i) {
    if ((line[i] | 0x20) != keyword[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<QByteArrayView> JournalFileLayout::Body(const QByteArray& raw) {
  if (HasWideMark(raw)) return std::nullopt;
  return QByteArrayView(raw).sliced(raw.startsWith(kUtf8Mark) ? 3 : 0);
}

std::vector<JournalFileLayout::Piece> JournalFileLayout::Pieces(QByteArrayView body) {
  std::vector<Piece> pieces;
  bool in_comment_block = false;
  const auto open = [&pieces](Piece::Kind kind, QDate date, qsizetype from) {
    pieces.push_back(Piece{kind, date, from, from});
  };
  ForEachLine(body, body.size(), [&](QByteArrayView line, qsizetype from, qsizetype next) {
    if (in_comment_block) {
      if (ClosesCommentBlock(line)) in_comment_block = false;
    } else if (IsBlankOrIndented(line)) {
      // Postings, indented comments and blank lines belong to the entry above.
    } else if (line[0] == ';' || line[0] == '#' || line[0] == '*') {
      // A comment line at the left margin stays with the entry above it.
    } else if (OpensCommentBlock(line)) {
      in_comment_block = true;
      open(Piece::Kind::Fixed, QDate(), from);
    } else if (line[0] >= '0' && line[0] <= '9') {
      // A header whose date the parser cannot read opens no record; it stays with the entry
      // above, as the parser skips it.
      const std::optional<QDate> date = JournalParser::HeaderDate(QString::fromUtf8(line));
      if (date) open(Piece::Kind::Record, *date, from);
    } else {
      open(Piece::Kind::Fixed, QDate(), from);
    }
    if (pieces.empty()) open(Piece::Kind::Lead, QDate(), from);
    pieces.back().To = next;
    return true;
  });
  return pieces;
}

std::optional<QByteArray> JournalFileLayout::SortedByDate(const QByteArray& raw) {
  const std::optional<QByteArrayView> body = Body(raw);
  if (!body) return std::nullopt;
  std::vector<Piece> pieces = Pieces(*body);

  const auto by_date = [](const Piece& left, const Piece& right) { return left.Date < right.Date; };
  const auto is_record = [](const Piece& piece) { return piece.What == Piece::Kind::Record; };
  bool changed = false;
  for (auto run = pieces.begin(); run != pieces.end();) {
    run = std::find_if(run, pieces.end(), is_record);
    const auto run_end = std::find_if_not(run, pieces.end(), is_record);
    if (std::adjacent_find(run, run_end, [&](const Piece& before, const Piece& after) {
          return by_date(after, before);
        }) != run_end) {
      std::stable_sort(run, run_end, by_date);
      changed = true;
    }
    run = run_end;
  }
  if (!changed) return std::nullopt;

  const qsizetype mark = body->data() - raw.constData();
  const QByteArray ending = FirstLineEnding(*body);
  QByteArray sorted = raw.first(mark);
  sorted.reserve(raw.size() + ending.size());
  for (const Piece& piece : pieces) {
    // Only the file's last line can lack its line break; moved up, it needs one.
    if (!sorted.endsWith('\n') && !sorted.endsWith('\r') && sorted.size() > mark) {
      sorted += ending;
    }
    sorted += body->sliced(piece.From, piece.To - piece.From);
  }
  // One line break at the end, in the file's own form.
  qsizetype end = sorted.size();
  while (end > mark && (sorted[end - 1] == '\n' || sorted[end - 1] == '\r' ||
                        sorted[end - 1] == ' ' || sorted[end - 1] == '\t')) {
    --end;
  }
  sorted.truncate(end);
  sorted += ending;
  return sorted;
}

JournalParser::DecimalMarks JournalFileLayout::DecimalMarksBefore(QByteArrayView body,
                                                                  qsizetype end) {
  JournalParser::DecimalMarks marks;
  bool in_comment_block = false;
  end = std::clamp<qsizetype>(end, 0, body.size());
  ForEachLine(body, end, [&](QByteArrayView line, qsizetype from, qsizetype) {
    if (in_comment_block) {
      if (ClosesCommentBlock(line)) in_comment_block = false;
      return true;
    }
    if (line.isEmpty() || (line[0] != 'c' && line[0] != 'C')) return true;
    if (OpensCommentBlock(line)) {
      in_comment_block = true;
    } else if (StartsWithKeyword(line, "commodity")) {
      const auto take = [&marks](ParseResult&& result) {
        if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
          if (commodity->DecimalMark) marks.insert(commodity->Commodity, *commodity->DecimalMark);
        }
        return true;
      };
      JournalParser::ParseRegion(body, JournalParser::Region{from, from + line.size(), 0},
                                 QString(), marks, take);
    }
    return true;
  });
  return marks;
}

}  // namespace quintavel
