/*
 * Rates how well query words match an item's text fields. The static functions take one QString
 * field at a time, while Scorer gathers an item's normalised fields in one buffer and is driven by
 * Clear, then AddField or AddNormalizedField for each field, then Score. CalculateWordScore,
 * ScoreAsciiWord and ScoreOtherWord hold the same ladder of rules, and IsCloseMisspelling shares
 * their 0.7 threshold, so a changed score or threshold must be changed in each of them that holds
 * it.
 */
#include "Application/Services/FuzzySearchService.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

namespace quintavel {
namespace {

// The floor of 10 gives short fields one top weight and keeps an empty one from dividing by zero:
// length 4 gives 50 / 10 = 5, length 20 gives 2.5, and length 80 gives 0.625, which is raised to
// 1.
double FieldWeight(qsizetype length) {
  return std::max(50.0 / static_cast<double>(std::max<qsizetype>(length, 10)), 1.0);
}

bool IsAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// QChar::isSpace restricted to ASCII.
bool IsAsciiSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

char16_t AsciiToLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

std::u16string_view Std(QStringView view) {
  return {view.utf16(), static_cast<std::size_t>(view.size())};
}

// The edit distance between x and y over UTF-16 units; once every cell of a row is above
// `limit` the distance is too (row minima never decrease), and that row minimum is returned.
qsizetype EditDistance(QStringView x, QStringView y, qsizetype limit) {
  constexpr qsizetype kStackColumns = 64;
  // Two rows are enough because a cell depends only on its own row and the one above. A y of up to
  // 64 units fits here and a longer one moves both rows to the heap. The array starts
  // uninitialised; each cell is written before it is read.
  std::array<qsizetype, 2 * (kStackColumns + 1)> stack_rows;
  std::vector<qsizetype> heap_rows;
  const qsizetype columns = y.size() + 1;
  qsizetype* previous = stack_rows.data();
  if (columns > kStackColumns + 1) {
    heap_rows.resize(static_cast<std::size_t>(2 * columns));
    previous = heap_rows.data();
  }
  qsizetype* current = previous + columns;
  for (qsizetype j = 0; j < columns; ++j) previous[j] = j;
  for (qsizetype i = 1; i <= x.size(); ++i) {
    const QChar xi = x[i - 1];
    current[0] = i;
    qsizetype row_minimum = i;
    for (qsizetype j = 1; j < columns; ++j) {
      const qsizetype cost = xi == y[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      row_minimum = std::min(row_minimum, current[j]);
    }
    // A result above `limit` is therefore only a lower bound of the distance, good for rejecting
    // and nothing else.
    if (row_minimum > limit) return row_minimum;
    std::swap(previous, current);
  }
  // The swap has left the last finished row in `previous`; for an empty x it is still the starting
  // row, which gives y.size().
  return previous[columns - 1];
}

}  // namespace

double FuzzySearchService::ScoreWordInField(const QString& field, const QString& word) {
  return CalculateWordScore(field, SplitWords(field), word) * FieldWeight(field.size());
}

double FuzzySearchService::CalculateWordScore(const QString& field, const QStringList& field_words,
                                              const QString& word) {
  // The rules run from the highest score down and the first that holds wins: "foods" in "whole
  // foods" gets 80 as a field word, although it is a substring too.
  if (field.compare(word, Qt::CaseInsensitive) == 0) return 100;
  for (const QString& field_word : field_words) {
    if (field_word.compare(word, Qt::CaseInsensitive) == 0) return 80;
  }
  if (field.startsWith(word, Qt::CaseInsensitive)) return 70;
  if (field.contains(word, Qt::CaseInsensitive)) return 60;
  double best = 0;
  for (const QString& field_word : field_words) {
    // The distance is at least the length difference: a word that cannot pass the threshold
    // needs no distance.
    const auto longer = static_cast<double>(std::max(field_word.size(), word.size()));
    const auto difference = static_cast<double>(std::abs(field_word.size() - word.size()));
    // Lengths 5 and 8 give at best 1 - 3/8 = 0.625 and are skipped; 6 and 8 give 0.75 and still
    // need the distance.
    if (1.0 - difference / longer <= 0.7) continue;
    best = std::max(best, CalculateLevenshteinScore(field_word, word));
  }
  return best > 0.7 ? best * 40 : 0;
}

double FuzzySearchService::CalculateLevenshteinScore(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return 0;
  const QString x = a.toLower();
  const QString y = b.toLower();
  // The similarity is returned even when it is low, so the distance must be exact and no limit may
  // cut it short. "grocary" against "grocery" has distance 1 and gives 1 - 1/7, about 0.857.
  const auto distance =
      static_cast<double>(EditDistance(x, y, std::numeric_limits<qsizetype>::max()));
  return 1.0 - distance / static_cast<double>(std::max(a.size(), b.size()));
}

// Units are compared as they stand, so both texts must be lower-cased beforehand. A longer length
// of 7 allows distance 2 (1 - 2/7 is about 0.714, 1 - 3/7 about 0.571); a longer length of 3
// allows 0, which leaves only equal texts.
bool FuzzySearchService::IsCloseMisspelling(QStringView a, QStringView b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const qsizetype longer_size = std::max(a.size(), b.size());
  const auto longer = static_cast<double>(longer_size);
  // The largest distance that still gives a similarity above 0.7, found with the same arithmetic
  // as the score itself.
  qsizetype limit = -1;
  while (limit < longer_size && 1.0 - static_cast<double>(limit + 1) / longer > 0.7) ++limit;
  if (limit < 0 || std::abs(a.size() - b.size()) > limit) return false;
  return EditDistance(a, b, limit) <= limit;
}

QString FuzzySearchService::NormalizeString(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("");
  return text.trimmed().toLower();
}

QStringList FuzzySearchService::SplitWords(const QString& text) {
  return text.split(u' ', Qt::SkipEmptyParts);
}

FuzzySearchService::Scorer::Scorer(const QStringList& words) {
  words_.reserve(static_cast<std::size_t>(words.size()));
  for (const QString& text : words) {
    Word word{text, QString(), IsAscii(text)};
    if (word.Ascii) {
      word.Lower.resize(text.size());
      const std::u16string_view units = Std(text);
      std::transform(units.begin(), units.end(), word.Lower.begin(),
                     [](char16_t c) { return QChar(AsciiToLower(c)); });
    }
    words_.push_back(std::move(word));
  }
}

// The query words stay, so one Scorer serves many items. The three vectors must be emptied
// together, because the spans in the other two are offsets into text_.
void FuzzySearchService::Scorer::Clear() {
  text_.clear();
  fields_.clear();
  field_words_.clear();
}

// Spans hold offsets because appending a field can move text_; for the same reason a view made
// here is valid only until the buffer next changes.
QStringView FuzzySearchService::Scorer::View(Span span) const {
  return QStringView(text_.data() + span.Begin, span.Size);
}

void FuzzySearchService::Scorer::AddField(const QString& text) {
  if (text.isEmpty()) return;
  const char16_t* units = QStringView(text).utf16();
  if (!IsAscii(text)) {
    AddNormalizedField(NormalizeString(text));
    return;
  }
  // NormalizeString by hand, without building a new string.
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsAsciiSpace(units[begin])) ++begin;
  while (end > begin && IsAsciiSpace(units[end - 1])) --end;
  if (begin == end) return;
  const auto start = static_cast<qsizetype>(text_.size());
  // `units` points into `text` and not into text_, so growing the buffer leaves it valid.
  text_.resize(text_.size() + static_cast<std::size_t>(end - begin));
  std::transform(units + begin, units + end, text_.end() - (end - begin), AsciiToLower);
  FinishField(start, true);
}

// `text` must not be a view into text_ itself, since the insertion can move that buffer while
// reading from it.
void FuzzySearchService::Scorer::AddNormalizedField(QStringView text) {
  if (text.isEmpty()) return;
  const auto start = static_cast<qsizetype>(text_.size());
  const std::u16string_view units = Std(text);
  text_.insert(text_.end(), units.begin(), units.end());
  // Lower-casing can leave plain ASCII behind (a Kelvin sign becomes k).
  FinishField(start, IsAscii(text));
}

// The new text must be the last thing in text_, as its size is taken as everything from `begin`
// on. Its words form one unbroken run in field_words_: "whole foods" added at 0 gives the spans
// {0, 5} and {6, 5}, and the weight 50/11, about 4.55.
void FuzzySearchService::Scorer::FinishField(qsizetype begin, bool ascii) {
  Field field;
  field.Ascii = ascii;
  field.Text.Begin = begin;
  field.Text.Size = static_cast<qsizetype>(text_.size()) - begin;
  field.Weight = FieldWeight(field.Text.Size);
  field.FirstWord = static_cast<qsizetype>(field_words_.size());
  const qsizetype end = field.Text.Begin + field.Text.Size;
  for (qsizetype i = field.Text.Begin; i < end;) {
    if (text_[static_cast<std::size_t>(i)] == u' ') {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < end && text_[static_cast<std::size_t>(i)] != u' ') ++i;
    field_words_.push_back(Span{start, i - start});
  }
  field.WordCount = static_cast<qsizetype>(field_words_.size()) - field.FirstWord;
  fields_.push_back(field);
}

double FuzzySearchService::Scorer::Score() {
  double total = 0;
  for (const Word& word : words_) {
    // `best` already includes the weight: after 60 × 5 = 300 in a short field, a field of weight 3
    // or less cannot raise it and is not searched.
    double best = 0;
    for (const Field& field : fields_) {
      // No rule scores more than 100 × weight: a field that cannot raise the best is skipped.
      if (best >= 100.0 * field.Weight) continue;
      best = std::max(best, ScoreWord(field, word, best));
    }
    // One unmatched word drops the item whatever the others scored. With no words at all the total
    // is also 0, so a blank query has to be handled before scoring, as ToVector does.
    if (best <= 0) return 0;
    total += best;
  }
  return total;
}

// `best` only saves work. A 0 from ScoreAsciiWord can mean "cannot beat `best`" instead of "no
// match", which is correct only because Score keeps the larger of the two.
double FuzzySearchService::Scorer::ScoreWord(const Field& field, const Word& word,
                                             double best) const {
  if (field.Ascii && word.Ascii) return ScoreAsciiWord(field, word.Lower, best);
  return ScoreOtherWord(field, word);
}

// Both texts are ASCII and lower case here, so ignoring case is comparing units.
double FuzzySearchService::Scorer::ScoreAsciiWord(const Field& field, QStringView word,
                                                  double best) const {
  const std::u16string_view text = Std(View(field.Text));
  const std::u16string_view target = Std(word);
  const Span* first = field_words_.data() + field.FirstWord;
  const Span* last = first + field.WordCount;
  // Equal, a field word and a prefix all imply a substring, so one search settles the four rules.
  if (text.find(target) != std::u16string_view::npos) {
    // In "whole foods", "ood" stays at 60, "whol" rises to 70 as a prefix and "whole" to 80 as a
    // field word.
    double base = 60;
    if (text == target) {
      base = 100;
    } else if (std::any_of(first, last,
                           [&](const Span& span) { return Std(View(span)) == target; })) {
      base = 80;
    } else if (text.starts_with(target)) {
      base = 70;
    }
    return base * field.Weight;
  }
  // Only a misspelling is left, worth at most 40 × weight.
  if (best >= 40.0 * field.Weight) return 0;
  double best_similarity = 0;
  for (const Span* span = first; span != last; ++span) {
    const QStringView field_word = View(*span);
    const qsizetype longer_size = std::max(field_word.size(), word.size());
    const auto longer = static_cast<double>(longer_size);
    const auto difference = static_cast<double>(std::abs(field_word.size() - word.size()));
    if (1.0 - difference / longer <= 0.7) continue;
    // Only a similarity above 0.7 and above the best so far can change the outcome: find the
    // largest distance that still gives one, and stop the distance once it is past that.
    const double threshold = std::max(0.7, best_similarity);
    // With a longer length of 7 and a best similarity of 1 - 1/7, distance 1 only ties, so the
    // limit falls to 0. It stays -1 when even distance 0 would not improve on the best.
    qsizetype limit = -1;
    while (limit < longer_size && 1.0 - static_cast<double>(limit + 1) / longer > threshold) {
      ++limit;
    }
    if (limit < 0) continue;
    const qsizetype distance = EditDistance(field_word, word, limit);
    // Past the limit the distance may be a mere row minimum, so it must not be turned into a
    // similarity.
    if (distance > limit) continue;
    best_similarity = std::max(best_similarity, 1.0 - static_cast<double>(distance) / longer);
  }
  return best_similarity > 0.7 ? best_similarity * 40 * field.Weight : 0;
}

// The general rules with Qt's case-insensitive comparisons, for texts beyond ASCII.
double FuzzySearchService::Scorer::ScoreOtherWord(const Field& field, const Word& word) const {
  const QStringView text = View(field.Text);
  const QStringView target(word.Original);
  const Span* first = field_words_.data() + field.FirstWord;
  const Span* last = first + field.WordCount;
  double base = 0;
  if (text.compare(target, Qt::CaseInsensitive) == 0) {
    base = 100;
  } else if (std::any_of(first, last, [&](const Span& span) {
               return View(span).compare(target, Qt::CaseInsensitive) == 0;
             })) {
    base = 80;
  } else if (text.startsWith(target, Qt::CaseInsensitive)) {
    base = 70;
  } else if (text.contains(target, Qt::CaseInsensitive)) {
    base = 60;
  } else {
    double best_similarity = 0;
    for (const Span* span = first; span != last; ++span) {
      const QStringView field_word = View(*span);
      const auto longer = static_cast<double>(std::max(field_word.size(), target.size()));
      const auto difference = static_cast<double>(std::abs(field_word.size() - target.size()));
      if (1.0 - difference / longer <= 0.7) continue;
      // CalculateLevenshteinScore lower-cases both texts itself, which is why it is given
      // Original; Lower is empty for a word beyond ASCII.
      best_similarity = std::max(best_similarity,
                                 CalculateLevenshteinScore(field_word.toString(), word.Original));
    }
    base = best_similarity > 0.7 ? best_similarity * 40 : 0;
  }
  return base * field.Weight;
}

}  // namespace quintavel
