#pragma once

#include <QString>

namespace quintavel {

// An HTTP status as remotes write it in messages: its reason phrase as one word in PascalCase
// ("NotFound", "TooManyRequests"), or its decimal number when it has no name.
QString HttpStatusName(int status);

// The status's standard reason phrase ("Not Found", "Non-Authoritative Information"), for answers
// that carry none (HTTP/2 has none at all); empty for a status that messages show by its number
// alone.
QString HttpReasonPhrase(int status);

}  // namespace quintavel
