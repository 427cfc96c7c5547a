#pragma once

#include <QString>
#include <QStringView>

namespace quintavel {

// New remote ids: the prefix, "_" and six lower-case hexadecimal digits (24 random bits; no
// collision check).
class SyncConfigIdGenerator {
 public:
  SyncConfigIdGenerator() = delete;

  static QString Generate(QStringView prefix);
};

}  // namespace quintavel
