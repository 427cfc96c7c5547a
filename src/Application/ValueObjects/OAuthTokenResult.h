#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

// The tokens of a forge sign-in, device-flow poll or refresh.
struct OAuthTokenResult {
  QString AccessToken;
  // Seconds of validity from issue, as the forge reported them; none when it sent none.
  std::optional<std::int32_t> ExpiresIn;
  // None when the forge sent no new refresh token (the caller keeps the one it has).
  std::optional<QString> RefreshToken;

  bool operator==(const OAuthTokenResult&) const = default;
};

// A started device-flow sign-in: the user types UserCode on VerificationUri while the program
// polls with DeviceCode every Interval seconds.
struct DeviceCodeInfo {
  QString DeviceCode;
  QString UserCode;
  QString VerificationUri;
  std::int32_t ExpiresIn = 0;
  std::int32_t Interval = 0;

  bool operator==(const DeviceCodeInfo&) const = default;
};

}  // namespace quintavel
