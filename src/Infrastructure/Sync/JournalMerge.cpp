#include "Infrastructure/Sync/JournalMerge.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Sync/ConflictAnalysisService.h"

namespace quintavel {

namespace {

enum class UnitKind { Record, Declaration, Text };

// A piece of one version of one file: a record block, one `account` declaration (with its
// indented lines), or a run of other lines.
struct Unit {
  UnitKind kind = UnitKind::Text;
  QString text;
  // A blank line (or the start of the file) comes before it.
  bool opens_block = true;
  int file = 0;
  // Its place among the units of its file in its version.
  int index = 0;
};

// One version of every file, cut into units.
struct Version {
  std::vector<Unit> units;
  std::vector<std::vector<int>> by_file;
};

bool IsDeclarationLine(const QString& line) {
  return line.startsWith(QLatin1String("account ")) || line.startsWith(QLatin1String("account\t"));
}

// A transaction's header starts with its date.
bool IsRecordBlock(const QString& block) { return !block.isEmpty() && block.at(0).isDigit(); }

bool IsIndented(const QString& line) {
  return !line.isEmpty() && (line.at(0) == u' ' || line.at(0) == u'\t');
}

void AppendUnits(const std::optional<QString>& text, int file, Version& version) {
  std::vector<int>& mine = version.by_file[static_cast<std::size_t>(file)];
  const auto push = [&](UnitKind kind, QString unit_text, bool opens) {
    mine.push_back(static_cast<int>(version.units.size()));
    version.units.push_back(
        Unit{kind, std::move(unit_text), opens, file, static_cast<int>(mine.size()) - 1});
  };
  // A unit starts at every line that is not indented: a dated one starts a record, an `account`
  // line a declaration, any other a run of other lines; indented lines belong to the unit above.
  // Records are not always kept apart by blank lines, so a block may hold several.
  for (const QString& block : ConflictAnalysisService::SplitIntoBlocks(text)) {
    bool opens = true;
    UnitKind kind = UnitKind::Text;
    QStringList lines;
    const auto flush = [&] {
      if (lines.isEmpty()) return;
      push(kind, lines.join(u'\n'), opens);
      opens = false;
      lines.clear();
    };
    for (const QString& line : block.split(u'\n')) {
      if (IsIndented(line)) {
        lines.append(line);
        continue;
      }
      const UnitKind starts = IsRecordBlock(line)       ? UnitKind::Record
                              : IsDeclarationLine(line) ? UnitKind::Declaration
                                                        : UnitKind::Text;
      if (starts != UnitKind::Text || kind != UnitKind::Text) flush();
      kind = starts;
      lines.append(line);
    }
    flush();
  }
}

QString DateToken(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && !text.at(end).isSpace()) ++end;
  return text.left(end);
}

// The text with its leading date replaced.
QString WithDate(const QString& text, const QString& date) {
  return date + text.mid(DateToken(text).size());
}

// `changed` is `original` with only its date changed.
bool OnlyDateChanged(const QString& original, const QString& changed) {
  const QString before = DateToken(original);
  const QString after = DateToken(changed);
  return before != after &&
         QStringView(original).mid(before.size()) == QStringView(changed).mid(after.size());
}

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

QString DeclaredAccount(const QString& text) {
  QString line = text.section(u'\n', 0, 0).mid(8);
  for (const QString& end : {QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral(";")}) {
    const qsizetype at = line.indexOf(end);
    if (at >= 0) line.truncate(at);
  }
  return line.trimmed();
}

QString BareAccount(QString account) {
  if (account.startsWith(u'[') || account.startsWith(u'(')) account.remove(0, 1);
  if (account.endsWith(u']') || account.endsWith(u')')) account.chop(1);
  return account;
}

// What tells one record from another when its text changed.
struct RecordFacts {
  QString header;  // the first line
  QString rest;    // the text after the date
  std::optional<QDate> date;
  QString description;  // payee and memo; empty when both are
  QString amount;       // the first amount written
  QString accounts;
  int postings = 0;
  QStringList import_tags;
  // Month and envelopes of a budget allocation; empty for any other record.
  QString allocation;
};

RecordFacts ReadFacts(const QString& text) {
  RecordFacts facts;
  facts.header = text.section(u'\n', 0, 0);
  facts.rest = text.mid(DateToken(text).size());
  const QByteArray bytes = (text + u'\n').toUtf8();
  JournalParser::Parse(bytes, QStringLiteral("conflict.journal"), [&facts](ParseResult&& result) {
    const auto* parsed = std::get_if<RecordParseResult>(&result);
    if (!parsed) return true;
    const Record& record = parsed->Record;
    facts.date = record.Date;
    const QString memo = record.Memo() ? *record.Memo() : QString();
    if (!record.Payee.isEmpty() || !memo.isEmpty()) facts.description = record.Payee + u'|' + memo;
    QStringList accounts;
    QStringList envelopes;
    bool all_virtual = true;
    for (const Posting& posting : *record.Postings) {
      ++facts.postings;
      const QString account = posting.Account.ToString();
      accounts.append(account);
      if (facts.amount.isEmpty() && posting.Amount) facts.amount = posting.Amount->ToHledger();
      if (posting.ImportTag() && !posting.ImportTag()->isEmpty()) {
        facts.import_tags.append(*posting.ImportTag());
      }
      if (!posting.IsVirtual()) all_virtual = false;
      const QString bare = BareAccount(account);
      if (bare.startsWith(QLatin1String("Budget:"), Qt::CaseInsensitive)) {
        envelopes.append(bare.toCaseFolded());
      }
    }
    facts.accounts = accounts.join(u'|');
    if (all_virtual && !envelopes.isEmpty()) {
      envelopes.sort();
      envelopes.removeDuplicates();
      facts.allocation =
          record.Date.toString(QStringLiteral("yyyy-MM")) + u'|' + envelopes.join(u'|');
    }
    return false;
  });
  return facts;
}

// Both records come from bank rows, and from different ones; or one came from a bank row with
// another amount (a record matched to a bank row keeps its amount, the match is by amount):
// never versions of one record, however alike they read.
bool DifferentBankRows(const RecordFacts& one, const RecordFacts& other) {
  if (one.import_tags.isEmpty() != other.import_tags.isEmpty()) return one.amount != other.amount;
  if (one.import_tags.isEmpty()) return false;
  for (const QString& tag : one.import_tags) {
    if (other.import_tags.contains(tag)) return false;
  }
  return true;
}

// Facts of a version's record units, read when first asked for.
class FactsCache {
 public:
  explicit FactsCache(const Version& version) : version_(version), facts_(version.units.size()) {}
  const RecordFacts& Of(int unit) {
    std::optional<RecordFacts>& slot = facts_[static_cast<std::size_t>(unit)];
    if (!slot) slot = ReadFacts(version_.units[static_cast<std::size_t>(unit)].text);
    return *slot;
  }

 private:
  const Version& version_;
  std::vector<std::optional<RecordFacts>> facts_;
};

// How one side's units pair with the ancestor's.
struct Matching {
  std::vector<int> of_ancestor;  // ancestor unit -> side unit, -1 when the side deleted it
  std::vector<int> of_side;      // side unit -> ancestor unit, -1 when the side added it
  std::vector<char> in_place;    // side unit left unchanged where it stood
  // Side unit -> the ancestor position of its file it stands before.
  std::vector<int> side_gap;
  std::vector<int> ancestor_gap;  // the same for the ancestor units the side did not keep
  // Side unit paired by one key that names no payee (date and accounts, amount and accounts, the
  // amount alone): as likely another record on the same day or of the same sum.
  std::vector<char> weak;
};

class Matcher {
 public:
  Matcher(const Version& ancestor, FactsCache& ancestor_facts, const Version& side,
          FactsCache& side_facts)
      : a_(ancestor), af_(ancestor_facts), s_(side), sf_(side_facts) {}

  Matching Run() {
    m_.of_ancestor.assign(a_.units.size(), -1);
    m_.ancestor_gap.assign(a_.units.size(), 0);
    m_.of_side.assign(s_.units.size(), -1);
    m_.in_place.assign(s_.units.size(), 0);
    m_.side_gap.assign(s_.units.size(), 0);
    m_.weak.assign(s_.units.size(), 0);
    Align();
    BySameText();
    RecordsByKey([](const RecordFacts& facts) { return facts.import_tags; }, false);
    RecordsByKey(
        [](const RecordFacts& facts) {
          return facts.allocation.isEmpty() ? QStringList() : QStringList{facts.allocation};
        },
        true);
    RecordsByLikeness();
    // A record changed in two ways (re-dated and moved to a renamed account, say) is still found
    // when it is the only one left on both sides with two of its date, payee, amount and
    // accounts; a pair that is alone on both sides is taken for one record changed, not for a
    // deletion beside an addition.
    const auto day = [](const RecordFacts& facts) {
      return facts.date ? facts.date->toString(Qt::ISODate) : QString();
    };
    RecordsByUniqueKey(
        [](const RecordFacts& facts) {
          return facts.description.isEmpty() ? QString() : facts.description + u'|' + facts.amount;
        },
        false);
    RecordsByUniqueKey(
        [](const RecordFacts& facts) { return facts.amount + u'|' + facts.accounts; }, true);
    RecordsByUniqueKey(
        [&day](const RecordFacts& facts) {
          return facts.description.isEmpty() ? QString() : day(facts) + u'|' + facts.description;
        },
        false);
    // Re-dated with a new amount (a pending charge that posts days later with the tip added):
    // its payee and accounts are what is left.
    RecordsByUniqueKey(
        [](const RecordFacts& facts) {
          return facts.description.isEmpty() ? QString()
                                             : facts.description + u'|' + facts.accounts;
        },
        false);
    RecordsByUniqueKey(
        [&day](const RecordFacts& facts) { return day(facts) + u'|' + facts.accounts; }, true);
    // Re-dated, renamed and moved to a renamed account, its amount alone still tells it.
    RecordsByUniqueKey(
        [](const RecordFacts& facts) {
          return facts.amount.isEmpty() ? QString()
                                        : facts.amount + u'|' + QString::number(facts.postings);
        },
        true);
    DeclarationsByAccount();
    ByPlace(UnitKind::Declaration);
    ByPlace(UnitKind::Text);
    return std::move(m_);
  }

 private:
  void Pair(int a, int s) {
    m_.of_ancestor[static_cast<std::size_t>(a)] = s;
    m_.of_side[static_cast<std::size_t>(s)] = a;
  }
  bool AncestorFree(int a) const { return m_.of_ancestor[static_cast<std::size_t>(a)] < 0; }
  bool SideFree(int s) const { return m_.of_side[static_cast<std::size_t>(s)] < 0; }
  const Unit& A(int a) const { return a_.units[static_cast<std::size_t>(a)]; }
  const Unit& S(int s) const { return s_.units[static_cast<std::size_t>(s)]; }

  // Nearer is smaller: the same file first, then the distance of the places.
  long long Distance(int a, int s) const {
    const Unit& au = A(a);
    const Unit& su = S(s);
    return (au.file == su.file ? 0LL : 1'000'000'000LL) + std::abs(au.index - su.index);
  }
  int Nearest(const std::vector<int>& candidates, int s, UnitKind kind) const {
    int best = -1;
    for (const int a : candidates) {
      if (!AncestorFree(a) || A(a).kind != kind) continue;
      if (best < 0 || Distance(a, s) < Distance(best, s)) best = a;
    }
    return best;
  }

  // Units left unchanged in their place, file by file, by the longest common subsequence.
  void Align() {
    for (std::size_t f = 0; f < a_.by_file.size(); ++f) {
      const std::vector<int>& au = a_.by_file[f];
      const std::vector<int>& su = s_.by_file[f];
      QStringList at;
      QStringList st;
      for (const int a : au) at.append(A(a).text);
      for (const int s : su) st.append(S(s).text);
      std::vector<std::pair<int, int>> anchors = ConflictAnalysisService::ComputeLcs(at, st);
      for (const auto& [ai, si] : anchors) {
        const int a = au[static_cast<std::size_t>(ai)];
        const int s = su[static_cast<std::size_t>(si)];
        Pair(a, s);
        m_.in_place[static_cast<std::size_t>(s)] = 1;
      }
      anchors.insert(anchors.begin(), {-1, -1});
      anchors.emplace_back(static_cast<int>(au.size()), static_cast<int>(su.size()));
      for (std::size_t k = 0; k + 1 < anchors.size(); ++k) {
        const auto [a0, s0] = anchors[k];
        const auto [a1, s1] = anchors[k + 1];
        for (int i = a0 + 1; i < a1; ++i) m_.ancestor_gap[static_cast<std::size_t>(au[i])] = a1;
        for (int j = s0 + 1; j < s1; ++j) m_.side_gap[static_cast<std::size_t>(su[j])] = a1;
      }
    }
  }

  // Moved unchanged, within its file or into another.
  void BySameText() {
    QHash<QString, std::vector<int>> loose;
    for (std::size_t a = 0; a < a_.units.size(); ++a) {
      if (AncestorFree(static_cast<int>(a))) loose[a_.units[a].text].push_back(static_cast<int>(a));
    }
    if (loose.isEmpty()) return;
    for (std::size_t s = 0; s < s_.units.size(); ++s) {
      if (!SideFree(static_cast<int>(s))) continue;
      const auto found = loose.constFind(s_.units[s].text);
      if (found == loose.cend()) continue;
      const int a = Nearest(*found, static_cast<int>(s), s_.units[s].kind);
      if (a >= 0) Pair(a, static_cast<int>(s));
    }
  }

  // Records that name one thing whatever else changed: a bank row's import tag, an envelope's
  // allocation of a month. Allocations pair with allocations only.
  template <typename Keys>
  void RecordsByKey(Keys keys, bool allocations) {
    QHash<QString, std::vector<int>> loose;
    for (std::size_t a = 0; a < a_.units.size(); ++a) {
      if (!AncestorFree(static_cast<int>(a)) || a_.units[a].kind != UnitKind::Record) continue;
      for (const QString& key : keys(af_.Of(static_cast<int>(a)))) {
        loose[key].push_back(static_cast<int>(a));
      }
    }
    if (loose.isEmpty()) return;
    for (std::size_t s = 0; s < s_.units.size(); ++s) {
      if (!SideFree(static_cast<int>(s)) || s_.units[s].kind != UnitKind::Record) continue;
      const RecordFacts& facts = sf_.Of(static_cast<int>(s));
      if (allocations != !facts.allocation.isEmpty()) continue;
      std::vector<int> candidates;
      for (const QString& key : keys(facts)) {
        const auto found = loose.constFind(key);
        if (found != loose.cend())
          candidates.insert(candidates.end(), found->begin(), found->end());
      }
      const int a = Nearest(candidates, static_cast<int>(s), UnitKind::Record);
      if (a >= 0) Pair(a, static_cast<int>(s));
    }
  }

  // Edited records: the same text apart from the date (re-dated), or the same date with the same
  // payee or amount, the most alike and nearest pairs first.
  void RecordsByLikeness() {
    QHash<qint64, std::vector<int>> by_day;
    QHash<QString, std::vector<int>> by_rest;
    for (std::size_t a = 0; a < a_.units.size(); ++a) {
      if (!AncestorFree(static_cast<int>(a)) || a_.units[a].kind != UnitKind::Record) continue;
      const RecordFacts& facts = af_.Of(static_cast<int>(a));
      if (!facts.allocation.isEmpty() || !facts.date) continue;
      by_day[facts.date->toJulianDay()].push_back(static_cast<int>(a));
      by_rest[facts.rest].push_back(static_cast<int>(a));
    }
    if (by_day.isEmpty()) return;
    std::vector<std::tuple<int, long long, int, int>> pairs;  // -score, distance, s, a
    for (std::size_t s = 0; s < s_.units.size(); ++s) {
      const int si = static_cast<int>(s);
      if (!SideFree(si) || s_.units[s].kind != UnitKind::Record) continue;
      const RecordFacts& side = sf_.Of(si);
      if (!side.allocation.isEmpty() || !side.date) continue;
      if (const auto found = by_rest.constFind(side.rest); found != by_rest.cend()) {
        for (const int a : *found) {
          if (!DifferentBankRows(af_.Of(a), side)) pairs.emplace_back(-100, Distance(a, si), si, a);
        }
      }
      const auto found = by_day.constFind(side.date->toJulianDay());
      if (found == by_day.cend()) continue;
      for (const int a : *found) {
        const RecordFacts& original = af_.Of(a);
        if (DifferentBankRows(original, side)) continue;
        const bool same_header = original.header == side.header;
        const bool same_description =
            !side.description.isEmpty() && original.description == side.description;
        const bool same_amount = !side.amount.isEmpty() && original.amount == side.amount;
        if (!same_header && !same_description && !same_amount) continue;
        const int score = (same_header ? 8 : 0) + (same_description ? 4 : 0) +
                          (same_amount ? 4 : 0) + (original.accounts == side.accounts ? 2 : 0) +
                          (original.postings == side.postings ? 1 : 0);
        pairs.emplace_back(-score, Distance(a, si), si, a);
      }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [score, distance, s, a] : pairs) {
      if (AncestorFree(a) && SideFree(s)) Pair(a, s);
    }
  }

  template <typename Key>
  void RecordsByUniqueKey(Key key, bool weak) {
    QHash<QString, std::pair<std::vector<int>, std::vector<int>>> groups;
    for (std::size_t a = 0; a < a_.units.size(); ++a) {
      if (!AncestorFree(static_cast<int>(a)) || a_.units[a].kind != UnitKind::Record) continue;
      const RecordFacts& facts = af_.Of(static_cast<int>(a));
      if (!facts.allocation.isEmpty() || facts.postings == 0) continue;
      const QString group = key(facts);
      if (!group.isEmpty()) groups[group].first.push_back(static_cast<int>(a));
    }
    if (groups.isEmpty()) return;
    for (std::size_t s = 0; s < s_.units.size(); ++s) {
      if (!SideFree(static_cast<int>(s)) || s_.units[s].kind != UnitKind::Record) continue;
      const RecordFacts& facts = sf_.Of(static_cast<int>(s));
      if (!facts.allocation.isEmpty() || facts.postings == 0) continue;
      const QString group = key(facts);
      if (group.isEmpty()) continue;
      const auto found = groups.find(group);
      if (found != groups.end()) found->second.push_back(static_cast<int>(s));
    }
    for (const auto& [ancestors, sides] : groups) {
      if (ancestors.size() != 1 || sides.size() != 1) continue;
      if (DifferentBankRows(af_.Of(ancestors.front()), sf_.Of(sides.front()))) continue;
      Pair(ancestors.front(), sides.front());
      m_.weak[static_cast<std::size_t>(sides.front())] = weak ? 1 : 0;
    }
  }

  // A declaration whose line changed but names the same account.
  void DeclarationsByAccount() {
    QHash<QString, std::vector<int>> loose;
    for (std::size_t a = 0; a < a_.units.size(); ++a) {
      if (AncestorFree(static_cast<int>(a)) && a_.units[a].kind == UnitKind::Declaration) {
        loose[DeclaredAccount(a_.units[a].text)].push_back(static_cast<int>(a));
      }
    }
    if (loose.isEmpty()) return;
    for (std::size_t s = 0; s < s_.units.size(); ++s) {
      if (!SideFree(static_cast<int>(s)) || s_.units[s].kind != UnitKind::Declaration) continue;
      const auto found = loose.constFind(DeclaredAccount(s_.units[s].text));
      if (found == loose.cend()) continue;
      const int a = Nearest(*found, static_cast<int>(s), UnitKind::Declaration);
      if (a >= 0) Pair(a, static_cast<int>(s));
    }
  }

  // What is left of a kind pairs by place between the same unchanged neighbours: a renamed
  // declaration, an edited comment.
  void ByPlace(UnitKind kind) {
    for (std::size_t f = 0; f < a_.by_file.size(); ++f) {
      QHash<int, std::vector<int>> loose;  // gap -> ancestor units, in order
      for (const int a : a_.by_file[f]) {
        if (AncestorFree(a) && A(a).kind == kind) {
          loose[m_.ancestor_gap[static_cast<std::size_t>(a)]].push_back(a);
        }
      }
      if (loose.isEmpty()) continue;
      QHash<int, std::size_t> next;
      for (const int s : s_.by_file[f]) {
        if (!SideFree(s) || S(s).kind != kind) continue;
        const int gap = m_.side_gap[static_cast<std::size_t>(s)];
        const auto found = loose.constFind(gap);
        if (found == loose.cend()) continue;
        std::size_t& at = next[gap];
        while (at < found->size() && !AncestorFree((*found)[at])) ++at;
        if (at < found->size()) Pair((*found)[at++], s);
      }
    }
  }

  const Version& a_;
  FactsCache& af_;
  const Version& s_;
  FactsCache& sf_;
  Matching m_;
};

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

// One side of every file, cut into units.
Version ReadSide(const std::vector<JournalFileVersions>& files,
                 std::optional<QString> ConflictFileContent::*side) {
  Version version;
  version.by_file.resize(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    AppendUnits(files[f].Content.*side, static_cast<int>(f), version);
  }
  return version;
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
        lm_(Matcher(ancestor_, ancestor_facts_, local_, local_facts_).Run()),
        rm_(Matcher(ancestor_, ancestor_facts_, remote_, remote_facts_).Run()),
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

std::vector<FileConflictAnalysis> JournalMerge::Analyze(
    const std::vector<JournalFileVersions>& files) {
  return MergeAnalysis(files).Run();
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
