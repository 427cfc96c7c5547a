#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace quintavel {

// A row of a bank file that the importer could not read (a bad date or amount), left out of the
// review. It is kept as far as it tells where it stood: the days it may fall on are its own date
// when that was read, else the days of the readable rows around it in the file; a side with no
// readable row to bound it stays open. A journal-only record on one of those days may be this
// row's counterpart, so the review does not offer to delete it by default.
struct UnreadBankRow {
  // The file's line (CSV) or the transaction's number (OFX), counted from 1.
  int Line = 0;
  QString Reason{};
  std::optional<QDate> From{};
  // Inclusive.
  std::optional<QDate> To{};

  // One entry per data row of a file, in file order.
  struct FileRow {
    int Line = 0;
    // Absent for a row that was read.
    std::optional<QString> Error{};
    // The row's date when it was read (also for some unreadable rows).
    std::optional<QDate> Date{};
  };
  // The unreadable rows of a file, each with the days it may fall on. The file's order (oldest or
  // newest first) is taken from its first and last readable rows.
  static std::vector<UnreadBankRow> FromFileRows(const std::vector<FileRow>& rows);

  // True when `date` lies within the row's days widened by `fuzzy_days` on each side.
  bool MayFallOn(const QDate& date, int fuzzy_days) const;

  bool operator==(const UnreadBankRow&) const = default;
};

}  // namespace quintavel
