#pragma once

#include <QString>

namespace quintavel {

// A server's base address with every trailing "/" removed.
inline QString TrimEndSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

}  // namespace quintavel
