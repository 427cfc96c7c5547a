#include "Domain/ImportReview/UnreadBankRow.h"

namespace quintavel {

std::vector<UnreadBankRow> UnreadBankRow::FromFileRows(const std::vector<FileRow>& rows) {
  std::vector<std::optional<QDate>> read_dates(rows.size());
  std::optional<QDate> first;
  std::optional<QDate> last;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Error || !rows[i].Date || !rows[i].Date->isValid()) continue;
    read_dates[i] = rows[i].Date;
    if (!first) first = rows[i].Date;
    last = rows[i].Date;
  }
  const bool oldest_first = !first || *first <= *last;

  std::vector<UnreadBankRow> unread;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].Error) continue;
    UnreadBankRow row{.Line = rows[i].Line, .Reason = *rows[i].Error};
    if (rows[i].Date && rows[i].Date->isValid()) {
      row.From = rows[i].Date;
      row.To = rows[i].Date;
    } else {
      std::optional<QDate> before;
      for (std::size_t j = i; j-- > 0;) {
        if (read_dates[j]) {
          before = read_dates[j];
          break;
        }
      }
      std::optional<QDate> after;
      for (std::size_t j = i + 1; j < rows.size(); ++j) {
        if (read_dates[j]) {
          after = read_dates[j];
          break;
        }
      }
      row.From = oldest_first ? before : after;
      row.To = oldest_first ? after : before;
    }
    unread.push_back(std::move(row));
  }
  return unread;
}

bool UnreadBankRow::MayFallOn(const QDate& date, int fuzzy_days) const {
  if (From && date < From->addDays(-fuzzy_days)) return false;
  if (To && date > To->addDays(fuzzy_days)) return false;
  return true;
}

}  // namespace quintavel
