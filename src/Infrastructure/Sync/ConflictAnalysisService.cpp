/*
 * Splits texts into blocks, aligns two block lists, and turns an analysis plus the user's choices
 * back into file text. The alignment steps chain: SplitIntoBlocks yields the lists, ComputeLcs
 * pairs their equal blocks, and ComputeGapBlocks reads the changes from what lies between the
 * pairs. Journal analysis itself is handed to JournalMerge, while a file-level analysis is built
 * here as a single hunk. Reconstruct joins slots to hunks through the hunk's Index, so whoever
 * builds an analysis must keep the two in step.
 */
#include "Infrastructure/Sync/ConflictAnalysisService.h"

#include <QHash>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <variant>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Sync/JournalMerge.h"

namespace quintavel {

namespace {

using HunkList = std::vector<ConflictHunk>;
using SlotList = std::vector<AlignmentSlot>;

// Two bits per cell of the alignment table: how much L[i][j] exceeds the cell above (dv) and the
// cell to the left (dh). The backward walk only compares those two neighbours, and
// L[i-1][j] >= L[i][j-1] exactly when dv <= dh, so the walk needs no full table of numbers.
class StepBits {
 public:
  // Rounds up to whole 64-bit words: 5 rows of 13 columns are 65 bits and take 2 words. With no
  // rows or no columns there is no word at all, so Set and Get must not be called then.
  StepBits(std::size_t rows, std::size_t columns)
      : columns_(columns), words_((rows * columns + 63) / 64, 0) {}
  // Rows and columns count from 0 here, while the alignment table counts from 1; ComputeLcs
  // therefore passes i - 1 and j - 1.
  void Set(std::size_t row, std::size_t column) {
    const std::size_t bit = row * columns_ + column;
    words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  bool Get(std::size_t row, std::size_t column) const {
    const std::size_t bit = row * columns_ + column;
    return (words_[bit / 64] >> (bit % 64)) & 1U;
  }

 private:
  std::size_t columns_;
  std::vector<std::uint64_t> words_;
};

// `record.Postings` must not be null. A posting without an amount stays in the list with an empty
// amount text, so the postings keep their number and order.
ParsedBlock TransactionBlock(const QString& raw_text, const Record& record) {
  std::vector<ParsedPosting> postings;
  postings.reserve(record.Postings->size());
  for (const Posting& posting : *record.Postings) {
    postings.push_back(ParsedPosting{posting.Account.ToString(),
                                     posting.Amount ? posting.Amount->ToHledger() : QString()});
  }
  ParsedTransaction transaction{
      record.Date.toString(QStringLiteral("yyyy-MM-dd")), ToText(record.Status), record.Payee,
      std::make_shared<const std::vector<ParsedPosting>>(std::move(postings))};
  return ParsedBlock{ParsedBlockKind::Transaction, raw_text, std::move(transaction), std::nullopt};
}

}  // namespace

QStringList ConflictAnalysisService::SplitIntoBlocks(const std::optional<QString>& text) {
  QStringList blocks;
  if (!text || text->isEmpty()) return blocks;
  QStringList current;
  auto close = [&] {
    // Several blank lines in a row call this again with nothing gathered; without the check each
    // of them would add an empty block.
    if (current.isEmpty()) return;
    blocks.append(current.join(u'\n'));
    current.clear();
  };
  for (QStringView line : QStringView(*text).split(u'\n')) {
    // Trimming only decides whether the line is blank. The line itself is kept with its
    // indentation, which belongs to the block's text.
    if (line.trimmed().isEmpty()) {
      close();
      continue;
    }
    while (line.endsWith(u'\r')) line.chop(1);
    current.append(line.toString());
  }
  // The last block has no blank line after it when the text ends right there, so it is closed
  // here.
  close();
  return blocks;
}

std::vector<std::pair<int, int>> ConflictAnalysisService::ComputeLcs(const QStringList& ancestor,
                                                                     const QStringList& side) {
  // Blocks compare as whole texts; numbering the distinct texts once makes each comparison of
  // the table a comparison of two numbers.
  QHash<QString, int> numbers;
  // Gives each distinct text the next free number, from 0 without holes, because the numbers later
  // serve as indexes into last_in_a and last_in_s. The map is shared by both calls: [A, B, A] and
  // [B, C] become [0, 1, 0] and [1, 2].
  auto number_all = [&numbers](const QStringList& blocks) {
    std::vector<int> result;
    result.reserve(static_cast<std::size_t>(blocks.size()));
    for (const QString& block : blocks) {
      auto found = numbers.constFind(block);
      if (found == numbers.constEnd()) {
        found = numbers.insert(block, static_cast<int>(numbers.size()));
      }
      result.push_back(*found);
    }
    return result;
  };
  const std::vector<int> a = number_all(ancestor);
  const std::vector<int> s = number_all(side);
  const std::size_t m = a.size();
  const std::size_t n = s.size();

  // The walk back from (m, n) takes every equal pair at once, so a common ending is matched
  // block for block; the table is only needed for what comes before it.
  std::size_t common_end = 0;
  while (common_end < m && common_end < n && a[m - 1 - common_end] == s[n - 1 - common_end]) {
    ++common_end;
  }
  const std::size_t rows_end = m - common_end;
  const std::size_t columns_end = n - common_end;

  // A common beginning is matched block for block too, up to its last block that occurs nowhere
  // after it on either side: the walk, arriving at that block's row or column, can only run
  // along it to the diagonal. (A repeated block could pair with a later copy instead, so the
  // beginning stops before it.) Journals rarely repeat a block, so this usually skips every
  // record before the first change.
  std::size_t start = 0;
  while (start < rows_end && start < columns_end && a[start] == s[start]) ++start;
  if (start > 0) {
    // These hold the last position of each block before the common ending. The default 0 of a
    // block that does not occur there is never read, because the loop below only looks up blocks
    // of the common beginning.
    std::vector<std::size_t> last_in_a(static_cast<std::size_t>(numbers.size()), 0);
    std::vector<std::size_t> last_in_s(static_cast<std::size_t>(numbers.size()), 0);
    for (std::size_t i = 0; i < rows_end; ++i) last_in_a[static_cast<std::size_t>(a[i])] = i;
    for (std::size_t j = 0; j < columns_end; ++j) last_in_s[static_cast<std::size_t>(s[j])] = j;
    // For [A, B, X, B] against [A, B, B, Y] the equal beginning is 2 blocks long. B occurs again
    // later, so `start` drops to 1; A does not, so the loop stops there.
    while (start > 0) {
      const auto block = static_cast<std::size_t>(a[start - 1]);
      if (last_in_a[block] == start - 1 && last_in_s[block] == start - 1) break;
      --start;
    }
  }

  const std::size_t rows = rows_end - start;
  const std::size_t columns = columns_end - start;
  StepBits up(rows, columns);    // dv = 1
  StepBits left(rows, columns);  // dh = 1
  // Two rows of numbers are enough: filling a row needs only the one above it, and the backward
  // walk reads the step bits instead of the numbers.
  std::vector<int> previous(columns + 1, 0);
  std::vector<int> current(columns + 1, 0);
  for (std::size_t i = 1; i <= rows; ++i) {
    current[0] = 0;
    const int block = a[start + i - 1];
    for (std::size_t j = 1; j <= columns; ++j) {
      current[j] =
          block == s[start + j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
      // Neighbouring cells of this table differ by at most 1, so "greater" says all there is to
      // know and one bit can hold it.
      if (current[j] > previous[j]) up.Set(i - 1, j - 1);
      if (current[j] > current[j - 1]) left.Set(i - 1, j - 1);
    }
    std::swap(previous, current);
  }

  std::vector<std::pair<int, int>> pairs;
  std::size_t i = rows;
  std::size_t j = columns;
  // Walks from the last cell to an edge, collecting pairs in descending order. For [A, B] against
  // [B, A] the last cell has B against A with both bits 0, so the tie drops B, and A is paired as
  // (0, 1).
  while (i > 0 && j > 0) {
    if (a[start + i - 1] == s[start + j - 1]) {
      pairs.emplace_back(static_cast<int>(start + i - 1), static_cast<int>(start + j - 1));
      --i;
      --j;
    } else if (up.Get(i - 1, j - 1) <= left.Get(i - 1, j - 1)) {
      --i;  // L[i-1][j] >= L[i][j-1]: a tie drops the ancestor block
    } else {
      --j;
    }
  }
  // The skipped beginning is added in descending order as well, so that the single reverse below
  // puts it in front of the walk's pairs. The common ending is appended after the reverse because
  // it is already ascending.
  for (std::size_t k = start; k > 0; --k) {
    pairs.emplace_back(static_cast<int>(k - 1), static_cast<int>(k - 1));
  }
  std::reverse(pairs.begin(), pairs.end());
  for (std::size_t k = 0; k < common_end; ++k) {
    pairs.emplace_back(static_cast<int>(rows_end + k), static_cast<int>(columns_end + k));
  }
  return pairs;
}

// Expects `pairs` to ascend on both sides, as ComputeLcs returns them. Within a gap, blocks are
// matched by position; surplus side blocks are insertions, and surplus ancestor blocks, which were
// deleted, appear in neither map. For [A, B, C] against [A, X, Y, C] with pairs (0, 0) and (2, 3),
// X replaces block 1 and Y is inserted before block 2.
ConflictAnalysisService::GapAnalysis ConflictAnalysisService::ComputeGapBlocks(
    const QStringList& ancestor, const QStringList& side,
    const std::vector<std::pair<int, int>>& pairs) {
  GapAnalysis gaps;
  std::vector<std::pair<int, int>> anchors;
  anchors.reserve(pairs.size() + 2);
  // Together with the end anchor below, this makes the stretches before the first pair and after
  // the last one ordinary gaps. With no pairs at all, the whole of both lists is one gap.
  anchors.emplace_back(-1, -1);
  anchors.insert(anchors.end(), pairs.begin(), pairs.end());
  anchors.emplace_back(static_cast<int>(ancestor.size()), static_cast<int>(side.size()));

  for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
    const auto [a0, s0] = anchors[k];
    const auto [a1, s1] = anchors[k + 1];
    const int ancestor_gap = a1 - a0 - 1;
    const int side_gap = s1 - s0 - 1;
    const int paired = std::min(ancestor_gap, side_gap);
    for (int g = 0; g < paired; ++g) gaps.Modifications[a0 + 1 + g] = side[s0 + 1 + g];
    if (side_gap > ancestor_gap) {
      QStringList& inserted = gaps.Insertions[a1];
      for (int g = paired; g < side_gap; ++g) inserted.append(side[s0 + 1 + g]);
    }
  }
  return gaps;
}

FileConflictAnalysis ConflictAnalysisService::AnalyzeJournal(
    QString relative_path, const ConflictFileContent& content) const {
  std::vector<JournalFileVersions> files{JournalFileVersions{std::move(relative_path), content}};
  return JournalMerge::Analyze(files).front();
}

std::vector<FileConflictAnalysis> ConflictAnalysisService::AnalyzeJournals(
    const std::vector<JournalFileVersions>& files) const {
  return JournalMerge::Analyze(files);
}

FileConflictAnalysis ConflictAnalysisService::CreateFileLevelAnalysis(
    QString relative_path, bool is_journal, const ConflictFileContent& content) {
  HunkList hunks{ConflictHunk{0, ConflictHunkType::EditEdit, content.Ancestor, content.Ours,
                              content.Theirs, std::nullopt, std::nullopt}};
  // The slot's 0 refers to the Index of the hunk above, which is how Reconstruct finds it.
  SlotList slot_list{AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 0}};
  return FileConflictAnalysis{std::move(relative_path), is_journal,
                              std::make_shared<const HunkList>(std::move(hunks)),
                              std::make_shared<const SlotList>(std::move(slot_list))};
}

QString ConflictAnalysisService::Reconstruct(const FileConflictAnalysis& analysis,
                                             const std::vector<ConflictChoice>& choices) {
  QStringList parts;
  for (const AlignmentSlot& slot : *analysis.Slots) {
    if (slot.Kind == AlignmentSlotKind::AutoResolved) {
      if (slot.ResolvedText) parts.append(*slot.ResolvedText);
      continue;
    }
    const std::int32_t index = slot.HunkIndex.value_or(-1);
    // Looks for the hunk's Index rather than its position in the list. A slot whose index matches
    // no hunk adds nothing to the text.
    const auto hunk = std::find_if(analysis.Hunks->begin(), analysis.Hunks->end(),
                                   [index](const ConflictHunk& h) { return h.Index == index; });
    if (hunk == analysis.Hunks->end()) continue;
    const bool take_remote = index >= 0 && static_cast<std::size_t>(index) < choices.size() &&
                             choices[static_cast<std::size_t>(index)] == ConflictChoice::KeepRemote;
    const std::optional<QString>& chosen = take_remote ? hunk->TheirsText : hunk->OursText;
    // A side without a text, such as one that deleted the record, adds no part, so no extra blank
    // lines appear in its place.
    if (chosen) parts.append(*chosen);
  }
  // Parts "a" and "b" give "a\n\nb\n". Without any part the result stays empty and gets no line
  // break.
  QString text = parts.join(QStringLiteral("\n\n"));
  if (!text.isEmpty()) text += u'\n';
  return text;
}

std::optional<ParsedBlock> ConflictAnalysisService::TryParseBlock(
    const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  // The added line break ends the last line, which blocks from SplitIntoBlocks lack. It goes only
  // to the parser; the ParsedBlock keeps the text as given.
  const QByteArray bytes = (*text + u'\n').toUtf8();
  std::optional<ParsedBlock> found;
  JournalParser::Parse(
      bytes, QStringLiteral("conflict.journal"), [&found, &text](ParseResult&& result) {
        if (const auto* record = std::get_if<RecordParseResult>(&result)) {
          found = TransactionBlock(*text, record->Record);
          // Returning false ends the parse, so a later result cannot replace the first one found.
          return false;
        }
        if (const auto* account = std::get_if<AccountParseResult>(&result)) {
          found = ParsedBlock{ParsedBlockKind::AccountDeclaration, *text, std::nullopt,
                              ParsedAccountDecl{account->Account.Path.ToString()}};
          return false;
        }
        return true;
      });
  if (found) return found;
  // Text that holds neither kind is still reported as a block, so an empty optional only ever
  // means absent or blank text.
  return ParsedBlock{ParsedBlockKind::Unparseable, *text, std::nullopt, std::nullopt};
}

}  // namespace quintavel
