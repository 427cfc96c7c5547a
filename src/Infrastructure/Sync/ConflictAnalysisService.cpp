#include "Infrastructure/Sync/ConflictAnalysisService.h"

#include <QHash>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <variant>

#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

namespace {

using HunkList = std::vector<ConflictHunk>;
using SlotList = std::vector<AlignmentSlot>;

// A block of one side that the alignment did not keep in its place: an insertion before ancestor
// block `position`, or (in_slot) the block that stands where ancestor block `position` was.
struct LooseBlock {
  int position = 0;
  bool in_slot = false;
  QString text;
  // The ancestor block this is a version of (moved, edited in place, or moved and edited); -1 for
  // a new block.
  int origin = -1;
};

// What a parsed block is, for telling two versions of one record apart from two records: the
// import tag of its first tagged posting (the bank row it came from), or the account it declares.
std::optional<QString> IdentityOf(const QString& text) {
  std::optional<QString> identity;
  const QByteArray bytes = (text + u'\n').toUtf8();
  JournalParser::Parse(bytes, QStringLiteral("conflict.journal"),
                       [&identity](ParseResult&& result) {
                         if (const auto* record = std::get_if<RecordParseResult>(&result)) {
                           for (const Posting& posting : *record->Record.Postings) {
                             if (posting.ImportTag() && !posting.ImportTag()->isEmpty()) {
                               identity = QStringLiteral("import:") + *posting.ImportTag();
                               break;
                             }
                           }
                           return false;
                         }
                         if (const auto* account = std::get_if<AccountParseResult>(&result)) {
                           identity = QStringLiteral("account:") + account->Account.Path.ToString();
                           return false;
                         }
                         return true;
                       });
  return identity;
}

// One side's changes to the ancestor's blocks. A block the side did not keep in place is found
// again among its loose blocks when it was moved (the same text elsewhere: the date sort moves
// records), edited in place, or moved and edited (the same import tag elsewhere); the other
// side's change to that record is then applied where this side put it, instead of conflicting
// with a deletion that never happened.
class SideView {
 public:
  SideView(const QStringList& ancestor, const QStringList& side) : ancestor_(ancestor) {
    const std::vector<std::pair<int, int>> pairs =
        ConflictAnalysisService::ComputeLcs(ancestor, side);
    const auto m = static_cast<std::size_t>(ancestor.size());
    kept_.assign(m, false);
    for (const auto& [a, s] : pairs) kept_[static_cast<std::size_t>(a)] = true;
    const ConflictAnalysisService::GapAnalysis gaps =
        ConflictAnalysisService::ComputeGapBlocks(ancestor, side, pairs);
    for (int p = 0; p <= static_cast<int>(m); ++p) {
      if (const auto found = gaps.Insertions.find(p); found != gaps.Insertions.end()) {
        for (const QString& text : found->second) loose_.push_back({p, false, text});
      }
      if (const auto found = gaps.Modifications.find(p); found != gaps.Modifications.end()) {
        loose_.push_back({p, true, found->second});
      }
    }
    Claim();
  }

  const std::vector<LooseBlock>& Loose() const { return loose_; }

  // The side's text of ancestor block k, wherever it stands; nothing when the side deleted it.
  std::optional<QString> Version(int k) const {
    const auto index = static_cast<std::size_t>(k);
    if (kept_[index]) return ancestor_[k];
    if (claimed_by_[index] < 0) return std::nullopt;
    return loose_[static_cast<std::size_t>(claimed_by_[index])].text;
  }

  // The loose block that put ancestor block k somewhere else than its own place, or -1.
  int MovedTo(int k) const {
    const int b = claimed_by_[static_cast<std::size_t>(k)];
    if (b < 0) return -1;
    const LooseBlock& block = loose_[static_cast<std::size_t>(b)];
    return block.in_slot && block.position == k ? -1 : b;
  }

 private:
  void Claim() {
    claimed_by_.assign(kept_.size(), -1);
    const auto claim = [this](std::size_t b, int k) {
      loose_[b].origin = k;
      claimed_by_[static_cast<std::size_t>(k)] = static_cast<int>(b);
    };
    // The ancestor blocks this side did not keep, by text.
    QHash<QString, std::vector<int>> gone;
    for (std::size_t k = 0; k < kept_.size(); ++k) {
      if (!kept_[k]) gone[ancestor_[static_cast<int>(k)]].push_back(static_cast<int>(k));
    }
    if (gone.isEmpty()) return;
    const auto first_unclaimed = [this](const std::vector<int>& blocks) {
      for (const int k : blocks) {
        if (claimed_by_[static_cast<std::size_t>(k)] < 0) return k;
      }
      return -1;
    };
    // Moved unchanged.
    for (std::size_t b = 0; b < loose_.size(); ++b) {
      const auto found = gone.constFind(loose_[b].text);
      if (found == gone.cend()) continue;
      if (const int k = first_unclaimed(*found); k >= 0) claim(b, k);
    }
    // Edited in place.
    for (std::size_t b = 0; b < loose_.size(); ++b) {
      const LooseBlock& block = loose_[b];
      if (block.origin < 0 && block.in_slot &&
          claimed_by_[static_cast<std::size_t>(block.position)] < 0) {
        claim(b, block.position);
      }
    }
    // Moved and edited: the same record by its import tag.
    QHash<QString, std::vector<int>> gone_by_identity;
    bool identities_read = false;
    for (std::size_t b = 0; b < loose_.size(); ++b) {
      if (loose_[b].origin >= 0) continue;
      if (!identities_read) {
        identities_read = true;
        for (std::size_t k = 0; k < kept_.size(); ++k) {
          if (kept_[k] || claimed_by_[k] >= 0) continue;
          if (const auto identity = IdentityOf(ancestor_[static_cast<int>(k)])) {
            gone_by_identity[*identity].push_back(static_cast<int>(k));
          }
        }
        if (gone_by_identity.isEmpty()) return;
      }
      const std::optional<QString> identity = IdentityOf(loose_[b].text);
      if (!identity) continue;
      const auto found = gone_by_identity.constFind(*identity);
      if (found == gone_by_identity.cend()) continue;
      if (const int k = first_unclaimed(*found); k >= 0) claim(b, k);
    }
  }

  const QStringList& ancestor_;
  std::vector<bool> kept_;
  std::vector<LooseBlock> loose_;
  // Per ancestor block, the loose block that is its version on this side, or -1.
  std::vector<int> claimed_by_;
};

// Collects the slots and hunks of one analysis in file order.
class AnalysisBuilder {
 public:
  void Keep(const QString& text) {
    slots_.push_back(AlignmentSlot{AlignmentSlotKind::AutoResolved, text, std::nullopt});
  }
  void AddHunk(ConflictHunkType type, std::optional<QString> ancestor, std::optional<QString> ours,
               std::optional<QString> theirs) {
    const auto index = static_cast<std::int32_t>(hunks_.size());
    std::optional<ParsedBlock> ours_parsed = ConflictAnalysisService::TryParseBlock(ours);
    std::optional<ParsedBlock> theirs_parsed = ConflictAnalysisService::TryParseBlock(theirs);
    hunks_.push_back(ConflictHunk{index, type, std::move(ancestor), std::move(ours),
                                  std::move(theirs), std::move(ours_parsed),
                                  std::move(theirs_parsed)});
    slots_.push_back(AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, index});
  }
  FileConflictAnalysis Build(QString relative_path) {
    return FileConflictAnalysis{std::move(relative_path), true,
                                std::make_shared<const HunkList>(std::move(hunks_)),
                                std::make_shared<const SlotList>(std::move(slots_))};
  }

 private:
  HunkList hunks_;
  SlotList slots_;
};

// Two bits per cell of the alignment table: how much L[i][j] exceeds the cell above (dv) and the
// cell to the left (dh). The backward walk only compares those two neighbours, and
// L[i-1][j] >= L[i][j-1] exactly when dv <= dh, so the walk needs no full table of numbers.
class StepBits {
 public:
  StepBits(std::size_t rows, std::size_t columns)
      : columns_(columns), words_((rows * columns + 63) / 64, 0) {}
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
    if (current.isEmpty()) return;
    blocks.append(current.join(u'\n'));
    current.clear();
  };
  for (QStringView line : QStringView(*text).split(u'\n')) {
    if (line.trimmed().isEmpty()) {
      close();
      continue;
    }
    while (line.endsWith(u'\r')) line.chop(1);
    current.append(line.toString());
  }
  close();
  return blocks;
}

std::vector<std::pair<int, int>> ConflictAnalysisService::ComputeLcs(const QStringList& ancestor,
                                                                     const QStringList& side) {
  // Blocks compare as whole texts; numbering the distinct texts once makes each comparison of
  // the table a comparison of two numbers.
  QHash<QString, int> numbers;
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
    std::vector<std::size_t> last_in_a(static_cast<std::size_t>(numbers.size()), 0);
    std::vector<std::size_t> last_in_s(static_cast<std::size_t>(numbers.size()), 0);
    for (std::size_t i = 0; i < rows_end; ++i) last_in_a[static_cast<std::size_t>(a[i])] = i;
    for (std::size_t j = 0; j < columns_end; ++j) last_in_s[static_cast<std::size_t>(s[j])] = j;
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
  std::vector<int> previous(columns + 1, 0);
  std::vector<int> current(columns + 1, 0);
  for (std::size_t i = 1; i <= rows; ++i) {
    current[0] = 0;
    const int block = a[start + i - 1];
    for (std::size_t j = 1; j <= columns; ++j) {
      current[j] =
          block == s[start + j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
      if (current[j] > previous[j]) up.Set(i - 1, j - 1);
      if (current[j] > current[j - 1]) left.Set(i - 1, j - 1);
    }
    std::swap(previous, current);
  }

  std::vector<std::pair<int, int>> pairs;
  std::size_t i = rows;
  std::size_t j = columns;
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
  for (std::size_t k = start; k > 0; --k) {
    pairs.emplace_back(static_cast<int>(k - 1), static_cast<int>(k - 1));
  }
  std::reverse(pairs.begin(), pairs.end());
  for (std::size_t k = 0; k < common_end; ++k) {
    pairs.emplace_back(static_cast<int>(rows_end + k), static_cast<int>(columns_end + k));
  }
  return pairs;
}

ConflictAnalysisService::GapAnalysis ConflictAnalysisService::ComputeGapBlocks(
    const QStringList& ancestor, const QStringList& side,
    const std::vector<std::pair<int, int>>& pairs) {
  GapAnalysis gaps;
  std::vector<std::pair<int, int>> anchors;
  anchors.reserve(pairs.size() + 2);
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
  // A missing ancestor (the file was created on both sides) counts as an empty file.
  const QStringList ancestor = SplitIntoBlocks(content.Ancestor);
  const SideView local(ancestor, SplitIntoBlocks(content.Ours));
  const SideView remote(ancestor, SplitIntoBlocks(content.Theirs));
  const std::vector<LooseBlock>& local_loose = local.Loose();
  const std::vector<LooseBlock>& remote_loose = remote.Loose();

  // New blocks of both sides. The same text added on both sides is one record, kept once; two
  // different blocks are both kept (local first), unless they are two versions of one record
  // (the same bank row imported on both devices), which is for the user to choose between.
  std::vector<int> remote_partner(remote_loose.size(), -1);  // the local block it pairs with
  std::vector<int> local_partner(local_loose.size(), -1);
  std::vector<bool> remote_duplicate(remote_loose.size(), false);
  {
    QHash<QString, std::vector<std::size_t>> local_new;
    for (std::size_t b = 0; b < local_loose.size(); ++b) {
      if (local_loose[b].origin < 0) local_new[local_loose[b].text].push_back(b);
    }
    std::vector<bool> local_used(local_loose.size(), false);
    for (std::size_t r = 0; r < remote_loose.size(); ++r) {
      if (remote_loose[r].origin >= 0) continue;
      const auto found = local_new.constFind(remote_loose[r].text);
      if (found == local_new.cend()) continue;
      for (const std::size_t b : *found) {
        if (local_used[b]) continue;
        local_used[b] = true;
        remote_duplicate[r] = true;
        break;
      }
    }
    QHash<QString, std::vector<std::size_t>> local_by_identity;
    bool identities_read = false;
    for (std::size_t r = 0; r < remote_loose.size(); ++r) {
      if (remote_loose[r].origin >= 0 || remote_duplicate[r]) continue;
      if (!identities_read) {
        identities_read = true;
        for (std::size_t b = 0; b < local_loose.size(); ++b) {
          if (local_loose[b].origin >= 0 || local_used[b]) continue;
          if (const auto identity = IdentityOf(local_loose[b].text)) {
            local_by_identity[*identity].push_back(b);
          }
        }
      }
      if (local_by_identity.isEmpty()) break;
      const std::optional<QString> identity = IdentityOf(remote_loose[r].text);
      if (!identity) continue;
      const auto found = local_by_identity.constFind(*identity);
      if (found == local_by_identity.cend()) continue;
      for (const std::size_t b : *found) {
        if (local_partner[b] >= 0) continue;
        local_partner[b] = static_cast<int>(r);
        remote_partner[r] = static_cast<int>(b);
        break;
      }
    }
  }

  AnalysisBuilder builder;
  // Ancestor block k as the two sides left it, by the table of outcomes.
  const auto emit_block = [&](int k) {
    const QString& original = ancestor[k];
    const std::optional<QString> ours = local.Version(k);
    const std::optional<QString> theirs = remote.Version(k);
    if (ours == original) {
      if (theirs) builder.Keep(*theirs);
    } else if (theirs == original) {
      if (ours) builder.Keep(*ours);
    } else if (ours && theirs) {
      if (*ours == *theirs) {
        builder.Keep(*ours);
      } else {
        builder.AddHunk(ConflictHunkType::EditEdit, original, ours, theirs);
      }
    } else if (ours) {
      builder.AddHunk(ConflictHunkType::EditDelete, original, ours, std::nullopt);
    } else if (theirs) {
      builder.AddHunk(ConflictHunkType::DeleteEdit, original, std::nullopt, theirs);
    }
  };
  const auto emit_local = [&](std::size_t b) {
    const LooseBlock& block = local_loose[b];
    if (block.origin >= 0) {
      emit_block(block.origin);  // moved here by this side
    } else if (local_partner[b] >= 0) {
      builder.AddHunk(ConflictHunkType::AddAdd, std::nullopt, block.text,
                      remote_loose[static_cast<std::size_t>(local_partner[b])].text);
    } else {
      builder.Keep(block.text);
    }
  };
  const auto emit_remote = [&](std::size_t r) {
    const LooseBlock& block = remote_loose[r];
    if (block.origin >= 0) {
      // Where the local side put the record, if it moved it too.
      if (local.MovedTo(block.origin) < 0) emit_block(block.origin);
    } else if (!remote_duplicate[r] && remote_partner[r] < 0) {
      builder.Keep(block.text);
    }
  };

  const int m = static_cast<int>(ancestor.size());
  std::size_t next_local = 0;
  std::size_t next_remote = 0;
  const auto is_moved_block = [](const LooseBlock& block) {
    return block.origin >= 0 && !(block.in_slot && block.origin == block.position);
  };
  for (int p = 0; p <= m; ++p) {
    // Insertions before block p: local ones, then remote ones.
    for (; next_local < local_loose.size() && local_loose[next_local].position == p &&
           !local_loose[next_local].in_slot;
         ++next_local) {
      emit_local(next_local);
    }
    for (; next_remote < remote_loose.size() && remote_loose[next_remote].position == p &&
           !remote_loose[next_remote].in_slot;
         ++next_remote) {
      emit_remote(next_remote);
    }
    if (p == m) break;
    // Block p in its own place, unless a side moved it; then what stands in its place.
    if (local.MovedTo(p) < 0 && remote.MovedTo(p) < 0) emit_block(p);
    if (next_local < local_loose.size() && local_loose[next_local].position == p) {
      if (is_moved_block(local_loose[next_local]) || local_loose[next_local].origin < 0) {
        emit_local(next_local);
      }
      ++next_local;
    }
    if (next_remote < remote_loose.size() && remote_loose[next_remote].position == p) {
      if (is_moved_block(remote_loose[next_remote]) || remote_loose[next_remote].origin < 0) {
        emit_remote(next_remote);
      }
      ++next_remote;
    }
  }
  return builder.Build(std::move(relative_path));
}

FileConflictAnalysis ConflictAnalysisService::CreateFileLevelAnalysis(
    QString relative_path, bool is_journal, const ConflictFileContent& content) {
  HunkList hunks{ConflictHunk{0, ConflictHunkType::EditEdit, content.Ancestor, content.Ours,
                              content.Theirs, std::nullopt, std::nullopt}};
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
    const auto hunk = std::find_if(analysis.Hunks->begin(), analysis.Hunks->end(),
                                   [index](const ConflictHunk& h) { return h.Index == index; });
    if (hunk == analysis.Hunks->end()) continue;
    const bool take_remote = index >= 0 && static_cast<std::size_t>(index) < choices.size() &&
                             choices[static_cast<std::size_t>(index)] == ConflictChoice::KeepRemote;
    const std::optional<QString>& chosen = take_remote ? hunk->TheirsText : hunk->OursText;
    if (chosen) parts.append(*chosen);
  }
  QString text = parts.join(QStringLiteral("\n\n"));
  if (!text.isEmpty()) text += u'\n';
  return text;
}

std::optional<ParsedBlock> ConflictAnalysisService::TryParseBlock(
    const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  const QByteArray bytes = (*text + u'\n').toUtf8();
  std::optional<ParsedBlock> found;
  JournalParser::Parse(
      bytes, QStringLiteral("conflict.journal"), [&found, &text](ParseResult&& result) {
        if (const auto* record = std::get_if<RecordParseResult>(&result)) {
          found = TransactionBlock(*text, record->Record);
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
  return ParsedBlock{ParsedBlockKind::Unparseable, *text, std::nullopt, std::nullopt};
}

}  // namespace quintavel
