#include "Domain/ValueObjects/DigitGrouping.h"

namespace quintavel {

QString GroupDigits(QStringView invariant, QStringView group, QStringView point,
                    QStringView minus) {
  QStringView digits = invariant;
  const bool negative = digits.startsWith(u'-');
  if (negative) digits = digits.mid(1);
  const qsizetype dot = digits.indexOf(u'.');
  const QStringView integer = dot < 0 ? digits : digits.first(dot);
  QString text;
  text.reserve(invariant.size() + invariant.size() / 3 * group.size() + minus.size() +
               point.size());
  if (negative) text += minus;
  for (qsizetype i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += group;
    text += integer[i];
  }
  if (dot >= 0) {
    text += point;
    text += digits.mid(dot + 1);
  }
  return text;
}

}  // namespace quintavel
