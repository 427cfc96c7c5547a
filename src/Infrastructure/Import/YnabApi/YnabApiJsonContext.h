#pragma once

#include <QByteArrayView>
#include <optional>

#include "Infrastructure/Import/YnabApi/YnabApiResponses.h"

namespace quintavel {

// Reads the YNAB web API's bodies into their records. Strict JSON; member names matched exactly;
// undeclared members skipped; null accepted for every text, list and object; an integer must be a
// JSON number without fraction or exponent in the signed 64-bit range (a quoted number fails); a
// boolean must be true or false. A fault throws TextFormatError naming where it is. The body null
// gives no record.
class YnabApiJsonContext {
 public:
  YnabApiJsonContext() = delete;

  template <class T>
  static std::optional<T> Read(QByteArrayView utf8);
};

}  // namespace quintavel
