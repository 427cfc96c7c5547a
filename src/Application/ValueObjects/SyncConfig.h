#pragma once

#include <QLatin1String>
#include <QString>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace quintavel {

// The value objects of a remote's settings, each holding one value. A text that was never given
// is a null QString (the configuration file then writes an empty object).

struct RepoName {
  QString Value{};
  bool operator==(const RepoName&) const = default;
  QString ToString() const;
};

struct ServerUrl {
  QString Value{};
  bool operator==(const ServerUrl&) const = default;
  QString ToString() const;
};

struct RemotePath {
  QString Value{};
  bool operator==(const RemotePath&) const = default;
  QString ToString() const;
};

struct BucketName {
  QString Value{};
  bool operator==(const BucketName&) const = default;
  QString ToString() const;
};

struct AwsRegion {
  QString Value{};
  bool operator==(const AwsRegion&) const = default;
  QString ToString() const;
};

struct Username {
  QString Value{};
  bool operator==(const Username&) const = default;
  QString ToString() const;
};

struct SftpPort {
  std::int32_t Value = 0;
  bool operator==(const SftpPort&) const = default;
  QString ToString() const;
};

// The remote kinds. Each starts with the fields every remote has: Id, which also names the
// remote's secrets (SyncCredentialKeys), and CorsProxyUrl, the proxy its web requests go through
// (absent when none). IsGitBacked tells whether the remote is a git repository (as opposed to a
// file store that the sync engine copies the repository's data into). kTag is the kind's tag in
// the journal-folder configuration file. Fields default to empty so designated initialisers may
// leave them out.

struct GitHubSyncConfig {
  static constexpr QLatin1String kTag{"github"};
  static constexpr bool IsGitBacked = true;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  RepoName Repo{};
  std::optional<QString> OAuthClientId{};

  bool operator==(const GitHubSyncConfig&) const = default;
  QString ToString() const;
};

struct GitLabSyncConfig {
  static constexpr QLatin1String kTag{"gitlab"};
  static constexpr bool IsGitBacked = true;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl Server{};
  RepoName Repo{};
  std::optional<QString> OAuthClientId{};

  bool operator==(const GitLabSyncConfig&) const = default;
  QString ToString() const;
};

struct GiteaSyncConfig {
  static constexpr QLatin1String kTag{"gitea"};
  static constexpr bool IsGitBacked = true;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl Server{};
  RepoName Repo{};
  std::optional<QString> OAuthClientId{};

  bool operator==(const GiteaSyncConfig&) const = default;
  QString ToString() const;
};

struct GenericGitSyncConfig {
  static constexpr QLatin1String kTag{"git"};
  static constexpr bool IsGitBacked = true;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl RemoteUrl{};

  bool operator==(const GenericGitSyncConfig&) const = default;
  QString ToString() const;
};

struct S3SyncConfig {
  static constexpr QLatin1String kTag{"s3"};
  static constexpr bool IsGitBacked = false;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl Endpoint{};
  BucketName Bucket{};
  AwsRegion Region{};
  RemotePath Prefix{};

  bool operator==(const S3SyncConfig&) const = default;
  QString ToString() const;
};

struct WebDavSyncConfig {
  static constexpr QLatin1String kTag{"webdav"};
  static constexpr bool IsGitBacked = false;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl Server{};
  RemotePath Path{};

  bool operator==(const WebDavSyncConfig&) const = default;
  QString ToString() const;
};

struct SftpSyncConfig {
  static constexpr QLatin1String kTag{"sftp"};
  static constexpr bool IsGitBacked = false;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  ServerUrl Host{};
  SftpPort Port{};
  RemotePath Path{};
  quintavel::Username Username{};

  bool operator==(const SftpSyncConfig&) const = default;
  QString ToString() const;
};

struct DropboxSyncConfig {
  static constexpr QLatin1String kTag{"dropbox"};
  static constexpr bool IsGitBacked = false;
  QString Id{};
  std::optional<QString> CorsProxyUrl{};
  RemotePath Path{};

  bool operator==(const DropboxSyncConfig&) const = default;
  QString ToString() const;
};

// One sync remote's configuration: exactly one of the kinds above.
class SyncConfig {
 public:
  using Case =
      std::variant<GitHubSyncConfig, GitLabSyncConfig, GiteaSyncConfig, GenericGitSyncConfig,
                   S3SyncConfig, WebDavSyncConfig, SftpSyncConfig, DropboxSyncConfig>;

  template <class T>
  requires std::is_constructible_v<Case, T&&> SyncConfig(T&& value)
      : case_(std::forward<T>(value)) {}  // NOLINT: each kind converts

  // Whether this remote is of kind T (one of the kinds above).
  template <class T>
  bool Is() const noexcept {
    return std::holds_alternative<T>(case_);
  }
  // The kind's record when this remote is of kind T, else nullptr.
  template <class T>
  const T* As() const noexcept {
    return std::get_if<T>(&case_);
  }
  // For std::visit over the kinds.
  const Case& Value() const noexcept { return case_; }

  const QString& Id() const noexcept;
  const std::optional<QString>& CorsProxyUrl() const noexcept;
  bool IsGitBacked() const noexcept;
  // The kind's tag ("github", "s3", ...).
  QLatin1String Tag() const noexcept;

  bool operator==(const SyncConfig&) const = default;
  // The kind's record form, e.g. "S3SyncConfig { Id = ..., ... }".
  QString ToString() const;

 private:
  Case case_;
};

}  // namespace quintavel
