#pragma once

#include <QString>

namespace quintavel {

// An HTTP status as failure messages name it: the standard name in PascalCase without spaces
// ("NotFound", "TooManyRequests", "InternalServerError"), or the decimal number for a code that
// has no standard name.
QString HttpStatusName(int status);

}  // namespace quintavel
