#include <gtest/gtest.h>

#include <optional>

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
      {"https://host.example/repo.git?private_token=abc", "https://host.example/repo.git"},
      {"https://host.example/r.git?ref=x&Access_Token=abc#top",
       "https://host.example/r.git?ref=x#top"},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(WithoutCredentials(QString::fromLatin1(address)), QString::fromLatin1(expected))
        << address;
  }
}

// Every form a token can be written into an address in comes out as the token; user names that
// are not secrets stay.
TEST(GitRemoteAddressTest, SplittingTakesEveryCredentialFormOut) {
  struct Case {
    const char* address;
    const char* stored;
    std::optional<const char*> token;
  };
  const Case cases[] = {
      {"https://me:hunter2@git.example/b.git", "https://me@git.example/b.git", "hunter2"},
      {"https://oauth2:p%40ss@git.example/b.git", "https://oauth2@git.example/b.git", "p@ss"},
      {"https://ghp_16C7e42F292c6912E7710c838347Ae178B4a@github.com/o/r.git",
       "https://github.com/o/r.git", "ghp_16C7e42F292c6912E7710c838347Ae178B4a"},
      {"https://glpat-xyz@gitlab.example/o/r.git", "https://gitlab.example/o/r.git", "glpat-xyz"},
      {"https://git.example/o/r.git?private_token=tok%2B1&ref=main",
       "https://git.example/o/r.git?ref=main", "tok+1"},
      {"https://git.example/o/r.git?token=abc", "https://git.example/o/r.git", "abc"},
      // Short tokens without a known prefix are no user names either.
      {"https://abc123xyz@git.example/r.git", "https://git.example/r.git", "abc123xyz"},
      {"https://Zx81kQ@git.example/r.git", "https://git.example/r.git", "Zx81kQ"},
      {"https://s3cret-token@git.example/r.git", "https://git.example/r.git", "s3cret-token"},
      {"https://QWERTYUIOP@git.example/r.git", "https://git.example/r.git", "QWERTYUIOP"},
      {"https://aBcDeF@git.example/r.git", "https://git.example/r.git", "aBcDeF"},
      {"https://glrt-x1@git.example/r.git", "https://git.example/r.git", "glrt-x1"},
      // Credential parameters wherever they stand; the others stay in their order.
      {"https://git.example/r.git?api_key=K1", "https://git.example/r.git", "K1"},
      {"https://git.example/r.git?ref=main&apikey=K2", "https://git.example/r.git?ref=main", "K2"},
      {"https://git.example/r.git?password=p%26w&ref=main", "https://git.example/r.git?ref=main",
       "p&w"},
      {"https://s3.example/b/r.git?X-Amz-Signature=abc&X-Amz-Credential=AKIA%2F1&ref=main",
       "https://s3.example/b/r.git?ref=main", "abc"},
      {"https://git.example/r.git#token=T1", "https://git.example/r.git", "T1"},
      {"https://git.example/r.git?ref=main#access_token=T2&x=1",
       "https://git.example/r.git?ref=main#x=1", "T2"},
      {"https://git.example/r.git;token=T3", "https://git.example/r.git", "T3"},
      {"https://git.example/r.git?token=T4;ref=main", "https://git.example/r.git?ref=main", "T4"},
      {"https://git.example/r.git?sig=S1&se=2030", "https://git.example/r.git?se=2030", "S1"},
      // A user name is not a secret: Bitbucket's addresses carry one, and hosts give fixed
      // names to go with a token as the password.
      {"https://alice@bitbucket.org/alice/r.git", "https://alice@bitbucket.org/alice/r.git",
       std::nullopt},
      {"https://bob.smith@git.example/r.git", "https://bob.smith@git.example/r.git", std::nullopt},
      {"https://x-access-token@github.com/o/r.git", "https://x-access-token@github.com/o/r.git",
       std::nullopt},
      {"https://oauth2@gitlab.example/r.git", "https://oauth2@gitlab.example/r.git", std::nullopt},
      {"https://Alice2024@git.example/r.git", "https://Alice2024@git.example/r.git", std::nullopt},
      {"https://git.example/r.git?ref=main#readme", "https://git.example/r.git?ref=main#readme",
       std::nullopt},
      {"ssh://git@host.example/r.git", "ssh://git@host.example/r.git", std::nullopt},
      {"https://git.example/o/r.git", "https://git.example/o/r.git", std::nullopt},
      {"file:///tmp/remote.git", "file:///tmp/remote.git", std::nullopt},
  };
  for (const Case& c : cases) {
    const AddressCredentials split = SplitCredentials(QString::fromLatin1(c.address));
    EXPECT_EQ(split.Address, QString::fromLatin1(c.stored)) << c.address;
    EXPECT_EQ(split.Token,
              c.token ? std::optional<QString>(QString::fromLatin1(*c.token)) : std::nullopt)
        << c.address;
  }
}

// Only scheme, host, port, path and a plain user name are stored; a secret in any other part
// comes out as the secret, and a part that might hide one refuses the address.
TEST(GitRemoteAddressTest, AnAddressIsStoredOnlyInAFormKnownToCarryNoSecret) {
  struct Case {
    const char* address;
    const char* stored;  // nullptr: refused
    std::optional<const char*> secret;
  };
  const Case cases[] = {
      {"https://git.example/o/r.git", "https://git.example/o/r.git", std::nullopt},
      {"  https://git.example/o/r.git ", "https://git.example/o/r.git", std::nullopt},
      {"HTTPS://git.example:8443/r.git", "https://git.example:8443/r.git", std::nullopt},
      {"https://alice@git.example/r.git", "https://alice@git.example/r.git", std::nullopt},
      {"ssh://git@git.example/r.git", "ssh://git@git.example/r.git", std::nullopt},
      {"git@git.example:o/r.git", "git@git.example:o/r.git", std::nullopt},
      {"file:///tmp/remote.git", "file:///tmp/remote.git", std::nullopt},
      {"/tmp/remote.git", "/tmp/remote.git", std::nullopt},
      {"https://[::1]:8080/r.git", "https://[::1]:8080/r.git", std::nullopt},
      // A password or a user part that is not plainly a name.
      {"https://me:hunter2@git.example/r.git", "https://me@git.example/r.git", "hunter2"},
      {" https://ghp_16C7e42F292c6912E7710c838347Ae178B4a@github.com/o/r.git",
       "https://github.com/o/r.git", "ghp_16C7e42F292c6912E7710c838347Ae178B4a"},
      {"https://qwertyuiopasdfghj@git.example/r.git", "https://git.example/r.git",
       "qwertyuiopasdfghj"},
      {"git+https://ghp_abc@github.com/o/r.git", "git+https://github.com/o/r.git", "ghp_abc"},
      {"user:T0KEN@git.example:x.git", "user@git.example:x.git", "T0KEN"},
      {"sftp://u:PASSWORD@host.example", "sftp://u@host.example", "PASSWORD"},
      {"file://alice:secret@/tmp/remote.git", "file:///tmp/remote.git", "secret"},
      // Credential parameters give their value; the address is kept without them.
      {"https://git.example/r.git?private_token=tok%2B1", "https://git.example/r.git", "tok+1"},
      {"https://git.example/r.git?pat=P1", "https://git.example/r.git", "P1"},
      {"https://git.example/r.git?pw=P2", "https://git.example/r.git", "P2"},
      {"https://git.example/r.git?jwt=P3", "https://git.example/r.git", "P3"},
      {"https://git.example/r.git?bearer=P4", "https://git.example/r.git", "P4"},
      {"https://git.example/r.git?access=P5", "https://git.example/r.git", "P5"},
      {"https://git.example/r.git#token=P6", "https://git.example/r.git", "P6"},
      {"https://git.example/r.git;token=P7", "https://git.example/r.git", "P7"},
      {"https://git.example/r.git?", "https://git.example/r.git", std::nullopt},
      // Anything else that might carry a secret is refused.
      {"https://git.example/r.git?p=P8", nullptr, std::nullopt},
      {"https://git.example/r.git?a=1?token=P9", nullptr, std::nullopt},
      {"https://git.example/r.git?ref=main&apikey=K", nullptr, std::nullopt},
      {"https://git.example/r.git#readme", nullptr, std::nullopt},
      {"https://git.example/ghp_16C7e42F292c6912E7710c838347Ae178B4a/r.git", nullptr, std::nullopt},
      {"https://git.example/a8Fk2Lq9Zx7Cv3Bn5Mm1/r.git", nullptr, std::nullopt},
      {"https://git ex ample/r.git", nullptr, std::nullopt},
      {"https://git.example\n/r.git", nullptr, std::nullopt},
      {"ht tp://git.example/r.git", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const StorableAddress storable = ToStorableAddress(QString::fromLatin1(c.address));
    if (!c.stored) {
      EXPECT_TRUE(storable.Refusal) << c.address;
      continue;
    }
    EXPECT_FALSE(storable.Refusal) << c.address << ": " << storable.Refusal->toStdString();
    EXPECT_EQ(storable.Address, QString::fromLatin1(c.stored)) << c.address;
    EXPECT_EQ(storable.Secret,
              c.secret ? std::optional<QString>(QString::fromLatin1(*c.secret)) : std::nullopt)
        << c.address;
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
