#pragma once

#include <QString>
#include <chrono>

namespace quintavel {

// The constant ("c") text of a time span: [-][d.]hh:mm:ss[.fffffff]. The day part appears only
// when there is at least one whole day, the seven-digit fraction only when it is not zero.
QString FormatTimeSpan(std::chrono::milliseconds span);

}  // namespace quintavel
