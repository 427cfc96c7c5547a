#include "Common/Bus/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quintavel {

QString ShortTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
  // Strip the namespaces, but not inside template arguments.
  const qsizetype template_start = name.indexOf(QLatin1Char('<'));
  const qsizetype last_scope =
      name.lastIndexOf(QLatin1String("::"), template_start < 0 ? -1 : template_start);
  return last_scope < 0 ? name : name.mid(last_scope + 2);
}

}  // namespace quintavel
