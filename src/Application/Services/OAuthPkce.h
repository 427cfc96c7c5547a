#pragma once

#include <QByteArrayView>
#include <QString>

namespace quintavel {

// Proof Key for Code Exchange with the method S256.
class OAuthPkce {
 public:
  // The unpadded base64url form of `bytes`.
  static QString Base64UrlEncode(QByteArrayView bytes);
  // Base64UrlEncode of the SHA-256 digest of the verifier's bytes: 43 characters.
  static QString ComputeCodeChallenge(const QString& verifier);
  // Base64UrlEncode of `count` bytes from the system's secure random generator; a verifier (or a
  // state's random part) with the default 32 bytes is 43 characters.
  static QString RandomBase64Url(int count = 32);
};

}  // namespace quintavel
