#include "Infrastructure/Demo/DemoJournalTrimmer.h"

#include <QStringList>

namespace quintavel {

namespace {

const QString kIncludesFolder = QStringLiteral("includes/");
const QString kJournalExtension = QStringLiteral(".journal");
const QString kIncludeYearPrefix = QStringLiteral("include includes/");

// A whole number, as the demo's year file names and include lines write it.
std::optional<int> ReadWholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

bool IsDatedAfter(const QString& line, const QDate& today) {
  if (line.size() < 10 || !line[0].isDigit() || line[4] != u'-' || line[7] != u'-') return false;
  const QDate date = QDate::fromString(line.left(10), QStringLiteral("yyyy-MM-dd"));
  return date.isValid() && date > today;
}

QString TrimLineEnds(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  auto is_line_end = [](QChar c) { return c == u'\n' || c == u'\r'; };
  while (begin < end && is_line_end(text[begin])) ++begin;
  while (end > begin && is_line_end(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

}  // namespace

std::optional<QString> DemoJournalTrimmer::TrimEntry(const QString& full_name,
                                                     const QString& file_name, const QString& text,
                                                     const QDate& today) {
  if (full_name.startsWith(kIncludesFolder) && file_name.endsWith(kJournalExtension)) {
    const QString stem = file_name.left(file_name.size() - kJournalExtension.size());
    if (const std::optional<int> year = ReadWholeNumber(stem)) {
      if (*year > today.year()) return std::nullopt;
      if (*year == today.year()) return TrimJournalToDate(text, today);
    }
  }
  if (file_name == QStringLiteral("main.journal")) {
    return TrimMainJournalIncludes(text, today.year());
  }
  return text;
}

QString DemoJournalTrimmer::TrimJournalToDate(const QString& text, const QDate& today) {
  const QStringList lines = text.split(u'\n');
  QString kept;
  kept.reserve(text.size() + 1);
  for (const QString& line : lines) {
    if (IsDatedAfter(line, today)) {
      const QString remainder = TrimLineEnds(kept);
      return remainder.isEmpty() ? QString() : remainder + u'\n';
    }
    kept += line;
    kept += u'\n';
  }
  return kept;
}

QString DemoJournalTrimmer::TrimMainJournalIncludes(const QString& text, int year) {
  const QStringList lines = text.split(u'\n');
  QString kept;
  kept.reserve(text.size() + 1);
  for (const QString& line : lines) {
    const qsizetype middle_length =
        line.size() - kIncludeYearPrefix.size() - kJournalExtension.size();
    if (middle_length >= 0 && line.startsWith(kIncludeYearPrefix) &&
        line.endsWith(kJournalExtension)) {
      const std::optional<int> included =
          ReadWholeNumber(line.mid(kIncludeYearPrefix.size(), middle_length));
      if (included && *included > year) continue;
    }
    kept += line;
    kept += u'\n';
  }
  return kept;
}

}  // namespace quintavel
