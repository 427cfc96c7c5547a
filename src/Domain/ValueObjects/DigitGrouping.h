#pragma once

#include <QString>
#include <QStringView>

namespace quintavel {

// The invariant text of a number ("-1234.50") written again with `group` between groups of three
// integer digits (none when empty), `point` as decimal point and `minus` in front of a negative
// number: ("-1234.50", ",", ".", "-") gives "-1,234.50".
QString GroupDigits(QStringView invariant, QStringView group, QStringView point, QStringView minus);

}  // namespace quintavel
