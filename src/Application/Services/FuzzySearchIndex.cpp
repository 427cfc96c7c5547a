#include "Application/Services/FuzzySearchIndex.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <numeric>
#include <thread>
#include <utility>

#include "Common/SideBySide.h"

namespace quintavel {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

char16_t AsciiToLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

std::u16string_view Std(QStringView view) {
  return {view.utf16(), static_cast<std::size_t>(view.size())};
}

QStringView View(std::u16string_view view) {
  return QStringView(view.data(), static_cast<qsizetype>(view.size()));
}

// Seven bits per unit: only ASCII terms have trigrams.
std::uint32_t Trigram(const char16_t* units) {
  return (static_cast<std::uint32_t>(units[0]) << 14) |
         (static_cast<std::uint32_t>(units[1]) << 7) | static_cast<std::uint32_t>(units[2]);
}
constexpr unsigned kTrigramBits = 21;

std::uint64_t Hash(std::u16string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char16_t c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  return hash ^ (hash >> 29);
}

// The letters of a text as a set of 64 groups (a-z, 0-9 each their own; the rest share the
// remaining groups). A unit of one text whose group the other lacks entirely must be substituted
// or deleted, so the edit distance is at least the number of such groups, either way round.
constexpr std::array<std::uint8_t, 128> kLetterGroups = [] {
  std::array<std::uint8_t, 128> groups{};
  for (unsigned c = 0; c < 128; ++c) {
    if (c >= 'a' && c <= 'z') {
      groups[c] = static_cast<std::uint8_t>(c - 'a');
    } else if (c >= '0' && c <= '9') {
      groups[c] = static_cast<std::uint8_t>(26 + c - '0');
    } else {
      groups[c] = static_cast<std::uint8_t>(36 + c % 27);
    }
  }
  return groups;
}();

std::uint64_t LetterMask(std::u16string_view text) {
  std::uint64_t mask = 0;
  for (char16_t c : text) mask |= std::uint64_t{1} << (c < 128 ? kLetterGroups[c] : 63);
  return mask;
}

// Whether lower-casing leaves the text as it is. Letter by letter: the one lower-case mapping
// to several letters (capital I with dot above) also changes its letter's own simple mapping.
bool IsOwnLowerCase(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (QChar::toLower(c) != c) return false;
  }
  return true;
}

// std::popcount becomes a library call on the baseline x86-64 this is built for.
int BitCount(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Whether every letter of the word folds to ASCII: ignoring case, only such a word can be held
// by an ASCII text (a long s folds to s).
bool FoldsToAscii(std::u16string_view word) {
  return std::all_of(word.begin(), word.end(), [](char16_t c) {
    return !QChar::isSurrogate(c) && QChar::toCaseFolded(char32_t{c}) < 0x80;
  });
}

// The largest edit distance between texts of these lengths that still gives a similarity above
// 0.7, with the same arithmetic as the score itself; -1 when none does.
qsizetype MisspellingLimit(std::size_t a, std::size_t b) {
  const auto longer_size = static_cast<qsizetype>(std::max(a, b));
  const auto longer = static_cast<double>(longer_size);
  qsizetype limit = -1;
  while (limit < longer_size && 1.0 - static_cast<double>(limit + 1) / longer > 0.7) ++limit;
  return limit;
}

}  // namespace

FuzzySearchIndex::Builder::Builder(std::size_t field_count) : field_count_(field_count) {
  term_start_.push_back(0);
}

void FuzzySearchIndex::Builder::Reserve(std::size_t items, std::size_t text_units) {
  fields_.reserve(items * field_count_);
  settled_items_.reserve(items);
  if (text_units > 0) text_.reserve(text_units);
  // About two words a field.
  pair_terms_.reserve(items * field_count_ * 2);
  pair_items_.reserve(items * field_count_ * 2);
}

void FuzzySearchIndex::Builder::AddItem(std::span<const QString> fields) {
  current_settled_ = true;
  for (std::size_t i = 0; i < field_count_; ++i) {
    AddField(i < fields.size() ? QStringView(fields[i]) : QStringView());
  }
  settled_items_.push_back(current_settled_ ? 1 : 0);
  ++item_count_;
}

void FuzzySearchIndex::Builder::AddItem(std::span<const QStringView> fields) {
  current_settled_ = true;
  for (std::size_t i = 0; i < field_count_; ++i) {
    AddField(i < fields.size() ? fields[i] : QStringView());
  }
  settled_items_.push_back(current_settled_ ? 1 : 0);
  ++item_count_;
}

namespace {
// At most this many keys are remembered per column (a column of texts that never come back
// stops growing there).
constexpr std::size_t kMostKnown = std::size_t{1} << 16;

std::size_t KeySlot(std::uint64_t key, std::size_t mask) {
  key ^= key >> 29;
  key *= 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::size_t>(key ^ (key >> 32)) & mask;
}
}  // namespace

void FuzzySearchIndex::Builder::AddItem(std::span<const QStringView> fields,
                                        std::span<const std::uint64_t> keys) {
  AddItem(
      keys,
      [](const void* context, std::size_t i) {
        const auto& views = *static_cast<const std::span<const QStringView>*>(context);
        return i < views.size() ? views[i] : QStringView();
      },
      &fields);
}

void FuzzySearchIndex::Builder::AddItem(std::span<const std::uint64_t> keys, TextMaker text,
                                        const void* context) {
  if (known_.size() < field_count_) known_.resize(field_count_);
  current_settled_ = true;
  for (std::size_t i = 0; i < field_count_; ++i) {
    const std::uint64_t key = i < keys.size() ? keys[i] : kNoKey;
    if (key == kNoKey) {
      AddField(text(context, i));
      continue;
    }
    KnownColumn& column = known_[i];
    if ((column.fields.size() + 1) * 2 > column.table.size() && column.fields.size() < kMostKnown) {
      // Grown to twice the keys, never fuller than half.
      column.table.assign(std::max<std::size_t>(256, column.table.size() * 2), KnownSlot{});
      const std::size_t grown = column.table.size() - 1;
      for (std::size_t f = 0; f < column.fields.size(); ++f) {
        std::size_t at = KeySlot(column.fields[f].key, grown);
        while (column.table[at].field != 0) at = (at + 1) & grown;
        column.table[at] = {column.fields[f].key, static_cast<std::uint32_t>(f + 1)};
      }
    }
    const std::size_t mask = column.table.size() - 1;
    std::size_t slot = KeySlot(key, mask);
    while (column.table[slot].field != 0 && column.table[slot].key != key) {
      slot = (slot + 1) & mask;
    }
    if (column.table[slot].field != 0) {
      const KnownField& known = column.fields[column.table[slot].field - 1];
      if (!known.settled) current_settled_ = false;
      for (std::uint32_t k = 0; k < known.terms_size; ++k) {
        AddTerm(known_terms_[known.terms_start + k]);
      }
      // The field reads the text where it was first put.
      fields_.push_back({known.text_start, known.text_size});
      continue;
    }
    if (column.fields.size() >= kMostKnown) {
      AddField(text(context, i));
      continue;
    }
    KnownField known;
    known.key = key;
    known.text_start = static_cast<std::uint32_t>(text_.size());
    known.terms_start = static_cast<std::uint32_t>(known_terms_.size());
    const bool settled_before = current_settled_;
    current_settled_ = true;
    field_terms_ = &known_terms_;
    AddField(text(context, i));
    field_terms_ = nullptr;
    known.settled = current_settled_;
    current_settled_ = settled_before && known.settled;
    known.text_size = static_cast<std::uint32_t>(text_.size() - known.text_start);
    known.terms_size = static_cast<std::uint32_t>(known_terms_.size() - known.terms_start);
    column.fields.push_back(known);
    column.table[slot] = {key, static_cast<std::uint32_t>(column.fields.size())};
  }
  settled_items_.push_back(current_settled_ ? 1 : 0);
  ++item_count_;
}

void FuzzySearchIndex::Builder::AddTerm(std::uint32_t term) {
  const auto item = static_cast<std::uint32_t>(item_count_);
  if (term_last_item_[term] != item) {
    term_last_item_[term] = item;
    pair_terms_.push_back(term);
    pair_items_.push_back(item);
  }
}

void FuzzySearchIndex::Builder::AddField(QStringView raw) {
  const std::size_t begin = text_.size();
  const std::u16string_view units = Std(raw);
  if (IsAscii(units)) {
    // NormalizeString by hand for plain ASCII: trim, then lower-case A-Z.
    std::size_t first = 0;
    std::size_t last = units.size();
    while (first < last && IsAsciiSpace(units[first])) ++first;
    while (last > first && IsAsciiSpace(units[last - 1])) --last;
    text_.resize(begin + (last - first));
    std::transform(units.begin() + static_cast<std::ptrdiff_t>(first),
                   units.begin() + static_cast<std::ptrdiff_t>(last),
                   text_.begin() + static_cast<std::ptrdiff_t>(begin), AsciiToLower);
  } else {
    const QString normalized = FuzzySearchService::NormalizeString(raw.toString());
    const std::u16string_view normal = Std(normalized);
    text_.insert(text_.end(), normal.begin(), normal.end());
    // The misspelling rule lower-cases once more: the vocabulary settles the item only when
    // that changes nothing.
    if (!IsOwnLowerCase(normal)) current_settled_ = false;
  }
  const std::size_t end = text_.size();
  for (std::size_t i = begin; i < end;) {
    if (text_[i] == u' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < end && text_[i] != u' ') ++i;
    const std::uint32_t term = TermId(std::u16string_view(text_.data() + start, i - start));
    if (field_terms_ != nullptr) field_terms_->push_back(term);
    AddTerm(term);
  }
  fields_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
}

void FuzzySearchIndex::Builder::GrowTable() {
  const std::size_t capacity = std::max<std::size_t>(1024, slots_.size() * 2);
  slots_.assign(capacity, 0);
  const std::size_t mask = capacity - 1;
  for (std::uint32_t term = 0; term + 1 < term_start_.size(); ++term) {
    std::size_t slot = term_hash_[term] & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = term + 1;
  }
}

std::uint32_t FuzzySearchIndex::Builder::TermId(std::u16string_view word) {
  const std::size_t terms = term_start_.size() - 1;
  if ((terms + 1) * 2 > slots_.size()) GrowTable();
  const std::uint64_t hash = Hash(word);
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    const std::uint32_t term = slots_[slot] - 1;
    if (term_hash_[term] == hash && term_start_[term + 1] - term_start_[term] == word.size() &&
        std::equal(word.begin(), word.end(), term_text_.begin() + term_start_[term])) {
      return term;
    }
    slot = (slot + 1) & mask;
  }
  const auto term = static_cast<std::uint32_t>(terms);
  slots_[slot] = term + 1;
  term_text_.insert(term_text_.end(), word.begin(), word.end());
  term_start_.push_back(static_cast<std::uint32_t>(term_text_.size()));
  term_hash_.push_back(hash);
  term_last_item_.push_back(kNone);
  return term;
}

FuzzySearchIndex FuzzySearchIndex::Builder::Build() && {
  std::vector<Builder> parts;
  parts.push_back(std::move(*this));
  return Merge(std::move(parts));
}

FuzzySearchIndex FuzzySearchIndex::Builder::Merge(std::vector<Builder> parts) {
  FuzzySearchIndex index;
  if (parts.empty()) return index;
  const std::size_t part_count = parts.size();
  // The later runs follow the first: their items, texts and fields shifted past the earlier
  // ones. The runs' vocabularies are joined in shards by hash, each shard on its own thread: a
  // shard numbers the terms it meets, run after run, and the shards' terms follow each other.
  // (Which id a term has changes no result: every id-ordered list serves look-ups only.)
  std::vector<std::vector<std::uint32_t>> remaps(part_count);
  for (std::size_t p = 0; p < part_count; ++p) remaps[p].resize(parts[p].term_start_.size() - 1);
  if (part_count == 1) {
    std::iota(remaps[0].begin(), remaps[0].end(), std::uint32_t{0});
    index.term_text_ = std::move(parts[0].term_text_);
    index.term_start_ = std::move(parts[0].term_start_);
  } else {
    const std::size_t shard_count = part_count;
    const auto shard_of = [shard_count](std::uint64_t hash) {
      return static_cast<std::size_t>(((hash >> 32) * shard_count) >> 32);
    };
    struct Origin {
      std::uint32_t part;
      std::uint32_t term;
    };
    struct Shard {
      std::vector<Origin> terms;
      std::size_t units = 0;
    };
    std::vector<Shard> shards(shard_count);
    std::size_t all_terms = 0;
    for (const std::vector<std::uint32_t>& remap : remaps) all_terms += remap.size();
    RunSideBySide(shard_count, [&](std::size_t s) {
      Shard& shard = shards[s];
      // Open addressing, never fuller than half (for the terms of every run hashing here).
      std::size_t capacity = 1024;
      while (capacity < all_terms / shard_count * 3) capacity *= 2;
      // A slot holds (local id + 1) << 32 | the hash's low half, 0 when free: a look-up reads
      // the term's text only where that half agrees.
      std::vector<std::uint64_t> table(capacity, 0);
      std::size_t mask = capacity - 1;
      for (std::size_t p = 0; p < part_count; ++p) {
        const Builder& part = parts[p];
        std::vector<std::uint32_t>& remap = remaps[p];
        for (std::uint32_t term = 0; term < remap.size(); ++term) {
          const std::uint64_t hash = part.term_hash_[term];
          if (shard_of(hash) != s) continue;
          if ((shard.terms.size() + 1) * 2 > capacity) {
            // More distinct terms than the estimate allowed for: grown, and placed again.
            std::vector<std::uint64_t> old_table(capacity * 2, 0);
            old_table.swap(table);
            capacity *= 2;
            mask = capacity - 1;
            for (std::uint64_t entry : old_table) {
              if (entry == 0) continue;
              const Origin& known = shard.terms[(entry >> 32) - 1];
              std::size_t at = parts[known.part].term_hash_[known.term] & mask;
              while (table[at] != 0) at = (at + 1) & mask;
              table[at] = entry;
            }
          }
          const std::u16string_view word = part.Term(term);
          const auto low = static_cast<std::uint32_t>(hash);
          std::size_t slot = hash & mask;
          while (table[slot] != 0) {
            if (static_cast<std::uint32_t>(table[slot]) == low) {
              const Origin& known = shard.terms[(table[slot] >> 32) - 1];
              if (parts[known.part].Term(known.term) == word) break;
            }
            slot = (slot + 1) & mask;
          }
          if (table[slot] == 0) {
            shard.terms.push_back({static_cast<std::uint32_t>(p), term});
            shard.units += word.size();
            table[slot] = std::uint64_t{static_cast<std::uint32_t>(shard.terms.size())} << 32 | low;
          }
          remap[term] = static_cast<std::uint32_t>(table[slot] >> 32) - 1;  // made global below
        }
      }
    });
    std::vector<std::size_t> term_offsets(shard_count + 1, 0);
    std::vector<std::size_t> shard_unit_offsets(shard_count + 1, 0);
    for (std::size_t s = 0; s < shard_count; ++s) {
      term_offsets[s + 1] = term_offsets[s] + shards[s].terms.size();
      shard_unit_offsets[s + 1] = shard_unit_offsets[s] + shards[s].units;
    }
    index.term_text_.resize(shard_unit_offsets.back());
    index.term_start_.resize(term_offsets.back() + 1);
    index.term_start_.back() = static_cast<std::uint32_t>(shard_unit_offsets.back());
    RunSideBySide(shard_count, [&](std::size_t s) {
      std::size_t at = shard_unit_offsets[s];
      std::size_t id = term_offsets[s];
      for (const Origin& origin : shards[s].terms) {
        const std::u16string_view word = parts[origin.part].Term(origin.term);
        index.term_start_[id++] = static_cast<std::uint32_t>(at);
        std::copy(word.begin(), word.end(),
                  index.term_text_.begin() + static_cast<std::ptrdiff_t>(at));
        at += word.size();
      }
      std::vector<Origin>().swap(shards[s].terms);
    });
    RunSideBySide(part_count, [&](std::size_t p) {
      const Builder& part = parts[p];
      std::vector<std::uint32_t>& remap = remaps[p];
      for (std::uint32_t term = 0; term < remap.size(); ++term) {
        remap[term] += static_cast<std::uint32_t>(term_offsets[shard_of(part.term_hash_[term])]);
      }
    });
  }
  std::vector<std::size_t> item_offsets(part_count + 1, 0);
  std::vector<std::size_t> unit_offsets(part_count + 1, 0);
  std::vector<std::size_t> field_offsets(part_count + 1, 0);
  std::vector<std::size_t> pair_offsets(part_count + 1, 0);
  for (std::size_t p = 0; p < part_count; ++p) {
    item_offsets[p + 1] = item_offsets[p] + parts[p].item_count_;
    unit_offsets[p + 1] = unit_offsets[p] + parts[p].text_.size();
    field_offsets[p + 1] = field_offsets[p] + parts[p].fields_.size();
    pair_offsets[p + 1] = pair_offsets[p] + parts[p].pair_terms_.size();
  }
  index.field_count_ = parts.front().field_count_;
  index.item_count_ = item_offsets.back();
  const std::size_t term_count = index.term_start_.size() - 1;

  // The vocabulary's own look-up structures need only the terms: they are made beside the rest
  // (on this thread for a single run, which is a short list).
  std::exception_ptr vocabulary_failure;
  std::jthread vocabulary;
  if (part_count == 1) {
    index.IndexVocabulary();
  } else {
    vocabulary = std::jthread([&index, &vocabulary_failure] {
      try {
        index.IndexVocabulary();
      } catch (...) {
        vocabulary_failure = std::current_exception();
      }
    });
  }

  // Each run copies its texts and fields into place, and counts its (term, item) pairs by its
  // own terms.
  index.text_.resize(unit_offsets.back());
  index.fields_.resize(field_offsets.back());
  index.settled_items_.resize(index.item_count_);
  std::vector<std::vector<std::uint32_t>> counts(part_count);
  RunSideBySide(part_count, [&](std::size_t p) {
    Builder& part = parts[p];
    std::copy(part.text_.begin(), part.text_.end(),
              index.text_.begin() + static_cast<std::ptrdiff_t>(unit_offsets[p]));
    std::vector<char16_t>().swap(part.text_);
    const auto text_offset = static_cast<std::uint32_t>(unit_offsets[p]);
    FieldSpan* spans = index.fields_.data() + field_offsets[p];
    for (std::size_t k = 0; k < part.fields_.size(); ++k) {
      spans[k] = {part.fields_[k].start + text_offset, part.fields_[k].size};
    }
    std::copy(part.settled_items_.begin(), part.settled_items_.end(),
              index.settled_items_.begin() + static_cast<std::ptrdiff_t>(item_offsets[p]));
    std::vector<std::uint32_t>& count = counts[p];
    count.assign(remaps[p].size(), 0);
    for (std::uint32_t term : part.pair_terms_) ++count[term];
  });

  // Each term's items: a counting sort of the (term, item) pairs by term. A term's items from
  // each run go after those of the runs before, so they stay ascending.
  index.term_item_start_.assign(term_count + 1, 0);
  for (std::size_t p = 0; p < part_count; ++p) {
    const std::vector<std::uint32_t>& remap = remaps[p];
    const std::vector<std::uint32_t>& count = counts[p];
    for (std::size_t term = 0; term < count.size(); ++term) {
      index.term_item_start_[remap[term] + 1] += count[term];
    }
  }
  std::partial_sum(index.term_item_start_.begin(), index.term_item_start_.end(),
                   index.term_item_start_.begin());
  {
    // Where each run's pairs of each of its terms go: counts[p] becomes the next place.
    std::vector<std::uint32_t> next(index.term_item_start_.begin(),
                                    index.term_item_start_.end() - 1);
    for (std::size_t p = 0; p < part_count; ++p) {
      const std::vector<std::uint32_t>& remap = remaps[p];
      std::vector<std::uint32_t>& count = counts[p];
      for (std::size_t term = 0; term < count.size(); ++term) {
        std::uint32_t& at = next[remap[term]];
        const std::uint32_t here = count[term];
        count[term] = at;
        at += here;
      }
    }
  }
  index.term_items_.resize(pair_offsets.back());
  RunSideBySide(part_count, [&](std::size_t p) {
    Builder& part = parts[p];
    std::vector<std::uint32_t>& next = counts[p];
    const auto item_offset = static_cast<std::uint32_t>(item_offsets[p]);
    for (std::size_t k = 0; k < part.pair_terms_.size(); ++k) {
      index.term_items_[next[part.pair_terms_[k]]++] = part.pair_items_[k] + item_offset;
    }
    std::vector<std::uint32_t>().swap(part.pair_terms_);
    std::vector<std::uint32_t>().swap(part.pair_items_);
  });
  parts.clear();
  if (vocabulary.joinable()) vocabulary.join();
  if (vocabulary_failure) std::rethrow_exception(vocabulary_failure);
  return index;
}

void FuzzySearchIndex::IndexVocabulary() {
  FuzzySearchIndex& index = *this;
  const std::size_t term_count = index.term_start_.size() - 1;
  // The ASCII terms by length, and their trigrams.
  std::size_t longest = 0;
  std::vector<std::uint8_t> ascii(term_count);
  for (std::uint32_t term = 0; term < term_count; ++term) {
    const std::u16string_view text = index.TermText(term);
    ascii[term] = IsAscii(text) ? 1 : 0;
    if (ascii[term]) {
      longest = std::max(longest, text.size());
    } else {
      index.other_terms_.push_back(term);
    }
  }
  index.length_start_.assign(longest + 2, 0);
  std::vector<std::uint64_t> trigrams;  // trigram << 32 | term
  for (std::uint32_t term = 0; term < term_count; ++term) {
    if (!ascii[term]) continue;
    const std::u16string_view text = index.TermText(term);
    ++index.length_start_[text.size() + 1];
    const std::size_t first = trigrams.size();
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
      trigrams.push_back(std::uint64_t{Trigram(text.data() + i)} << 32 | term);
    }
    // A term repeating a trigram ("aaaa") holds it once.
    if (trigrams.size() - first > 1) {
      std::sort(trigrams.begin() + static_cast<std::ptrdiff_t>(first), trigrams.end());
      trigrams.erase(
          std::unique(trigrams.begin() + static_cast<std::ptrdiff_t>(first), trigrams.end()),
          trigrams.end());
    }
  }
  std::partial_sum(index.length_start_.begin(), index.length_start_.end(),
                   index.length_start_.begin());
  index.by_length_.resize(index.length_start_.back());
  index.by_length_mask_.resize(index.length_start_.back());
  {
    std::vector<std::uint32_t> next(index.length_start_.begin(), index.length_start_.end() - 1);
    for (std::uint32_t term = 0; term < term_count; ++term) {
      if (!ascii[term]) continue;
      const std::u16string_view text = index.TermText(term);
      const std::uint32_t at = next[text.size()]++;
      index.by_length_[at] = term;
      index.by_length_mask_[at] = LetterMask(text);
    }
  }

  // Trigrams in key order, terms ascending within a key: two stable radix passes over the key
  // (the pairs come in term order).
  {
    constexpr unsigned kLowBits = 11;
    constexpr unsigned kHighBits = kTrigramBits - kLowBits;
    std::vector<std::uint64_t> sorted(trigrams.size());
    const auto pass = [](const std::vector<std::uint64_t>& from, std::vector<std::uint64_t>& to,
                         unsigned shift, unsigned bits) {
      std::vector<std::uint32_t> count((std::size_t{1} << bits) + 1, 0);
      const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
      for (std::uint64_t pair : from) ++count[((pair >> (32 + shift)) & mask) + 1];
      std::partial_sum(count.begin(), count.end(), count.begin());
      for (std::uint64_t pair : from) to[count[(pair >> (32 + shift)) & mask]++] = pair;
    };
    pass(trigrams, sorted, 0, kLowBits);
    pass(sorted, trigrams, kLowBits, kHighBits);
  }
  index.trigram_terms_.resize(trigrams.size());
  for (std::size_t k = 0; k < trigrams.size(); ++k) {
    const auto key = static_cast<std::uint32_t>(trigrams[k] >> 32);
    if (index.trigram_keys_.empty() || index.trigram_keys_.back() != key) {
      index.trigram_keys_.push_back(key);
      index.trigram_start_.push_back(static_cast<std::uint32_t>(k));
    }
    index.trigram_terms_[k] = static_cast<std::uint32_t>(trigrams[k]);
  }
  index.trigram_start_.push_back(static_cast<std::uint32_t>(trigrams.size()));
}

void FuzzySearchIndex::MatchingTerms(const QString& word,
                                     std::vector<std::uint32_t>& matched) const {
  const std::u16string_view target = Std(word);
  const std::size_t size = target.size();
  const bool ascii_word = IsAscii(target);
  if (ascii_word) {
    // ASCII terms holding the word.
    if (size >= 3) {
      // Through the rarest of its trigrams; a trigram no term has settles it.
      std::span<const std::uint32_t> rarest;
      bool found_all = true;
      for (std::size_t i = 0; i + 3 <= size; ++i) {
        const std::uint32_t key = Trigram(target.data() + i);
        const auto at = std::lower_bound(trigram_keys_.begin(), trigram_keys_.end(), key);
        if (at == trigram_keys_.end() || *at != key) {
          found_all = false;
          break;
        }
        const auto k = static_cast<std::size_t>(at - trigram_keys_.begin());
        const std::span<const std::uint32_t> holders(trigram_terms_.data() + trigram_start_[k],
                                                     trigram_start_[k + 1] - trigram_start_[k]);
        if (i == 0 || holders.size() < rarest.size()) rarest = holders;
      }
      if (found_all) {
        for (std::uint32_t term : rarest) {
          if (TermText(term).find(target) != std::u16string_view::npos) matched.push_back(term);
        }
      }
    } else if (size + 1 < length_start_.size()) {
      const std::uint64_t mask = LetterMask(target);
      for (std::uint32_t at = length_start_[size]; at < length_start_.back(); ++at) {
        if ((by_length_mask_[at] & mask) != mask) continue;
        if (TermText(by_length_[at]).find(target) != std::u16string_view::npos) {
          matched.push_back(by_length_[at]);
        }
      }
    }
  }
  // ASCII terms close enough to be a misspelling, beyond those holding the word. A word beyond
  // ASCII can be a misspelling of one too: its other units simply never equal theirs.
  const std::uint64_t mask = LetterMask(target);
  const std::size_t lengths = length_start_.empty() ? 0 : length_start_.size() - 1;
  const std::size_t lowest = size - std::min(size, size * 3 / 10 + 1);
  const std::size_t highest = std::min(lengths, size + size * 3 / 7 + 2);
  for (std::size_t length = std::max<std::size_t>(lowest, 1); length < highest; ++length) {
    const qsizetype limit = MisspellingLimit(size, length);
    if (limit < 0 ||
        static_cast<qsizetype>(std::max(size, length) - std::min(size, length)) > limit) {
      continue;
    }
    for (std::uint32_t at = length_start_[length]; at < length_start_[length + 1]; ++at) {
      const std::uint64_t letters = by_length_mask_[at];
      if (BitCount(mask & ~letters) > limit || BitCount(letters & ~mask) > limit) continue;
      const std::u16string_view text = TermText(by_length_[at]);
      if (ascii_word && length >= size && text.find(target) != std::u16string_view::npos) continue;
      if (FuzzySearchService::IsCloseMisspelling(View(text), word))
        matched.push_back(by_length_[at]);
    }
  }
  if (!ascii_word && FoldsToAscii(target)) {
    // Holding the word ignoring case goes through Unicode case folding, which can meet ASCII:
    // every ASCII term is checked with the general rule.
    for (std::uint32_t at = 0; at < by_length_.size(); ++at) {
      const std::u16string_view text = TermText(by_length_[at]);
      if (text.size() >= size && View(text).contains(word, Qt::CaseInsensitive)) {
        matched.push_back(by_length_[at]);
      }
    }
  }
  // Terms beyond ASCII take the general rules, as the scorer does for their fields.
  for (std::uint32_t term : other_terms_) {
    const QStringView text = View(TermText(term));
    if (text.contains(word, Qt::CaseInsensitive) ||
        FuzzySearchService::IsCloseMisspelling(text, word)) {
      matched.push_back(term);
    }
  }
}

bool FuzzySearchIndex::Candidates(const QStringList& words,
                                  std::vector<std::uint32_t>& reached) const {
  // reached[item] = how many of the words so far the item can match; an item stays a candidate
  // only while it has matched every one.
  reached.assign(item_count_, 0);
  std::vector<std::uint32_t> matched;
  for (qsizetype k = 0; k < words.size(); ++k) {
    matched.clear();
    MatchingTerms(words[k], matched);
    const auto before = static_cast<std::uint32_t>(k);
    bool any = false;
    for (std::uint32_t term : matched) {
      for (std::uint32_t at = term_item_start_[term]; at < term_item_start_[term + 1]; ++at) {
        std::uint32_t& count = reached[term_items_[at]];
        if (count == before) {
          count = before + 1;
          any = true;
        }
      }
    }
    if (!any) return false;
  }
  return true;
}

double FuzzySearchIndex::Score(FuzzySearchService::Scorer& scorer, std::size_t item) const {
  scorer.Clear();
  for (std::size_t f = 0; f < field_count_; ++f) {
    scorer.AddNormalizedField(View(FieldText(item * field_count_ + f)));
  }
  return scorer.Score();
}

std::vector<std::size_t> FuzzySearchIndex::Search(const QString& query) const {
  const QStringList words =
      FuzzySearchService::SplitWords(FuzzySearchService::NormalizeString(query));
  std::vector<std::size_t> positions;
  if (words.isEmpty()) {
    positions.resize(item_count_);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    return positions;
  }
  std::vector<std::uint32_t> reached;
  if (!Candidates(words, reached)) return positions;
  const auto all = static_cast<std::uint32_t>(words.size());
  FuzzySearchService::Scorer scorer(words);
  std::vector<std::pair<double, std::size_t>> scored;
  for (std::size_t item = 0; item < item_count_; ++item) {
    if (reached[item] != all) continue;
    const double score = Score(scorer, item);
    if (score > 0) scored.emplace_back(score, item);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  positions.reserve(scored.size());
  for (const auto& [score, item] : scored) positions.push_back(item);
  return positions;
}

std::vector<std::uint8_t> FuzzySearchIndex::Matches(const QString& query) const {
  const QStringList words =
      FuzzySearchService::SplitWords(FuzzySearchService::NormalizeString(query));
  if (words.isEmpty()) return std::vector<std::uint8_t>(item_count_, 1);
  std::vector<std::uint8_t> kept(item_count_, 0);
  std::vector<std::uint32_t> reached;
  if (!Candidates(words, reached)) return kept;
  // The vocabulary is exact: a word scores in a field exactly when one of the field's words
  // holds it (ignoring case; no letter folds to or from a space, so a match never spans two
  // words) or is a close misspelling of it. The misspelling rule lower-cases both texts again, so
  // an item or a word that lower-casing would still change is scored instead.
  const bool settled_words = std::all_of(words.begin(), words.end(), [](const QString& word) {
    return IsAscii(Std(word)) || word.toLower() == word;
  });
  const auto all = static_cast<std::uint32_t>(words.size());
  FuzzySearchService::Scorer scorer(words);
  for (std::size_t item = 0; item < item_count_; ++item) {
    if (reached[item] != all) continue;
    kept[item] = (settled_words && settled_items_[item]) || Score(scorer, item) > 0 ? 1 : 0;
  }
  return kept;
}

}  // namespace quintavel
