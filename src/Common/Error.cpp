/*
 * Builds Error values from a message or an exception and renders one as text; both exception
 * overloads take their wording from ExceptionMessage.
 */
#include "Common/Error.h"

#include <utility>

#include "Common/Exceptions.h"

namespace quintavel {

Error Error::NotFound(QString message) { return Error{ErrorCode::NotFound, std::move(message)}; }

Error Error::FromException(const std::exception& exception, ErrorCode code) {
  return Error{std::move(code), ExceptionMessage(exception)};
}

Error Error::FromException(const std::exception_ptr& exception, ErrorCode code) {
  return Error{std::move(code), ExceptionMessage(exception)};
}

QString Error::ToString() const {
  // Code "NotFound" with message "x" gives: Error { Code = NotFound, Message = x }.
  return QStringLiteral("Error { Code = ") + Code.Value + QStringLiteral(", Message = ") + Message +
         QStringLiteral(" }");
}

}  // namespace quintavel
