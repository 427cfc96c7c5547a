#include "Ui/ViewModels/History/CommitDiff.h"

#include <QHash>
#include <QStringView>
#include <algorithm>

namespace quintavel {

namespace {

using Kind = LineDiffPiece::Kind;

// Unchanged lines shown on each side of a change.
constexpr int kContextLines = 3;

const QString kGapText = QString(3, QChar(0x00B7));

struct Abandoned {};

// One step of an edit script: an index into the old lines, the new lines, or both.
struct Step {
  Kind StepKind;
  int Old;  // -1 for an addition
  int New;  // -1 for a removal
};

// Myers' shortest edit script over line numbers (equal numbers: equal lines), splitting each
// problem at the middle of a shortest path so that it needs linear memory.
class EditScript {
 public:
  EditScript(const std::vector<int>& old_ids, const std::vector<int>& new_ids,
             const std::atomic<bool>* stop)
      : a_(old_ids), b_(new_ids), stop_(stop) {}

  std::vector<Step> Run() {
    Diff(0, static_cast<int>(a_.size()), 0, static_cast<int>(b_.size()));
    return std::move(steps_);
  }

 private:
  void Diff(int a_lo, int a_hi, int b_lo, int b_hi) {
    while (a_lo < a_hi && b_lo < b_hi && a_[a_lo] == b_[b_lo]) {
      steps_.push_back({Kind::Unchanged, a_lo++, b_lo++});
    }
    int a_end = a_hi;
    int b_end = b_hi;
    while (a_lo < a_end && b_lo < b_end && a_[a_end - 1] == b_[b_end - 1]) {
      --a_end;
      --b_end;
    }
    if (a_lo == a_end) {
      for (int y = b_lo; y < b_end; ++y) steps_.push_back({Kind::Added, -1, y});
    } else if (b_lo == b_end) {
      for (int x = a_lo; x < a_end; ++x) steps_.push_back({Kind::Removed, x, -1});
    } else {
      Bisect(a_lo, a_end, b_lo, b_end);
    }
    for (int i = 0; a_end + i < a_hi; ++i) {
      steps_.push_back({Kind::Unchanged, a_end + i, b_end + i});
    }
  }

  // Finds where the forward and the backward search for a shortest path meet and diffs the two
  // halves on either side of that point. Both ranges are non-empty and differ at both ends.
  void Bisect(int a_lo, int a_hi, int b_lo, int b_hi) {
    const int n = a_hi - a_lo;
    const int m = b_hi - b_lo;
    const int max_d = (n + m + 1) / 2;
    const int offset = max_d;
    // Diagonals -max_d..max_d and one past each end, which the first step reads: with one line on
    // each side (max_d 1) that is index 2.
    const int length = 2 * max_d + 2;
    std::vector<int> forward(static_cast<std::size_t>(length), -1);
    std::vector<int> backward(static_cast<std::size_t>(length), -1);
    forward[static_cast<std::size_t>(offset + 1)] = 0;
    backward[static_cast<std::size_t>(offset + 1)] = 0;
    const int delta = n - m;
    // With an odd difference the paths meet on a forward step, else on a backward one.
    const bool meet_forward = delta % 2 != 0;
    // Diagonals that ran off the grid are not extended again.
    int k1_start = 0;
    int k1_end = 0;
    int k2_start = 0;
    int k2_end = 0;
    auto at = [](std::vector<int>& v, int index) -> int& {
      return v[static_cast<std::size_t>(index)];
    };
    for (int d = 0; d < max_d; ++d) {
      if (stop_ != nullptr && (d & 63) == 0 && stop_->load(std::memory_order_relaxed)) {
        throw Abandoned{};
      }
      for (int k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const int k1_offset = offset + k1;
        int x1 = (k1 == -d || (k1 != d && at(forward, k1_offset - 1) < at(forward, k1_offset + 1)))
                     ? at(forward, k1_offset + 1)
                     : at(forward, k1_offset - 1) + 1;
        int y1 = x1 - k1;
        while (x1 < n && y1 < m && a_[a_lo + x1] == b_[b_lo + y1]) {
          ++x1;
          ++y1;
        }
        at(forward, k1_offset) = x1;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (meet_forward) {
          const int k2_offset = offset + delta - k1;
          if (k2_offset >= 0 && k2_offset < length && at(backward, k2_offset) != -1 &&
              x1 >= n - at(backward, k2_offset)) {
            Split(a_lo, a_hi, b_lo, b_hi, x1, y1);
            return;
          }
        }
      }
      for (int k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const int k2_offset = offset + k2;
        int x2 =
            (k2 == -d || (k2 != d && at(backward, k2_offset - 1) < at(backward, k2_offset + 1)))
                ? at(backward, k2_offset + 1)
                : at(backward, k2_offset - 1) + 1;
        int y2 = x2 - k2;
        while (x2 < n && y2 < m && a_[a_hi - 1 - x2] == b_[b_hi - 1 - y2]) {
          ++x2;
          ++y2;
        }
        at(backward, k2_offset) = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!meet_forward) {
          const int k1_offset = offset + delta - k2;
          if (k1_offset >= 0 && k1_offset < length && at(forward, k1_offset) != -1) {
            const int x1 = at(forward, k1_offset);
            const int y1 = offset + x1 - k1_offset;
            if (x1 >= n - x2) {
              Split(a_lo, a_hi, b_lo, b_hi, x1, y1);
              return;
            }
          }
        }
      }
    }
    // Not reached for ranges that differ; kept as the plain answer.
    for (int x = a_lo; x < a_hi; ++x) steps_.push_back({Kind::Removed, x, -1});
    for (int y = b_lo; y < b_hi; ++y) steps_.push_back({Kind::Added, -1, y});
  }

  void Split(int a_lo, int a_hi, int b_lo, int b_hi, int x, int y) {
    Diff(a_lo, a_lo + x, b_lo, b_lo + y);
    Diff(a_lo + x, a_hi, b_lo + y, b_hi);
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  const std::atomic<bool>* stop_;
  std::vector<Step> steps_;
};

// Gives equal trimmed lines equal numbers.
class LineIds {
 public:
  std::vector<int> Of(const QStringList& lines) {
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
      const QStringView key = QStringView(line).trimmed();
      auto found = ids_.constFind(key);
      if (found == ids_.cend()) found = ids_.insert(key, static_cast<int>(ids_.size()));
      ids.push_back(found.value());
    }
    return ids;
  }

 private:
  // The views point into the line lists, which outlive this object.
  QHash<QStringView, int> ids_;
};

}  // namespace

QStringList LineDiff::SplitLines(const QString& text) {
  QStringList lines;
  if (text.isEmpty()) return lines;
  qsizetype start = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.append(text.mid(start));
  return lines;
}

std::vector<LineDiffPiece> LineDiff::Compute(const QString& old_text, const QString& new_text,
                                             const std::atomic<bool>* stop) {
  const QStringList old_lines = SplitLines(old_text);
  const QStringList new_lines = SplitLines(new_text);
  LineIds ids;
  const std::vector<int> old_ids = ids.Of(old_lines);
  const std::vector<int> new_ids = ids.Of(new_lines);
  std::vector<Step> steps;
  try {
    steps = EditScript(old_ids, new_ids, stop).Run();
  } catch (const Abandoned&) {
    return {};
  }

  std::vector<LineDiffPiece> pieces;
  pieces.reserve(steps.size());
  // A changed block (the steps between two unchanged lines) is laid out as min(r, a) removed,
  // min(r, a) added, then what is left of the longer side.
  std::vector<int> removed;
  std::vector<int> added;
  auto flush = [&] {
    const std::size_t paired = std::min(removed.size(), added.size());
    for (std::size_t i = 0; i < paired; ++i) {
      pieces.push_back({Kind::Removed, old_lines[removed[i]]});
    }
    for (std::size_t i = 0; i < paired; ++i) pieces.push_back({Kind::Added, new_lines[added[i]]});
    for (std::size_t i = paired; i < removed.size(); ++i) {
      pieces.push_back({Kind::Removed, old_lines[removed[i]]});
    }
    for (std::size_t i = paired; i < added.size(); ++i) {
      pieces.push_back({Kind::Added, new_lines[added[i]]});
    }
    removed.clear();
    added.clear();
  };
  for (const Step& step : steps) {
    switch (step.StepKind) {
      case Kind::Removed:
        removed.push_back(step.Old);
        break;
      case Kind::Added:
        added.push_back(step.New);
        break;
      case Kind::Unchanged:
        flush();
        pieces.push_back({Kind::Unchanged, new_lines[step.New]});
        break;
    }
  }
  flush();
  return pieces;
}

CommitDiff CommitDiff::Build(const std::vector<CommitFileChange>& changes,
                             const std::atomic<bool>* stop) {
  CommitDiff diff;
  auto add = [&diff](QString text, DiffLineType type, QString number) {
    diff.LongestLine = std::max(diff.LongestLine, static_cast<int>(text.size() + number.size()));
    diff.Lines.push_back(DiffLine{std::move(text), type, std::move(number)});
  };
  for (const CommitFileChange& change : changes) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return {};
    add(QStringLiteral("--- ") + change.Path, DiffLineType::Header, QString());
    const std::vector<LineDiffPiece> pieces = LineDiff::Compute(
        change.OldContent.value_or(QString()), change.NewContent.value_or(QString()), stop);
    const int count = static_cast<int>(pieces.size());
    std::vector<bool> shown(pieces.size(), false);
    for (int i = 0; i < count; ++i) {
      if (pieces[static_cast<std::size_t>(i)].PieceKind == Kind::Unchanged) continue;
      const int last = std::min(i + kContextLines, count - 1);
      for (int j = std::max(i - kContextLines, 0); j <= last; ++j) {
        shown[static_cast<std::size_t>(j)] = true;
      }
    }
    int old_number = 0;
    int new_number = 0;
    int last_shown = -1;
    for (int i = 0; i < count; ++i) {
      const LineDiffPiece& piece = pieces[static_cast<std::size_t>(i)];
      if (piece.PieceKind != Kind::Added) ++old_number;
      if (piece.PieceKind != Kind::Removed) ++new_number;
      if (!shown[static_cast<std::size_t>(i)]) continue;
      if (last_shown >= 0 && last_shown != i - 1) add(kGapText, DiffLineType::Header, QString());
      last_shown = i;
      switch (piece.PieceKind) {
        case Kind::Removed:
          add(piece.Line, DiffLineType::Removal, QString::number(old_number));
          break;
        case Kind::Added:
          add(piece.Line, DiffLineType::Addition, QString::number(new_number));
          break;
        case Kind::Unchanged:
          add(piece.Line, DiffLineType::Context, QString::number(new_number));
          break;
      }
    }
  }
  return diff;
}

}  // namespace quintavel
