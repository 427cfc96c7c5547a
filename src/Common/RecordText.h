#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "Common/TextForm.h"

namespace quintavel {

// "Type { Name = value, Other = value }": the debugging text of every record type.
inline QString RecordText(QStringView type,
                          std::initializer_list<std::pair<QStringView, QString>> members) {
  QString text = type.toString() + QStringLiteral(" {");
  bool first = true;
  for (const auto& [name, value] : members) {
    text += first ? QStringLiteral(" ") : QStringLiteral(", ");
    text += name;
    text += QStringLiteral(" = ");
    text += value;
    first = false;
  }
  return text + QStringLiteral(" }");
}

// A shared list's items as "[a, b]"; nothing for an absent list.
template <class T>
QString ListText(const std::shared_ptr<const std::vector<T>>& items) {
  if (!items) return QString();
  QString text = QStringLiteral("[");
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (i > 0) text += QStringLiteral(", ");
    text += ToText((*items)[i]);
  }
  return text + u']';
}

}  // namespace quintavel
