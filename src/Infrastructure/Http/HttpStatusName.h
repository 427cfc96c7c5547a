#pragma once

#include <QString>

namespace quintavel {

// An HTTP status as remotes write it in messages: its reason phrase as one word in PascalCase
// ("NotFound", "TooManyRequests"), or its decimal number when it has no name.
QString HttpStatusName(int status);

}  // namespace quintavel
