/*
 * Merges three versions of a settings file (ancestor, ours, theirs) part by part rather than line
 * by line. Analyze parses the sides and runs each list item and most single settings through one
 * shared HunkCollector, which either settles a part or records a numbered hunk with both
 * candidates. The outcome is kept in Parts, next to a FileConflictAnalysis that presents the
 * hunks. Merged and Text then take a vector of choices, indexed by hunk number, and build the
 * final config from Parts, so they can be called repeatedly with different choices.
 */
#include "Infrastructure/Sync/SettingsMerge.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <functional>

#include "Common/JsonWriter.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"

namespace quintavel {

namespace {

// What became of one part: one side's value (none where it is gone), or a hunk between two.
template <class T>
struct Decided {
  // Meaningful only while hunk is negative; none then means that the part is absent from the
  // result.
  std::optional<T> value;
  int hunk = -1;
  std::optional<T> ours;
  std::optional<T> theirs;

  // A hunk that `choices` does not reach, or any choice other than KeepRemote, falls back to the
  // local side. An empty vector therefore resolves every conflict to ours.
  std::optional<T> Chosen(const std::vector<ConflictChoice>& choices) const {
    if (hunk < 0) return value;
    // The bounds test must come before the indexing, because callers may pass fewer choices than
    // there are hunks.
    const bool remote = static_cast<std::size_t>(hunk) < choices.size() &&
                        choices[static_cast<std::size_t>(hunk)] == ConflictChoice::KeepRemote;
    return remote ? theirs : ours;
  }
};

// The part alone, as the file would hold it.
template <class T>
QString PartText(const std::optional<T>& value,
                 const std::function<void(QuintavelConfig&, const T&)>& place) {
  if (!value) return QString();
  QuintavelConfig alone;
  // `place` writes the part into an otherwise empty config, so a single rule is shown as a config
  // whose rule list holds just that rule.
  place(alone, *value);
  return QString::fromUtf8(QuintavelConfigJsonContext::Serialize(alone));
}

// One collector serves all parts of an analysis, so hunk numbers run on across lists and single
// settings in the order of the Decide calls.
class HunkCollector {
 public:
  // Three-way decision on one part, where none counts as a value like any other. With ancestor
  // "A", local "A" and remote "B" the result is "B"; with remote none, the deletion wins. Only
  // when both sides differ from the ancestor and from each other does a hunk arise.
  template <class T>
  Decided<T> Decide(const std::optional<T>& ancestor, const std::optional<T>& local,
                    const std::optional<T>& remote,
                    const std::function<void(QuintavelConfig&, const T&)>& place) {
    Decided<T> decided;
    if (local == ancestor) {
      decided.value = remote;
    } else if (remote == ancestor || local == remote) {
      decided.value = local;
    } else {
      decided.hunk = static_cast<int>(hunks.size());
      decided.ours = local;
      decided.theirs = remote;
      // At most one of the three can be none here, since two equal ones would have been settled
      // above. Without an ancestor, both sides must therefore have added the part.
      const ConflictHunkType type = !ancestor ? ConflictHunkType::AddAdd
                                    : !local  ? ConflictHunkType::DeleteEdit
                                    : !remote ? ConflictHunkType::EditDelete
                                              : ConflictHunkType::EditEdit;
      const auto text = [&place](const std::optional<T>& value) -> std::optional<QString> {
        // Keeps a missing side distinct from PartText's empty string.
        if (!value) return std::nullopt;
        return PartText(value, place);
      };
      hunks.push_back(ConflictHunk{static_cast<std::int32_t>(decided.hunk), type, text(ancestor),
                                   text(local), text(remote), std::nullopt, std::nullopt});
    }
    return decided;
  }

  // A hunk's position here equals its Index, which Chosen relies on to look up the choice.
  std::vector<ConflictHunk> hunks;
};

// A list of parts keyed by identity: each side's items by key, the merged order the local one
// with what only the remote side has after it.
template <class T>
struct ListPart {
  bool present = false;  // some version has the list
  std::vector<Decided<T>> items;

  void Build(const std::optional<std::vector<T>>& ancestor,
             const std::optional<std::vector<T>>& local,
             const std::optional<std::vector<T>>& remote,
             const std::function<QString(const T&)>& key,
             const std::function<void(QuintavelConfig&, const T&)>& place,
             HunkCollector& collector) {
    // Tests whether a list exists, not whether it has items: an empty list counts as present.
    present = ancestor || local || remote;
    const auto index = [&key](const std::optional<std::vector<T>>& list) {
      QHash<QString, T> by_key;
      QStringList order;
      QHash<QString, int> seen;
      if (list) {
        for (const T& item : *list) {
          // Two items under one key (two rules of one name) stay apart by their count.
          QString k = key(item);
          const int count = ++seen[k];
          // Three items under the key "Food" become "Food", "Food#2" and "Food#3", so duplicates
          // are paired across versions by their order of appearance.
          if (count > 1) k += u'#' + QString::number(count);
          by_key.insert(k, item);
          order.append(k);
        }
      }
      return std::pair{by_key, order};
    };
    const auto [a, a_order] = index(ancestor);
    const auto [l, l_order] = index(local);
    const auto [r, r_order] = index(remote);
    // Local [A, C] and remote [A, B, C] give A, C, B: the remote's order is not merged in. Keys
    // found only in the ancestor come last and are decided as none, since both sides dropped them.
    QStringList keys = l_order;
    QSet<QString> listed(l_order.begin(), l_order.end());
    for (const QStringList* order : {&r_order, &a_order}) {
      for (const QString& k : *order) {
        if (!listed.contains(k)) {
          listed.insert(k);
          keys.append(k);
        }
      }
    }
    const auto find = [](const QHash<QString, T>& items, const QString& k) -> std::optional<T> {
      const auto found = items.constFind(k);
      if (found == items.cend()) return std::nullopt;
      return *found;
    };
    for (const QString& k : keys) {
      items.push_back(collector.Decide<T>(find(a, k), find(l, k), find(r, k), place));
    }
  }

  // Gives none only if no version had the list; if every item was deleted, the result is an empty
  // list.
  std::optional<std::vector<T>> Merged(const std::vector<ConflictChoice>& choices) const {
    if (!present) return std::nullopt;
    std::vector<T> merged;
    for (const Decided<T>& item : items) {
      if (std::optional<T> value = item.Chosen(choices)) merged.push_back(std::move(*value));
    }
    return merged;
  }
};

// The name is the identity, so a renamed rule is seen as one deleted and another added. Unnamed
// rules share the empty key and are told apart by count.
QString RuleKey(const RuleDto& rule) { return rule.Name.value_or(QString()); }
QString RemoteKey(const SyncConfig& remote) { return remote.Id(); }
QString MapKey(const AccountMap& map) { return QString(map.Tag()) + u'|' + map.SourceAccountKey(); }
// Case folding makes paths that differ only in case the same profile.
QString ProfileKey(const BankFileImportProfileDto& profile) {
  return profile.AccountPath.value_or(QString()).toCaseFolded();
}

// Missing or blank text reads as a config with nothing set and is not an error. `readable` is only
// ever cleared, so one flag can gather the result of several calls.
QuintavelConfig Read(const std::optional<QString>& text, bool* readable) {
  if (!text || text->trimmed().isEmpty()) return QuintavelConfig{};
  try {
    std::optional<QuintavelConfig> config = QuintavelConfigJsonContext::Deserialize(text->toUtf8());
    return config.value_or(QuintavelConfig{});
  } catch (const JsonError&) {
    *readable = false;
    return QuintavelConfig{};
  }
}

}  // namespace

struct SettingsMerge::Parts {
  ListPart<RuleDto> rules;
  ListPart<SyncConfig> remotes;
  ListPart<BankFileImportProfileDto> profiles;
  ListPart<AccountMap> maps;
  Decided<QString> currency_symbol;
  Decided<QString> currency_position;
  Decided<bool> apply_rules;
  Decided<QString> auto_fetch;
  Decided<QString> last_fetch;
  Decided<QString> cost_basis;
};

// Gives none if any of the three texts fails to parse, because an unreadable side treated as empty
// would look as if all its settings had been deleted.
std::optional<SettingsMerge> SettingsMerge::Analyze(const QString& relative_path,
                                                    const ConflictFileContent& sides) {
  bool readable = true;
  const QuintavelConfig a = Read(sides.Ancestor, &readable);
  const QuintavelConfig l = Read(sides.Ours, &readable);
  const QuintavelConfig r = Read(sides.Theirs, &readable);
  if (!readable) return std::nullopt;

  auto parts = std::make_shared<Parts>();
  HunkCollector collector;
  parts->rules.Build(
      a.Rules, l.Rules, r.Rules, RuleKey,
      [](QuintavelConfig& c, const RuleDto& v) { c.Rules = std::vector<RuleDto>{v}; }, collector);
  parts->remotes.Build(
      a.Remotes, l.Remotes, r.Remotes, RemoteKey,
      [](QuintavelConfig& c, const SyncConfig& v) { c.Remotes = std::vector<SyncConfig>{v}; },
      collector);
  parts->profiles.Build(
      a.BankFileImportProfiles, l.BankFileImportProfiles, r.BankFileImportProfiles, ProfileKey,
      [](QuintavelConfig& c, const BankFileImportProfileDto& v) {
        c.BankFileImportProfiles = std::vector<BankFileImportProfileDto>{v};
      },
      collector);
  parts->maps.Build(
      a.AccountMaps, l.AccountMaps, r.AccountMaps, MapKey,
      [](QuintavelConfig& c, const AccountMap& v) { c.AccountMaps = std::vector<AccountMap>{v}; },
      collector);
  using Text = std::optional<QString> QuintavelConfig::*;
  // Applies the three-way decision to a text setting picked by member pointer; the same pointer
  // reads all three sides and places the value for the hunk text.
  const auto text_setting = [&](Text member) {
    return collector.Decide<QString>(
        a.*member, l.*member, r.*member,
        [member](QuintavelConfig& c, const QString& v) { c.*member = v; });
  };
  parts->currency_symbol = text_setting(&QuintavelConfig::CurrencySymbol);
  parts->currency_position = text_setting(&QuintavelConfig::CurrencyPosition);
  parts->apply_rules =
      collector.Decide<bool>(a.ApplyRulesOnImport, l.ApplyRulesOnImport, r.ApplyRulesOnImport,
                             [](QuintavelConfig& c, const bool& v) { c.ApplyRulesOnImport = v; });
  parts->auto_fetch = text_setting(&QuintavelConfig::AutoFetchInterval);
  // When prices were last fetched is no choice: the later fetch is the last one.
  parts->last_fetch.value =
      l.LastPriceFetch == a.LastPriceFetch ? r.LastPriceFetch : l.LastPriceFetch;
  if (l.LastPriceFetch && r.LastPriceFetch && l.LastPriceFetch != a.LastPriceFetch &&
      r.LastPriceFetch != a.LastPriceFetch) {
    const QDateTime local = QDateTime::fromString(*l.LastPriceFetch, Qt::ISODateWithMs);
    const QDateTime remote = QDateTime::fromString(*r.LastPriceFetch, Qt::ISODateWithMs);
    if (local.isValid() && remote.isValid() && remote > local) {
      parts->last_fetch.value = r.LastPriceFetch;
    }
  }
  parts->cost_basis = text_setting(&QuintavelConfig::CostBasisMethod);

  std::vector<AlignmentSlot> conflict_slots;
  // Must run before collector.hunks is moved into the analysis below. Parts that merged without
  // conflict get no slot.
  for (const ConflictHunk& hunk : collector.hunks) {
    conflict_slots.push_back(AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, hunk.Index});
  }
  FileConflictAnalysis analysis{
      relative_path, false,
      std::make_shared<const std::vector<ConflictHunk>>(std::move(collector.hunks)),
      std::make_shared<const std::vector<AlignmentSlot>>(std::move(conflict_slots))};
  return SettingsMerge(std::move(parts), std::move(analysis));
}

QuintavelConfig SettingsMerge::Merged(const std::vector<ConflictChoice>& choices) const {
  const Parts& p = *parts_;
  // Designated initializers have to follow the declaration order of the struct. A setting left out
  // here takes its default and vanishes from the merged file, so a new one needs a place in Parts,
  // in Analyze and here.
  return QuintavelConfig{
      .Rules = p.rules.Merged(choices),
      .Remotes = p.remotes.Merged(choices),
      .CurrencySymbol = p.currency_symbol.Chosen(choices),
      .CurrencyPosition = p.currency_position.Chosen(choices),
      .ApplyRulesOnImport = p.apply_rules.Chosen(choices),
      .BankFileImportProfiles = p.profiles.Merged(choices),
      .AccountMaps = p.maps.Merged(choices),
      .AutoFetchInterval = p.auto_fetch.Chosen(choices),
      .LastPriceFetch = p.last_fetch.Chosen(choices),
      .CostBasisMethod = p.cost_basis.Chosen(choices),
  };
}

QString SettingsMerge::Text(const std::vector<ConflictChoice>& choices) const {
  // The text is serialized anew, so the layout of the input texts is not carried over.
  return QString::fromUtf8(QuintavelConfigJsonContext::Serialize(Merged(choices)));
}

}  // namespace quintavel
