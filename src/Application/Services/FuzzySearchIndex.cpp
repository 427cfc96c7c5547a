#include "Application/Services/FuzzySearchIndex.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

namespace quintavel {
namespace {

bool IsAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

std::uint32_t Trigram(const char16_t* units) {
  return (static_cast<std::uint32_t>(units[0]) << 14) | (static_cast<std::uint32_t>(units[1]) << 7) |
         static_cast<std::uint32_t>(units[2]);
}

std::u16string_view Std(QStringView view) {
  return {view.utf16(), static_cast<std::size_t>(view.size())};
}

}  // namespace

void FuzzySearchIndex::Builder::AddItem(std::span<const QString> fields) {
  for (std::size_t i = 0; i < field_count_; ++i) {
    texts_.push_back(i < fields.size() ? fields[i] : QString());
  }
}

FuzzySearchIndex FuzzySearchIndex::Builder::Build() && {
  FuzzySearchIndex index;
  index.field_count_ = field_count_;
  index.item_count_ = field_count_ == 0 ? 0 : texts_.size() / field_count_;
  index.fields_ = std::move(texts_);
  QHash<QString, std::uint32_t> term_ids;
  for (std::size_t item = 0; item < index.item_count_; ++item) {
    const auto id = static_cast<ItemId>(item);
    for (std::size_t f = 0; f < field_count_; ++f) {
      QString& text = index.fields_[item * field_count_ + f];
      text = FuzzySearchService::NormalizeString(text);
      if (text.isEmpty()) continue;
      for (const QString& word : FuzzySearchService::SplitWords(text)) {
        auto found = term_ids.find(word);
        if (found == term_ids.end()) {
          found = term_ids.insert(word, static_cast<std::uint32_t>(index.terms_.size()));
          index.terms_.push_back(Term{word, IsAscii(word), {}});
        }
        std::vector<ItemId>& items = index.terms_[found.value()].Items;
        if (items.empty() || items.back() != id) items.push_back(id);
      }
    }
  }
  for (std::uint32_t t = 0; t < index.terms_.size(); ++t) {
    const Term& term = index.terms_[t];
    if (!term.Ascii) {
      index.other_terms_.push_back(t);
      continue;
    }
    const auto length = static_cast<std::size_t>(term.Text.size());
    if (index.ascii_by_length_.size() <= length) index.ascii_by_length_.resize(length + 1);
    index.ascii_by_length_[length].push_back(t);
    const char16_t* units = QStringView(term.Text).utf16();
    for (std::size_t i = 0; i + 3 <= length; ++i) {
      std::vector<std::uint32_t>& holders = index.trigrams_[Trigram(units + i)];
      if (holders.empty() || holders.back() != t) holders.push_back(t);
    }
  }
  return index;
}

void FuzzySearchIndex::MatchingTerms(const QString& word, std::vector<std::uint32_t>& matched) const {
  const auto size = static_cast<std::size_t>(word.size());
  if (!IsAscii(word)) {
    // Rare: every term with the general case-insensitive rules.
    for (std::uint32_t t = 0; t < terms_.size(); ++t) {
      const QString& text = terms_[t].Text;
      if (text.contains(word, Qt::CaseInsensitive) ||
          FuzzySearchService::IsCloseMisspelling(text, word)) {
        matched.push_back(t);
      }
    }
    return;
  }
  const std::u16string_view target = Std(word);
  // ASCII terms holding the word: through the trigram index when the word has a trigram.
  if (size >= 3) {
    const std::vector<std::uint32_t>* rarest = nullptr;
    for (std::size_t i = 0; i + 3 <= size; ++i) {
      const auto found = trigrams_.find(Trigram(target.data() + i));
      if (found == trigrams_.end()) {
        rarest = nullptr;
        break;
      }
      if (!rarest || found->second.size() < rarest->size()) rarest = &found->second;
    }
    if (rarest) {
      for (std::uint32_t t : *rarest) {
        if (Std(terms_[t].Text).find(target) != std::u16string_view::npos) matched.push_back(t);
      }
    }
  } else {
    for (std::size_t length = size; length < ascii_by_length_.size(); ++length) {
      for (std::uint32_t t : ascii_by_length_[length]) {
        if (Std(terms_[t].Text).find(target) != std::u16string_view::npos) matched.push_back(t);
      }
    }
  }
  // ASCII terms close enough in length to be a misspelling (a term holding the word is already
  // in; a repeat only costs a second pass over its items).
  const std::size_t lowest = size - std::min(size, size * 3 / 10 + 1);
  const std::size_t highest = std::min(ascii_by_length_.size(), size + size * 3 / 7 + 2);
  for (std::size_t length = lowest; length < highest; ++length) {
    for (std::uint32_t t : ascii_by_length_[length]) {
      const QStringView text(terms_[t].Text);
      if (text.size() >= word.size() && Std(text).find(target) != std::u16string_view::npos) {
        continue;
      }
      if (FuzzySearchService::IsCloseMisspelling(text, word)) matched.push_back(t);
    }
  }
  // Terms beyond ASCII take the general rules, as the scorer does for their fields.
  for (std::uint32_t t : other_terms_) {
    const QString& text = terms_[t].Text;
    if (text.contains(word, Qt::CaseInsensitive) ||
        FuzzySearchService::IsCloseMisspelling(text, word)) {
      matched.push_back(t);
    }
  }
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
  // reached[item] = how many of the words so far the item can match; an item stays a candidate
  // only while it has matched every one.
  std::vector<std::uint32_t> reached(item_count_, 0);
  std::vector<std::uint32_t> matched;
  for (qsizetype k = 0; k < words.size(); ++k) {
    matched.clear();
    MatchingTerms(words[k], matched);
    const auto before = static_cast<std::uint32_t>(k);
    bool any = false;
    for (std::uint32_t t : matched) {
      for (ItemId item : terms_[t].Items) {
        if (reached[item] == before) {
          reached[item] = before + 1;
          any = true;
        }
      }
    }
    if (!any) return positions;
  }
  const auto all = static_cast<std::uint32_t>(words.size());
  FuzzySearchService::Scorer scorer(words);
  std::vector<std::pair<double, std::size_t>> scored;
  for (std::size_t item = 0; item < item_count_; ++item) {
    if (reached[item] != all) continue;
    scorer.Clear();
    for (std::size_t f = 0; f < field_count_; ++f) scorer.AddField(fields_[item * field_count_ + f]);
    const double score = scorer.Score();
    if (score > 0) scored.emplace_back(score, item);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  positions.reserve(scored.size());
  for (const auto& [score, item] : scored) positions.push_back(item);
  return positions;
}

}  // namespace quintavel
