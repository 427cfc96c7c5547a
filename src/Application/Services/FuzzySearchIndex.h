#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "Application/Services/FuzzySearchService.h"

namespace quintavel {

// FuzzySearchService::Search over one fixed list of items (a journal snapshot), fast enough to run
// on every keystroke. The field texts are selected and normalised once, when the index is built;
// a query then looks its words up in the vocabulary of field words (a trigram index narrows the
// substring rules, a length window the misspelling rule) and scores only the items that can still
// match every word, with the same scoring as the plain search. Results are identical to
// FuzzySearchService::Search over the same items and fields. Immutable once built: safe to query
// from several threads.
class FuzzySearchIndex final {
 public:
  // Items in their order; each with the same number of field texts (raw, as the selectors give
  // them: null, empty and white-space texts count as no field).
  class Builder {
   public:
    explicit Builder(std::size_t field_count) : field_count_(field_count) {}
    void Reserve(std::size_t items) { texts_.reserve(items * field_count_); }
    // Exactly `field_count` texts.
    void AddItem(std::span<const QString> fields);
    FuzzySearchIndex Build() &&;

   private:
    std::size_t field_count_;
    std::vector<QString> texts_;
  };

  template <class T>
  static std::shared_ptr<const FuzzySearchIndex> Build(const std::vector<T>& items,
                                                       const std::vector<FuzzyField<T>>& fields) {
    Builder builder(fields.size());
    builder.Reserve(items.size());
    std::vector<QString> texts(fields.size());
    for (const T& item : items) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        texts[i] = fields[i] ? fields[i](item) : QString();
      }
      builder.AddItem(texts);
    }
    return std::make_shared<const FuzzySearchIndex>(std::move(builder).Build());
  }

  // The positions of the kept items, best first, equal scores in item order; every position in
  // order for a blank query.
  std::vector<std::size_t> Search(const QString& query) const;

  template <class T>
  std::vector<T> Select(const std::vector<T>& items, const QString& query) const {
    std::vector<T> kept;
    const std::vector<std::size_t> positions = Search(query);
    kept.reserve(positions.size());
    for (std::size_t position : positions) kept.push_back(items[position]);
    return kept;
  }

  std::size_t Size() const { return item_count_; }

 private:
  using ItemId = std::uint32_t;
  // One distinct field word.
  struct Term {
    QString Text;        // as the scorer sees it (normalised)
    bool Ascii = true;   // plain ASCII: compared as units, in the trigram index
    std::vector<ItemId> Items;  // ascending, no repeats
  };

  // Appends to `matched` every term a query word can score on: by the substring rules (which
  // also cover the whole-field, field-word and prefix rules, the word having no space) or by the
  // misspelling rule.
  void MatchingTerms(const QString& word, std::vector<std::uint32_t>& matched) const;

  std::size_t item_count_ = 0;
  std::size_t field_count_ = 0;
  std::vector<QString> fields_;  // normalised, item after item
  std::vector<Term> terms_;
  std::vector<std::uint32_t> other_terms_;  // the terms beyond ASCII, always checked directly
  // Trigram of an ASCII term -> terms holding it, ascending.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> trigrams_;
  // ASCII terms by length (index = length), for the misspelling and short-word scans.
  std::vector<std::vector<std::uint32_t>> ascii_by_length_;
};

}  // namespace quintavel
