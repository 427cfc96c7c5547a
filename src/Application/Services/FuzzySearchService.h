#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quintavel {

// Picks one text field out of an item; a null, empty or white-space text counts as no field.
template <class T>
using FuzzyField = std::function<QString(const T&)>;

template <class T>
class FuzzySearchResults;
class FuzzySearchIndex;

// Filters and ranks items against a typed query. Every query word must be found in at least one
// field (whole field, a field word, prefix, substring or close misspelling); short fields weigh
// more, so a payee match outranks the same word inside a long memo. Stateless; nothing is cached.
class FuzzySearchService final {
 public:
  FuzzySearchService() = delete;

  // The kept items, best first, equal scores in input order. Nothing is scored until the result
  // is read, and each read scores again. A blank query keeps every item in its own order.
  template <class T>
  static FuzzySearchResults<T> Search(std::shared_ptr<const std::vector<T>> items,
                                      const QString& query, std::vector<FuzzyField<T>> fields);
  template <class T>
  static FuzzySearchResults<T> Search(std::vector<T> items, const QString& query,
                                      std::vector<FuzzyField<T>> fields) {
    return Search(std::make_shared<const std::vector<T>>(std::move(items)), query,
                  std::move(fields));
  }

  // The sum of every word's best field score, or 0 when some word scores nowhere.
  template <class T>
  static double CalculateFuzzyScore(const T& item, const QStringList& words,
                                    const std::vector<FuzzyField<T>>& fields);

  // The word's score in one normalised field, times the field's weight (5 for 10 characters or
  // fewer, down to 1 for 50 or more).
  static double ScoreWordInField(const QString& field, const QString& word);
  // 100 whole field, 80 a field word, 70 prefix, 60 substring, 40 × similarity for a field word
  // more than 0.7 similar, else 0.
  static double CalculateWordScore(const QString& field, const QStringList& field_words,
                                   const QString& word);
  // 1 − distance / longer length over UTF-16 units, ignoring case; 0 when either is empty.
  static double CalculateLevenshteinScore(const QString& a, const QString& b);
  // Trimmed and lower-cased; "" for a null or empty text.
  static QString NormalizeString(const QString& text);
  // Split at U+0020 only, empty pieces dropped (a tab stays inside its word).
  static QStringList SplitWords(const QString& text);

 private:
  template <class T>
  friend class FuzzySearchResults;
  friend class FuzzySearchIndex;

  // Whether two normalised texts are close enough for the misspelling rule (similarity above
  // 0.7), without computing the whole distance when they are not.
  static bool IsCloseMisspelling(QStringView a, QStringView b);

  // Working memory for scoring items one after another: the normalised fields and their words
  // live in one reused buffer, so scoring an item allocates nothing once the buffers have grown.
  // Plain ASCII (the usual case) is compared as bytes; anything else takes Qt's case-insensitive
  // comparisons, so both give the same scores.
  class Scorer {
   public:
    explicit Scorer(const QStringList& words);
    // Starts a new item.
    void Clear();
    // Normalises one selected text and keeps it unless it is blank.
    void AddField(const QString& text);
    // A text already normalised (as NormalizeString gives it), kept unless empty.
    void AddNormalizedField(QStringView text);
    // The item's score over the fields added since Clear().
    double Score();

   private:
    struct Span {
      qsizetype Begin = 0;
      qsizetype Size = 0;
    };
    struct Field {
      Span Text;
      qsizetype FirstWord = 0;
      qsizetype WordCount = 0;
      double Weight = 1;
      bool Ascii = true;
    };
    struct Word {
      QString Original;
      // Lower-cased; only used when the word is ASCII.
      QString Lower;
      bool Ascii = true;
    };

    QStringView View(Span span) const;
    // Completes the field whose normalised text was appended to text_ from `begin`.
    void FinishField(qsizetype begin, bool ascii);
    double ScoreWord(const Field& field, const Word& word, double best) const;
    double ScoreAsciiWord(const Field& field, QStringView word, double best) const;
    double ScoreOtherWord(const Field& field, const Word& word) const;

    std::vector<Word> words_;
    std::vector<char16_t> text_;
    std::vector<Field> fields_;
    std::vector<Span> field_words_;
  };
};

// The lazily computed result of FuzzySearchService::Search.
template <class T>
class FuzzySearchResults {
 public:
  FuzzySearchResults(std::shared_ptr<const std::vector<T>> items, QStringList words,
                     std::vector<FuzzyField<T>> fields)
      : items_(std::move(items)), words_(std::move(words)), fields_(std::move(fields)) {}

  // Scores every item now (again on each call).
  std::vector<T> ToVector() const {
    if (!items_) return {};
    // A blank query leaves the sequence as it is.
    if (words_.isEmpty()) return *items_;
    FuzzySearchService::Scorer scorer(words_);
    std::vector<std::pair<double, const T*>> scored;
    for (const T& item : *items_) {
      scorer.Clear();
      for (const FuzzyField<T>& field : fields_) {
        if (field) scorer.AddField(field(item));
      }
      const double score = scorer.Score();
      if (score > 0) scored.emplace_back(score, &item);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<T> kept;
    kept.reserve(scored.size());
    for (const auto& [score, item] : scored) kept.push_back(*item);
    return kept;
  }

  // The searched items themselves, whatever the query.
  const std::shared_ptr<const std::vector<T>>& Source() const { return items_; }

 private:
  std::shared_ptr<const std::vector<T>> items_;
  QStringList words_;
  std::vector<FuzzyField<T>> fields_;
};

template <class T>
FuzzySearchResults<T> FuzzySearchService::Search(std::shared_ptr<const std::vector<T>> items,
                                                 const QString& query,
                                                 std::vector<FuzzyField<T>> fields) {
  // A white-space query normalises to "" and so has no words.
  return FuzzySearchResults<T>(std::move(items), SplitWords(NormalizeString(query)),
                               std::move(fields));
}

template <class T>
double FuzzySearchService::CalculateFuzzyScore(const T& item, const QStringList& words,
                                               const std::vector<FuzzyField<T>>& fields) {
  Scorer scorer(words);
  for (const FuzzyField<T>& field : fields) {
    if (field) scorer.AddField(field(item));
  }
  return scorer.Score();
}

}  // namespace quintavel
