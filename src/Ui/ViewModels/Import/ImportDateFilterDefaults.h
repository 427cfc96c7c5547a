#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace quintavel {

// The default lower bound of an import screen's date filter (SimpleFIN, YNAB web API, the
// companion tool's bank screen): the later of 30 days before today and the journal's first
// record, so a first fetch neither reaches far back nor before the journal begins.
class ImportDateFilterDefaults final {
 public:
  ImportDateFilterDefaults() = delete;

  static constexpr int kDaysBack = 30;

  // `earliest_record`: the date of the journal's earliest record, none for an empty journal.
  static QDate ComputeIgnoreBeforeDate(std::optional<QDate> earliest_record, QDate today);

  // A filter date as the screens' date boxes show it ("yyyy-MM-dd"; none is empty).
  static QString DateText(const std::optional<QDate>& date);
  // The date typed into such a box, or none when it does not read as "yyyy-MM-dd".
  static std::optional<QDate> ParseDateText(const QString& text);
};

}  // namespace quintavel
