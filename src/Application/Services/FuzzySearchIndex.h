#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Application/Services/FuzzySearchService.h"

namespace quintavel {

// FuzzySearchService::Search over one fixed list of items (a journal snapshot), fast enough to run
// on every keystroke. The field texts are selected and normalised once, when the index is built;
// a query then looks its words up in the vocabulary of field words (a trigram index narrows the
// substring rules, a length window and a letter-set bound the misspelling rule) and keeps only the
// items that can still match every word; Search scores those to rank them. Results are identical
// to FuzzySearchService::Search over the same items and fields. Immutable once built: safe to
// query from several threads.
class FuzzySearchIndex final {
 public:
  // Items in their order; each with the same number of field texts (raw, as the selectors give
  // them: null, empty and white-space texts count as no field). Each text is normalised and its
  // words entered in the vocabulary as it is added, so the caller may reuse its buffers.
  class Builder {
   public:
    explicit Builder(std::size_t field_count);
    void Reserve(std::size_t items, std::size_t text_units = 0);
    // Exactly `field_count` texts (missing ones count as no field, extra ones are ignored).
    void AddItem(std::span<const QString> fields);
    void AddItem(std::span<const QStringView> fields);
    // The same, with a key per field that the caller knows the text by (kNoKey for none): a
    // field whose key was met before in its column has the text it had then, which is copied
    // with its words instead of being normalised and split again. Equal keys of one column must
    // mean equal texts.
    static constexpr std::uint64_t kNoKey = 0;
    void AddItem(std::span<const QStringView> fields, std::span<const std::uint64_t> keys);
    FuzzySearchIndex Build() &&;
    // Joins builders that each took a consecutive run of the items, in item order (the runs may
    // be built on several threads at once).
    static FuzzySearchIndex Merge(std::vector<Builder> parts);

   private:
    friend class FuzzySearchIndex;
    void AddField(QStringView text);
    void AddTerm(std::uint32_t term);
    std::uint32_t TermId(std::u16string_view word);
    void GrowTable();

    // The fields met by key: where the text and the words of each were first put.
    struct KnownField {
      std::uint64_t key = kNoKey;
      std::uint32_t text_start = 0;
      std::uint32_t text_size = 0;
      std::uint32_t terms_start = 0;
      std::uint32_t terms_size = 0;
      bool settled = true;
    };
    // A slot holds its field's key beside it, so a look-up reads one place of memory.
    struct KnownSlot {
      std::uint64_t key = kNoKey;
      // Position in fields + 1, 0 for a free slot.
      std::uint32_t field = 0;
    };
    struct KnownColumn {
      // Open addressing.
      std::vector<KnownSlot> table;
      std::vector<KnownField> fields;
    };
    std::vector<KnownColumn> known_;
    std::vector<std::uint32_t> known_terms_;
    // The terms of the field being added, in order (while one is recorded for its key).
    std::vector<std::uint32_t>* field_terms_ = nullptr;

    std::size_t field_count_;
    std::size_t item_count_ = 0;
    // Normalised field texts, item after item; field k is [field_start_[k], field_start_[k + 1]).
    std::vector<char16_t> text_;
    std::vector<std::uint32_t> field_start_;
    // Per item: every normalised field text is its own lower case (always so for plain ASCII),
    // so the vocabulary alone settles whether a query keeps the item.
    std::vector<std::uint8_t> settled_items_;
    bool current_settled_ = true;
    // The vocabulary: term t is [term_start_[t], term_start_[t + 1]) of term_text_.
    std::vector<char16_t> term_text_;
    std::vector<std::uint32_t> term_start_;
    std::vector<std::uint64_t> term_hash_;
    // Open addressing: term id + 1, 0 for a free slot.
    std::vector<std::uint32_t> slots_;
    // (term, item) pairs in item order, each pair once.
    std::vector<std::uint32_t> pair_terms_;
    std::vector<std::uint32_t> pair_items_;
    std::vector<std::uint32_t> term_last_item_;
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
      builder.AddItem(std::span<const QString>(texts));
    }
    return std::make_shared<const FuzzySearchIndex>(std::move(builder).Build());
  }

  // The positions of the kept items, best first, equal scores in item order; every position in
  // order for a blank query.
  std::vector<std::size_t> Search(const QString& query) const;

  // Whether each item is kept by the query (1) or not (0), without ranking: the same items as
  // Search, found without scoring wherever the vocabulary alone settles it. Every item is kept
  // by a blank query.
  std::vector<std::uint8_t> Matches(const QString& query) const;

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

  FuzzySearchIndex() = default;

  std::u16string_view TermText(std::uint32_t term) const {
    return {term_text_.data() + term_start_[term], term_start_[term + 1] - term_start_[term]};
  }
  std::u16string_view FieldText(std::size_t field) const {
    return {text_.data() + field_start_[field], field_start_[field + 1] - field_start_[field]};
  }

  // Appends to `matched` every term a query word can score on: by the substring rules (which
  // also cover the whole-field, field-word and prefix rules, the word having no space) or by the
  // misspelling rule.
  void MatchingTerms(const QString& word, std::vector<std::uint32_t>& matched) const;
  // reached[item] == words.size() for every item that has, for each word, a term it can score
  // on; false when no item has.
  bool Candidates(const QStringList& words, std::vector<std::uint32_t>& reached) const;
  double Score(FuzzySearchService::Scorer& scorer, std::size_t item) const;

  std::size_t item_count_ = 0;
  std::size_t field_count_ = 0;
  std::vector<char16_t> text_;
  std::vector<std::uint32_t> field_start_;
  std::vector<std::uint8_t> settled_items_;

  std::vector<char16_t> term_text_;
  std::vector<std::uint32_t> term_start_;
  // The items of term t: [term_item_start_[t], term_item_start_[t + 1]) of term_items_, ascending.
  std::vector<std::uint32_t> term_item_start_;
  std::vector<ItemId> term_items_;
  // The terms beyond ASCII, always checked directly with the general rules.
  std::vector<std::uint32_t> other_terms_;
  // The ASCII terms ordered by length (those of length n are [length_start_[n],
  // length_start_[n + 1])), with the set of letters each holds (see LetterMask).
  std::vector<std::uint32_t> length_start_;
  std::vector<std::uint32_t> by_length_;
  std::vector<std::uint64_t> by_length_mask_;
  // Trigram -> the ASCII terms holding it: trigram_keys_ ascending, the terms of key k are
  // [trigram_start_[k], trigram_start_[k + 1]) of trigram_terms_, ascending.
  std::vector<std::uint32_t> trigram_keys_;
  std::vector<std::uint32_t> trigram_start_;
  std::vector<std::uint32_t> trigram_terms_;
};

}  // namespace quintavel
