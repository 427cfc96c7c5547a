#include <gtest/gtest.h>

#include "Infrastructure/Git/GitRemoteAddress.h"

namespace quintavel::git {
namespace {

TEST(GitRemoteAddressTest, CredentialsAreTakenOutOfTheAuthorityOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://alice:token@host.example/repo.git", "https://host.example/repo.git"},
      {"https://token@host.example:8443/a/b.git", "https://host.example:8443/a/b.git"},
      {"https://a:b@c@host.example/repo.git", "https://host.example/repo.git"},
      {"https://host.example/path@v2/repo.git", "https://host.example/path@v2/repo.git"},
      {"file://alice:secret@/tmp/remote.git", "file:///tmp/remote.git"},
      {"file:///tmp/remote.git", "file:///tmp/remote.git"},
      {"git@host.example:journal.git", "git@host.example:journal.git"},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(WithoutCredentials(QString::fromLatin1(address)), QString::fromLatin1(expected))
        << address;
  }
}

TEST(GitRemoteAddressTest, ATokenGoesOverPlainHttpOnlyToLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"https://host.example/repo.git", true},
      {"file:///tmp/remote.git", true},
      {"http://127.0.0.1:8080/git/repo.git", true},
      {"http://127.0.0.2/repo.git", true},
      {"HTTP://LocalHost:80/repo.git", true},
      {"http://[::1]:8080/repo.git", true},
      {"http://host.example/repo.git", false},
      {"http://user:pw@host.example/repo.git", false},
      {"http://127.0.0.1.host.example/repo.git", false},
      {"http://192.168.1.10/repo.git", false},
      {"http://localhost@host.example/repo.git", false},
  };
  for (const auto& [address, allowed] : cases) {
    EXPECT_EQ(MaySendToken(QString::fromLatin1(address)), allowed) << address;
  }
}

}  // namespace
}  // namespace quintavel::git
