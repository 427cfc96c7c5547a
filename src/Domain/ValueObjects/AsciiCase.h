#pragma once

#include <QChar>
#include <QStringView>

namespace quintavel {

// Comparisons that fold only the letters A-Z: fixed journal words ("Liabilities", "Income:") must
// not match other scripts' letters through Unicode case folding.

constexpr char16_t ToAsciiLower(char16_t c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline bool EqualsIgnoringAsciiCase(QStringView left, QStringView right) noexcept {
  if (left.size() != right.size()) return false;
  for (qsizetype i = 0; i < left.size(); ++i) {
    if (ToAsciiLower(left[i].unicode()) != ToAsciiLower(right[i].unicode())) return false;
  }
  return true;
}

inline bool StartsWithIgnoringAsciiCase(QStringView text, QStringView prefix) noexcept {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.first(prefix.size()), prefix);
}

}  // namespace quintavel
