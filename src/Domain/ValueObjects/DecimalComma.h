#pragma once

#include <QStringView>

namespace quintavel {

// Whether the comma of a number written without a declared number form is its decimal point:
// the number holds no "." and exactly one ",", and that comma is not followed by exactly three
// digits ("12,50" and "0,5" yes; "1,000" and "1,234.5" no). The one rule for amounts read from
// journals and typed by users, so every screen reads "12,50" alike.
bool IsLoneDecimalComma(QStringView number) noexcept;

}  // namespace quintavel
