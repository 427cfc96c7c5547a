#include "Common/Retry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Exceptions.h"
#include "Common/TimeSpanText.h"

namespace quintavel {

const RetryPolicy& RetryPolicy::Default() {
  static const RetryPolicy policy{4, std::chrono::milliseconds(500), std::chrono::seconds(10)};
  return policy;
}

QString RetryPolicy::ToString() const {
  return QStringLiteral("RetryPolicy { MaxAttempts = %1, BaseDelay = %2, MaxDelay = %3 }")
      .arg(MaxAttempts)
      .arg(FormatTimeSpan(BaseDelay), FormatTimeSpan(MaxDelay));
}

std::chrono::milliseconds Retry::ComputeBackoff(const RetryPolicy& policy, int attempt) {
  const double doubled = static_cast<double>(policy.BaseDelay.count()) *
                         std::pow(2.0, static_cast<double>(attempt) - 1.0);
  const double milliseconds = std::min(doubled, static_cast<double>(policy.MaxDelay.count()));
  if (std::isnan(milliseconds)) {
    throw BadArgumentError(QStringLiteral("The retry back-off is not a number."));
  }
  // 2^63 as a double: anything at or beyond it (or below its negative) does not convert.
  constexpr double kLimit = 9223372036854775808.0;
  if (milliseconds >= kLimit || milliseconds < -kLimit) {
    throw BadArgumentError(QStringLiteral("The retry back-off is too long."));
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

bool Retry::IsCallerCancellation(std::exception_ptr error, const CancellationToken& cancel) {
  if (!error || !cancel.IsCancellationRequested()) return false;
  try {
    std::rethrow_exception(error);
  } catch (const OperationCancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace quintavel
