// The journal merge's pairing of one side's units with the ancestor's.
#include "Infrastructure/Sync/JournalMergeMatcher.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "Infrastructure/Sync/ConflictAnalysisService.h"

namespace quintavel::journal_merge {

namespace {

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

}  // namespace

Matching MatchSide(const Version& ancestor, FactsCache& ancestor_facts, const Version& side,
                   FactsCache& side_facts) {
  return Matcher(ancestor, ancestor_facts, side, side_facts).Run();
}

}  // namespace quintavel::journal_merge
