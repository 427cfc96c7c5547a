#pragma once

#include <QString>
#include <QStringView>

#include "Domain/ValueObjects/AccountPath.h"

namespace quintavel {

// Whether the path's journal text equals `account` ignoring case, as the import review matches
// postings to the reviewed account. Compares piece by piece without building the path's text: a
// large journal has many postings to check per review.
inline bool IsReviewedAccount(const AccountPath& path, QStringView account) {
  const QStringList& segments = path.Segments();
  qsizetype length = segments.isEmpty() ? 0 : segments.size() - 1;
  for (const QString& segment : segments) length += segment.size();
  if (path.IsVirtual()) length += 2;
  if (length != account.size()) return false;
  QStringView rest = account;
  if (path.IsVirtual()) {
    if (rest.front() != u'[' || rest.back() != u']') return false;
    rest = rest.sliced(1, rest.size() - 2);
  }
  // The separators and brackets have no case, so comparing the segments one by one ignoring case
  // equals comparing the whole text.
  qsizetype position = 0;
  for (qsizetype i = 0; i < segments.size(); ++i) {
    if (i > 0 && rest[position++] != u':') return false;
    const QString& segment = segments[i];
    if (rest.sliced(position, segment.size()).compare(segment, Qt::CaseInsensitive) != 0) {
      return false;
    }
    position += segment.size();
  }
  return true;
}

}  // namespace quintavel
