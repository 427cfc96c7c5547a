#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

namespace quintavel {

// The answers of the forges' OAuth endpoints. Reading: member names match exactly, unlisted
// members are skipped, absent members stay empty (text none, optional number none, plain number
// 0), numbers must be JSON numbers; a body that is JSON null reads as nothing, and a body that is
// not JSON throws JsonError.

struct GitHubDeviceCodeResponse {
  std::optional<QString> DeviceCode;
  std::optional<QString> UserCode;
  std::optional<QString> VerificationUri;
  std::int32_t ExpiresIn = 0;
  std::int32_t Interval = 0;
  bool operator==(const GitHubDeviceCodeResponse&) const = default;
};

struct GitHubTokenResponse {
  std::optional<QString> AccessToken;
  std::optional<QString> TokenType;
  std::optional<QString> Scope;
  std::optional<QString> RefreshToken;
  std::optional<std::int32_t> ExpiresIn;
  std::optional<QString> Error;
  bool operator==(const GitHubTokenResponse&) const = default;
};

struct GitLabDeviceCodeResponse {
  std::optional<QString> DeviceCode;
  std::optional<QString> UserCode;
  std::optional<QString> VerificationUri;
  std::int32_t ExpiresIn = 0;
  std::int32_t Interval = 0;
  bool operator==(const GitLabDeviceCodeResponse&) const = default;
};

struct GitLabTokenResponse {
  std::optional<QString> AccessToken;
  std::optional<QString> TokenType;
  std::optional<std::int32_t> ExpiresIn;
  std::optional<QString> RefreshToken;
  // Seconds since 1970-01-01 UTC as GitLab sends it; read, not used.
  std::optional<std::int64_t> CreatedAt;
  std::optional<QString> Error;
  bool operator==(const GitLabTokenResponse&) const = default;
};

struct GiteaTokenResponse {
  std::optional<QString> AccessToken;
  std::optional<QString> TokenType;
  std::optional<std::int32_t> ExpiresIn;
  std::optional<QString> RefreshToken;
  bool operator==(const GiteaTokenResponse&) const = default;
};

class GitHubOAuthJsonContext {
 public:
  static std::optional<GitHubDeviceCodeResponse> ReadDeviceCodeResponse(QByteArrayView body);
  static std::optional<GitHubTokenResponse> ReadTokenResponse(QByteArrayView body);
};

class GitLabOAuthJsonContext {
 public:
  static std::optional<GitLabDeviceCodeResponse> ReadDeviceCodeResponse(QByteArrayView body);
  static std::optional<GitLabTokenResponse> ReadTokenResponse(QByteArrayView body);
};

class GiteaOAuthJsonContext {
 public:
  static std::optional<GiteaTokenResponse> ReadTokenResponse(QByteArrayView body);
};

}  // namespace quintavel
