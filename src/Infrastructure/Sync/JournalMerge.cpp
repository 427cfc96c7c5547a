#include "Infrastructure/Sync/JournalMerge.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "Infrastructure/Sync/ConflictAnalysisService.h"
#include "Infrastructure/Sync/JournalMergeMatcher.h"
#include "Infrastructure/Sync/JournalMergeUnits.h"

namespace quintavel::journal_merge {

namespace {

// Two edits of one record that changed different lines of it (one side its header, the other a
// posting; or each side a different posting, as two renames of different accounts do) merged
// line by line; nothing when a line was changed on both sides or a side added or removed lines.
// Each side's version balances, and so did the ancestor, so the changes of one side add up to
// nothing and the merged record balances too.
std::optional<QString> MergeLines(const QString& ancestor, const QString& local,
                                  const QString& remote) {
  const QStringList a = ancestor.split(u'\n');
  const QStringList l = local.split(u'\n');
  const QStringList r = remote.split(u'\n');
  if (a.size() != l.size() || a.size() != r.size()) return std::nullopt;
  QStringList merged;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (l[i] == a[i]) {
      merged.append(r[i]);
    } else if (r[i] == a[i] || r[i] == l[i]) {
      merged.append(l[i]);
    } else {
      return std::nullopt;
    }
  }
  return merged.join(u'\n');
}

// One piece of the merged text of a file: a unit's text or a hunk.
struct Piece {
  bool hunk = false;
  ConflictHunkType type = ConflictHunkType::EditEdit;
  std::optional<QString> ancestor;
  std::optional<QString> ours;
  std::optional<QString> theirs;
  QString text;
  bool opens_block = true;
  UnitKind kind = UnitKind::Text;
};

Piece TextPiece(const Unit& unit) {
  Piece piece;
  piece.text = unit.text;
  piece.opens_block = unit.opens_block;
  piece.kind = unit.kind;
  return piece;
}

// Collects the slots and hunks of one file's analysis in file order; consecutive units of one
// block stay one slot.
class FileBuilder {
 public:
  void Add(const Piece& piece) {
    if (piece.hunk) {
      Flush();
      const auto index = static_cast<std::int32_t>(hunks_.size());
      std::optional<ParsedBlock> ours = ConflictAnalysisService::TryParseBlock(piece.ours);
      std::optional<ParsedBlock> theirs = ConflictAnalysisService::TryParseBlock(piece.theirs);
      hunks_.push_back(ConflictHunk{index, piece.type, piece.ancestor, piece.ours, piece.theirs,
                                    std::move(ours), std::move(theirs)});
      slots_.push_back(AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, index});
      return;
    }
    // A record is a block of its own; other lines join the block they stood in.
    if (!block_.isEmpty() && !piece.opens_block && piece.kind != UnitKind::Record &&
        !block_is_record_) {
      block_ += u'\n' + piece.text;
      return;
    }
    Flush();
    block_ = piece.text;
    block_is_record_ = piece.kind == UnitKind::Record;
  }
  FileConflictAnalysis Build(QString relative_path) {
    Flush();
    return FileConflictAnalysis{
        std::move(relative_path), true,
        std::make_shared<const std::vector<ConflictHunk>>(std::move(hunks_)),
        std::make_shared<const std::vector<AlignmentSlot>>(std::move(slots_))};
  }

 private:
  void Flush() {
    if (block_.isEmpty()) return;
    slots_.push_back(AlignmentSlot{AlignmentSlotKind::AutoResolved, block_, std::nullopt});
    block_.clear();
  }

  std::vector<ConflictHunk> hunks_;
  std::vector<AlignmentSlot> slots_;
  QString block_;
  bool block_is_record_ = false;
};

// Keys under which two additions are versions of one thing.
QStringList AdditionKeys(const Unit& unit, FactsCache& facts, int id) {
  QStringList keys;
  if (unit.kind == UnitKind::Declaration) {
    keys.append(QStringLiteral("account:") + DeclaredAccount(unit.text));
  } else if (unit.kind == UnitKind::Record) {
    const RecordFacts& f = facts.Of(id);
    for (const QString& tag : f.import_tags) keys.append(QStringLiteral("import:") + tag);
    if (!f.allocation.isEmpty()) keys.append(QStringLiteral("allocation:") + f.allocation);
  }
  return keys;
}

// What became of one ancestor unit: the piece that stands for it, and whose text it holds
// (0 the ancestor's, 1 the local side's, 2 the remote side's).
struct Outcome {
  Piece piece;
  int text_from = 0;
};

// Each side's text of an ancestor unit (none where that side deleted it) decides: the one side's
// change, both sides' same change, a re-dating beside the other side's edit, two edits of
// different lines, or a hunk. Nothing when the unit is gone on a side that left it or on both.
std::optional<Outcome> ClassifyChange(const Unit& original, const std::optional<QString>& lt,
                                      const std::optional<QString>& rt) {
  const QString& at = original.text;
  const bool record = original.kind == UnitKind::Record;
  Outcome outcome;
  Piece& piece = outcome.piece;
  int& text_from = outcome.text_from;
  piece.kind = original.kind;
  if (lt == at) {
    if (!rt) return std::nullopt;
    piece.text = *rt;
    text_from = *rt == at ? 0 : 2;
  } else if (rt == at) {
    if (!lt) return std::nullopt;
    piece.text = *lt;
    text_from = 1;
  } else if (lt && rt) {
    if (*lt == *rt) {
      piece.text = *lt;
      text_from = 1;
    } else if (record && OnlyDateChanged(at, *lt) && DateToken(*rt) == DateToken(at)) {
      // One side only re-dated the record: it keeps the other side's edit.
      piece.text = WithDate(*rt, DateToken(*lt));
      text_from = 1;
    } else if (record && OnlyDateChanged(at, *rt) && DateToken(*lt) == DateToken(at)) {
      piece.text = WithDate(*lt, DateToken(*rt));
      text_from = 2;
    } else if (const std::optional<QString> merged =
                   record ? MergeLines(at, *lt, *rt) : std::nullopt) {
      piece.text = *merged;
    } else {
      piece.hunk = true;
      piece.type = ConflictHunkType::EditEdit;
    }
  } else if (lt) {
    piece.hunk = true;
    piece.type = ConflictHunkType::EditDelete;
  } else if (rt) {
    piece.hunk = true;
    piece.type = ConflictHunkType::DeleteEdit;
  } else {
    return std::nullopt;
  }
  if (piece.hunk) {
    piece.ancestor = at;
    piece.ours = lt;
    piece.theirs = rt;
  }
  return outcome;
}

// A record both sides deleted is no edit of a record one side added on its day or with its sum:
// a pairing by a key without the payee is undone where the other side has no version of the
// ancestor record, or only one paired as weakly, so each addition is kept as one. (Two weak
// pairings are more likely two deletions beside two additions than one record changed beyond
// recognition on both sides; if they were, both versions are kept rather than one lost.)
Matching WithoutWeakPairsOfDeleted(Matching side, const Matching& other) {
  for (std::size_t a = 0; a < side.of_ancestor.size(); ++a) {
    const int s = side.of_ancestor[a];
    if (s < 0 || !side.weak[static_cast<std::size_t>(s)]) continue;
    const int o = other.of_ancestor[a];
    if (o >= 0 && !other.weak[static_cast<std::size_t>(o)]) continue;
    side.of_ancestor[a] = -1;
    side.of_side[static_cast<std::size_t>(s)] = -1;
    side.weak[static_cast<std::size_t>(s)] = 0;
  }
  return side;
}

// One run of the merge: the three sides read and matched, then the pieces of the merged files
// placed, then each file built from them.
class MergeAnalysis {
 public:
  explicit MergeAnalysis(const std::vector<JournalFileVersions>& files)
      : files_(files),
        ancestor_(ReadSide(files, &ConflictFileContent::Ancestor)),
        local_(ReadSide(files, &ConflictFileContent::Ours)),
        remote_(ReadSide(files, &ConflictFileContent::Theirs)),
        ancestor_facts_(ancestor_),
        local_facts_(local_),
        remote_facts_(remote_),
        lm_(MatchSide(ancestor_, ancestor_facts_, local_, local_facts_)),
        rm_(MatchSide(ancestor_, ancestor_facts_, remote_, remote_facts_)),
        at_local_(local_.units.size(), -1),
        at_remote_(remote_.units.size(), -1),
        in_place_(ancestor_.units.size(), -1) {
    Matching local = WithoutWeakPairsOfDeleted(lm_, rm_);
    rm_ = WithoutWeakPairsOfDeleted(std::move(rm_), lm_);
    lm_ = std::move(local);
  }
  MergeAnalysis(const MergeAnalysis&) = delete;
  MergeAnalysis& operator=(const MergeAnalysis&) = delete;

  std::vector<FileConflictAnalysis> Run() {
    for (std::size_t a = 0; a < ancestor_.units.size(); ++a) PlaceAncestorUnit(a);
    PlaceAdditions();
    std::vector<FileConflictAnalysis> analyses;
    analyses.reserve(files_.size());
    for (std::size_t f = 0; f < files_.size(); ++f) analyses.push_back(BuildFile(f));
    return analyses;
  }

 private:
  static std::optional<QString> TextOf(const Version& version, int unit) {
    return unit >= 0 ? std::optional<QString>(version.units[static_cast<std::size_t>(unit)].text)
                     : std::nullopt;
  }

  // An ancestor unit as the two sides left it.
  void PlaceAncestorUnit(std::size_t a) {
    const Unit& original = ancestor_.units[a];
    const int l = lm_.of_ancestor[a];
    const int r = rm_.of_ancestor[a];
    std::optional<Outcome> outcome =
        ClassifyChange(original, TextOf(local_, l), TextOf(remote_, r));
    if (!outcome) return;
    Piece& piece = outcome->piece;
    const int home = Home(a, l, r, outcome->text_from);
    const int id = static_cast<int>(pieces_.size());
    if (home == 1) {
      piece.opens_block = local_.units[static_cast<std::size_t>(l)].opens_block;
      at_local_[static_cast<std::size_t>(l)] = id;
    } else if (home == 2) {
      piece.opens_block = remote_.units[static_cast<std::size_t>(r)].opens_block;
      at_remote_[static_cast<std::size_t>(r)] = id;
    } else {
      piece.opens_block = original.opens_block;
      in_place_[a] = id;
    }
    pieces_.push_back(std::move(piece));
  }

  // How far a side moved ancestor unit `a` (its own unit `unit`): 3 into another file, 2 re-dated,
  // 1 within its file, 0 not at all.
  int Movement(const Version& version, const Matching& matching, int unit, std::size_t a) const {
    if (unit < 0 || matching.in_place[static_cast<std::size_t>(unit)]) return 0;
    const Unit& original = ancestor_.units[a];
    const Unit& placed = version.units[static_cast<std::size_t>(unit)];
    if (placed.file != original.file) return 3;
    if (original.kind == UnitKind::Record && DateToken(placed.text) != DateToken(original.text)) {
      return 2;
    }
    return matching.side_gap[static_cast<std::size_t>(unit)] != matching.ancestor_gap[a] ? 1 : 0;
  }

  // Where an ancestor unit's piece goes (0 in place, 1 where the local side has it, 2 where the
  // remote side has it): where a side moved it (into another file first, then re-dated, then
  // moved within its file); else, for an edit where the record stood, where the side whose text
  // it takes has it, the local side's order first.
  int Home(std::size_t a, int l, int r, int text_from) const {
    const int local_move = Movement(local_, lm_, l, a);
    const int remote_move = Movement(remote_, rm_, r, a);
    const bool local_loose = l >= 0 && !lm_.in_place[static_cast<std::size_t>(l)];
    const bool remote_loose = r >= 0 && !rm_.in_place[static_cast<std::size_t>(r)];
    int home = 0;
    if (local_move > 0 || remote_move > 0) {
      home = local_move >= remote_move ? 1 : 2;
    } else if (local_loose && text_from != 2) {
      home = 1;
    } else if (remote_loose && (l < 0 || !lm_.in_place[static_cast<std::size_t>(l)])) {
      home = 2;
    } else if (local_loose) {
      home = 1;
    }
    return home;
  }

  void AddPiece(Piece piece, bool on_local, int unit) {
    const int id = static_cast<int>(pieces_.size());
    (on_local ? at_local_ : at_remote_)[static_cast<std::size_t>(unit)] = id;
    pieces_.push_back(std::move(piece));
  }

  // Additions: the same text on both sides once; two versions of one thing a hunk.
  void PlaceAdditions() {
    std::vector<char> local_used(local_.units.size(), 0);
    std::vector<char> remote_used(remote_.units.size(), 0);
    PairSameTextAdditions(local_used, remote_used);
    PairKeyedAdditions(local_used, remote_used);
    AddLoneAdditions(local_used, remote_used);
  }

  void PairSameTextAdditions(std::vector<char>& local_used, std::vector<char>& remote_used) {
    QHash<QString, std::vector<int>> local_by_text;
    for (std::size_t l = 0; l < local_.units.size(); ++l) {
      if (lm_.of_side[l] < 0) local_by_text[local_.units[l].text].push_back(static_cast<int>(l));
    }
    for (std::size_t r = 0; r < remote_.units.size(); ++r) {
      if (rm_.of_side[r] >= 0) continue;
      const auto found = local_by_text.constFind(remote_.units[r].text);
      if (found == local_by_text.cend()) continue;
      for (const int l : *found) {
        if (local_used[static_cast<std::size_t>(l)]) continue;
        local_used[static_cast<std::size_t>(l)] = 1;
        remote_used[r] = 1;
        const Unit& unit = local_.units[static_cast<std::size_t>(l)];
        AddPiece(TextPiece(unit), true, l);
        break;
      }
    }
  }

  // The first local addition among `candidates` not yet used and of the kind; -1 when none.
  int FreeLocalAddition(const std::vector<int>& candidates, UnitKind kind,
                        const std::vector<char>& local_used) const {
    for (const int l : candidates) {
      if (!local_used[static_cast<std::size_t>(l)] &&
          local_.units[static_cast<std::size_t>(l)].kind == kind) {
        return l;
      }
    }
    return -1;
  }

  void PairKeyedAdditions(std::vector<char>& local_used, std::vector<char>& remote_used) {
    QHash<QString, std::vector<int>> local_by_key;
    for (std::size_t l = 0; l < local_.units.size(); ++l) {
      if (lm_.of_side[l] >= 0 || local_used[l]) continue;
      for (const QString& key : AdditionKeys(local_.units[l], local_facts_, static_cast<int>(l))) {
        local_by_key[key].push_back(static_cast<int>(l));
      }
    }
    for (std::size_t r = 0; r < remote_.units.size(); ++r) {
      if (rm_.of_side[r] >= 0 || remote_used[r]) continue;
      if (local_by_key.isEmpty()) break;
      const Unit& theirs = remote_.units[r];
      for (const QString& key : AdditionKeys(theirs, remote_facts_, static_cast<int>(r))) {
        const auto found = local_by_key.constFind(key);
        if (found == local_by_key.cend()) continue;
        const int partner = FreeLocalAddition(*found, theirs.kind, local_used);
        if (partner < 0) continue;
        local_used[static_cast<std::size_t>(partner)] = 1;
        remote_used[r] = 1;
        Piece piece;
        piece.kind = theirs.kind;
        piece.hunk = true;
        piece.type = ConflictHunkType::AddAdd;
        piece.ours = local_.units[static_cast<std::size_t>(partner)].text;
        piece.theirs = theirs.text;
        AddPiece(std::move(piece), true, partner);
        break;
      }
    }
  }

  void AddLoneAdditions(const std::vector<char>& local_used, const std::vector<char>& remote_used) {
    for (std::size_t l = 0; l < local_.units.size(); ++l) {
      if (lm_.of_side[l] >= 0 || local_used[l]) continue;
      const Unit& unit = local_.units[l];
      AddPiece(TextPiece(unit), true, static_cast<int>(l));
    }
    for (std::size_t r = 0; r < remote_.units.size(); ++r) {
      if (rm_.of_side[r] >= 0 || remote_used[r]) continue;
      const Unit& unit = remote_.units[r];
      AddPiece(TextPiece(unit), false, static_cast<int>(r));
    }
  }

  // What one side put before the ancestor unit at position `p` of the file, from its unit `next`
  // on.
  void EmitSide(FileBuilder& builder, const std::vector<int>& units, std::size_t& next,
                const Matching& matching, const std::vector<int>& homes, int p) const {
    for (; next < units.size(); ++next) {
      const auto unit = static_cast<std::size_t>(units[next]);
      if (matching.in_place[unit]) {
        if (matching.of_side[unit] >= 0 &&
            ancestor_.units[static_cast<std::size_t>(matching.of_side[unit])].index >= p) {
          break;
        }
        continue;
      }
      if (matching.side_gap[unit] > p) break;
      if (homes[unit] >= 0) builder.Add(pieces_[static_cast<std::size_t>(homes[unit])]);
    }
  }

  // A file in order: before each ancestor unit what the local side, then the remote side put
  // there, then the unit itself when it stays where it stood.
  FileConflictAnalysis BuildFile(std::size_t f) const {
    FileBuilder builder;
    const std::vector<int>& ancestor_units = ancestor_.by_file[f];
    const std::vector<int>& local_units = local_.by_file[f];
    const std::vector<int>& remote_units = remote_.by_file[f];
    std::size_t next_local = 0;
    std::size_t next_remote = 0;
    const int m = static_cast<int>(ancestor_units.size());
    for (int p = 0; p <= m; ++p) {
      EmitSide(builder, local_units, next_local, lm_, at_local_, p);
      EmitSide(builder, remote_units, next_remote, rm_, at_remote_, p);
      if (p == m) break;
      const int a = ancestor_units[static_cast<std::size_t>(p)];
      if (in_place_[static_cast<std::size_t>(a)] >= 0) {
        builder.Add(pieces_[static_cast<std::size_t>(in_place_[static_cast<std::size_t>(a)])]);
      }
    }
    return builder.Build(files_[f].RelativePath);
  }

  const std::vector<JournalFileVersions>& files_;
  const Version ancestor_;
  const Version local_;
  const Version remote_;
  FactsCache ancestor_facts_;
  FactsCache local_facts_;
  FactsCache remote_facts_;
  Matching lm_;
  Matching rm_;
  // The pieces of the merged files, and where each stands: in the place of a local unit, of a
  // remote unit, or of an ancestor unit that stays where it stood (-1 where none does).
  std::vector<Piece> pieces_;
  std::vector<int> at_local_;
  std::vector<int> at_remote_;
  std::vector<int> in_place_;
};

}  // namespace

}  // namespace quintavel::journal_merge

namespace quintavel {

using journal_merge::BareAccount;
using journal_merge::DeclaredAccount;
using journal_merge::IsDeclarationLine;
using journal_merge::IsIndented;
using journal_merge::IsRecordBlock;

std::vector<FileConflictAnalysis> JournalMerge::Analyze(
    const std::vector<JournalFileVersions>& files) {
  return journal_merge::MergeAnalysis(files).Run();
}

namespace {

// The account a posting line posts to, without the brackets of a virtual posting; nothing for a
// comment line.
std::optional<QString> PostedAccount(QStringView line) {
  QStringView text = line.trimmed();
  if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#')) return std::nullopt;
  if (text.startsWith(u'*') || text.startsWith(u'!')) text = text.mid(1).trimmed();
  for (const QStringView end : {QStringView(u"  "), QStringView(u"\t"), QStringView(u";")}) {
    const qsizetype at = text.indexOf(end);
    if (at >= 0) text = text.left(at);
  }
  QString account = BareAccount(text.trimmed().toString());
  if (account.isEmpty()) return std::nullopt;
  return account;
}

void ReadAccounts(const std::optional<QString>& text, QSet<QString>* declared,
                  QSet<QString>* posted) {
  if (!text) return;
  bool in_record = false;
  for (const QString& line : text->split(u'\n')) {
    if (!IsIndented(line)) {
      in_record = IsRecordBlock(line);
      if (IsDeclarationLine(line)) declared->insert(DeclaredAccount(line));
      continue;
    }
    if (!in_record) continue;
    if (const std::optional<QString> account = PostedAccount(line)) posted->insert(*account);
  }
}

}  // namespace

void JournalMerge::KeepPostedAccountsDeclared(const std::vector<JournalFileVersions>& files,
                                              std::vector<std::optional<QString>>& merged) {
  QSet<QString> declared;
  QSet<QString> posted;
  for (const std::optional<QString>& text : merged) ReadAccounts(text, &declared, &posted);
  for (std::size_t f = 0; f < files.size() && f < merged.size(); ++f) {
    const ConflictFileContent& content = files[f].Content;
    for (const std::optional<QString>* version :
         {&content.Ancestor, &content.Ours, &content.Theirs}) {
      if (!*version) continue;
      {
        for (QString line : (*version)->split(u'\n')) {
          while (line.endsWith(u'\r')) line.chop(1);
          if (!IsDeclarationLine(line)) continue;
          const QString account = DeclaredAccount(line);
          if (declared.contains(account) || !posted.contains(account)) continue;
          declared.insert(account);
          QString& text = merged[f] ? *merged[f] : merged[f].emplace();
          if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
          if (!text.isEmpty()) text += u'\n';
          text += line + u'\n';
        }
      }
    }
  }
}

}  // namespace quintavel
