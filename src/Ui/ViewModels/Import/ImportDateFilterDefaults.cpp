/*
 * Works out the default start of an import's date window and converts dates to and from their
 * text.
 */
#include "Ui/ViewModels/Import/ImportDateFilterDefaults.h"

namespace quintavel {

QDate ImportDateFilterDefaults::ComputeIgnoreBeforeDate(std::optional<QDate> earliest_record,
                                                        QDate today) {
  const QDate candidate = today.addDays(-kDaysBack);
  // With today 2024-03-31 the candidate is 2024-03-01: a first record on 2024-03-10 moves it to
  // that day, one in 2023 leaves it.
  if (earliest_record && earliest_record->isValid() && candidate < *earliest_record) {
    return *earliest_record;
  }
  return candidate;
}

QString ImportDateFilterDefaults::DateText(const std::optional<QDate>& date) {
  return date && date->isValid() ? date->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDate> ImportDateFilterDefaults::ParseDateText(const QString& text) {
  const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace quintavel
