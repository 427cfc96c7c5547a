/*
 * Makes random base64url strings and SHA-256 code challenges for PKCE, both without padding.
 */
#include "Application/Services/OAuthPkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <vector>

namespace quintavel {

QString OAuthPkce::Base64UrlEncode(QByteArrayView bytes) {
  return QString::fromLatin1(
      QByteArray(bytes.data(), bytes.size())
          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString OAuthPkce::ComputeCodeChallenge(const QString& verifier) {
  // Verifiers are ASCII; a stray character outside it would turn into "?" as in an ASCII codec.
  QByteArray ascii = verifier.toLatin1();
  // Latin-1 conversion gives one byte per UTF-16 unit, so `i` indexes both strings alike.
  for (int i = 0; i < verifier.size(); ++i) {
    if (verifier.at(i).unicode() > 0x7F) ascii[i] = '?';
  }
  return Base64UrlEncode(QCryptographicHash::hash(ascii, QCryptographicHash::Sha256));
}

QString OAuthPkce::RandomBase64Url(int count) {
  // Rounds up to whole 32-bit words: 33 bytes need 9 words, and the last three bytes go unused.
  // `count` must not be negative; 32 bytes encode to 43 characters.
  std::vector<quint32> words((static_cast<std::size_t>(count) + 3) / 4);
  QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
  return Base64UrlEncode(
      QByteArrayView(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(count)));
}

}  // namespace quintavel
