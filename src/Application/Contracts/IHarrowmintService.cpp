#include "Application/Contracts/IHarrowmintService.h"

namespace quintavel {

bool IHarrowmintService::IsSafeScriptName(const QString& name) {
  return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
         !name.contains(u'\0') && !name.contains(QStringLiteral(".."));
}

}  // namespace quintavel
