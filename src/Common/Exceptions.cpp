#include "Common/Exceptions.h"

namespace quintavel {

QString ExceptionMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return QString::fromUtf8(error.what());
}

QString ExceptionMessage(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace quintavel
