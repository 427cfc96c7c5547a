#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace quintavel {

// How the demo journal's files are cut while they are unpacked, so the demo never shows a record
// after the day it was unpacked: year files of later years are left out, the current year's file
// ends before its first line dated after today, and main.journal loses the include lines of the
// years left out.
class DemoJournalTrimmer {
 public:
  DemoJournalTrimmer() = delete;

  // The text to write for one archive entry ("includes/2025.journal", "2025.journal"), or nothing
  // when the file is left out.
  static std::optional<QString> TrimEntry(const QString& full_name, const QString& file_name,
                                          const QString& text, const QDate& today);
  // Everything before the first line that starts with a date after `today`, with its line ends
  // trimmed and one line feed added ("" when nothing is left). With no such line, every line
  // followed by a line feed.
  static QString TrimJournalToDate(const QString& text, const QDate& today);
  // Without the lines "include includes/<year>.journal" of years after `year`; every kept line
  // followed by a line feed.
  static QString TrimMainJournalIncludes(const QString& text, int year);
};

}  // namespace quintavel
