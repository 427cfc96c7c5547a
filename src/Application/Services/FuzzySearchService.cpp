#include "Application/Services/FuzzySearchService.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quintavel {

double FuzzySearchService::ScoreWordInField(const QString& field, const QString& word) {
  return ScoreWordInSplitField(field, SplitWords(field), word);
}

double FuzzySearchService::ScoreWordInSplitField(const QString& field,
                                                 const QStringList& field_words,
                                                 const QString& word) {
  const double base = CalculateWordScore(field, field_words, word);
  const double weight =
      std::max(50.0 / static_cast<double>(std::max<qsizetype>(field.size(), 10)), 1.0);
  return base * weight;
}

double FuzzySearchService::CalculateWordScore(const QString& field, const QStringList& field_words,
                                              const QString& word) {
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
    if (1.0 - difference / longer <= 0.7) continue;
    best = std::max(best, CalculateLevenshteinScore(field_word, word));
  }
  return best > 0.7 ? best * 40 : 0;
}

double FuzzySearchService::CalculateLevenshteinScore(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return 0;
  const QString x = a.toLower();
  const QString y = b.toLower();
  // Two rows of the edit-distance table over UTF-16 units, reused between calls on a thread.
  thread_local std::vector<qsizetype> previous;
  thread_local std::vector<qsizetype> current;
  previous.resize(static_cast<std::size_t>(y.size()) + 1);
  current.resize(previous.size());
  for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = static_cast<qsizetype>(j);
  for (qsizetype i = 1; i <= x.size(); ++i) {
    current[0] = i;
    for (qsizetype j = 1; j <= y.size(); ++j) {
      const qsizetype cost = x[i - 1] == y[j - 1] ? 0 : 1;
      const auto uj = static_cast<std::size_t>(j);
      current[uj] = std::min({previous[uj] + 1, current[uj - 1] + 1, previous[uj - 1] + cost});
    }
    std::swap(previous, current);
  }
  const double distance = static_cast<double>(previous.back());
  return 1.0 - distance / static_cast<double>(std::max(a.size(), b.size()));
}

QString FuzzySearchService::NormalizeString(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("");
  return text.trimmed().toLower();
}

QStringList FuzzySearchService::SplitWords(const QString& text) {
  return text.split(u' ', Qt::SkipEmptyParts);
}

}  // namespace quintavel
