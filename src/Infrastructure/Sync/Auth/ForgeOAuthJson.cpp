#include "Infrastructure/Sync/Auth/ForgeOAuthJson.h"

#include "Infrastructure/Sync/WebJson.h"

namespace quintavel {

namespace {

using webjson::Json;

const QString kRoot = QStringLiteral("$");

// The document's object, or nothing for JSON null.
std::optional<Json> ReadObject(QByteArrayView body) {
  Json document = webjson::Parse(body);
  if (document.is_null()) return std::nullopt;
  webjson::RequireObject(document, kRoot);
  return document;
}

template <class T>
std::optional<T> ReadDeviceCode(QByteArrayView body) {
  const std::optional<Json> document = ReadObject(body);
  if (!document) return std::nullopt;
  const Json& o = *document;
  return T{.DeviceCode = webjson::Text(o, "device_code", kRoot),
           .UserCode = webjson::Text(o, "user_code", kRoot),
           .VerificationUri = webjson::Text(o, "verification_uri", kRoot),
           .ExpiresIn = webjson::Int32(o, "expires_in", kRoot).value_or(0),
           .Interval = webjson::Int32(o, "interval", kRoot).value_or(0)};
}

}  // namespace

std::optional<GitHubDeviceCodeResponse> GitHubOAuthJsonContext::ReadDeviceCodeResponse(
    QByteArrayView body) {
  return ReadDeviceCode<GitHubDeviceCodeResponse>(body);
}

std::optional<GitHubTokenResponse> GitHubOAuthJsonContext::ReadTokenResponse(QByteArrayView body) {
  const std::optional<Json> document = ReadObject(body);
  if (!document) return std::nullopt;
  const Json& o = *document;
  return GitHubTokenResponse{.AccessToken = webjson::Text(o, "access_token", kRoot),
                             .TokenType = webjson::Text(o, "token_type", kRoot),
                             .Scope = webjson::Text(o, "scope", kRoot),
                             .RefreshToken = webjson::Text(o, "refresh_token", kRoot),
                             .ExpiresIn = webjson::Int32(o, "expires_in", kRoot),
                             .Error = webjson::Text(o, "error", kRoot)};
}

std::optional<GitLabDeviceCodeResponse> GitLabOAuthJsonContext::ReadDeviceCodeResponse(
    QByteArrayView body) {
  return ReadDeviceCode<GitLabDeviceCodeResponse>(body);
}

std::optional<GitLabTokenResponse> GitLabOAuthJsonContext::ReadTokenResponse(QByteArrayView body) {
  const std::optional<Json> document = ReadObject(body);
  if (!document) return std::nullopt;
  const Json& o = *document;
  return GitLabTokenResponse{.AccessToken = webjson::Text(o, "access_token", kRoot),
                             .TokenType = webjson::Text(o, "token_type", kRoot),
                             .ExpiresIn = webjson::Int32(o, "expires_in", kRoot),
                             .RefreshToken = webjson::Text(o, "refresh_token", kRoot),
                             .CreatedAt = webjson::Int64(o, "created_at", kRoot),
                             .Error = webjson::Text(o, "error", kRoot)};
}

std::optional<GiteaTokenResponse> GiteaOAuthJsonContext::ReadTokenResponse(QByteArrayView body) {
  const std::optional<Json> document = ReadObject(body);
  if (!document) return std::nullopt;
  const Json& o = *document;
  return GiteaTokenResponse{.AccessToken = webjson::Text(o, "access_token", kRoot),
                            .TokenType = webjson::Text(o, "token_type", kRoot),
                            .ExpiresIn = webjson::Int32(o, "expires_in", kRoot),
                            .RefreshToken = webjson::Text(o, "refresh_token", kRoot)};
}

}  // namespace quintavel
