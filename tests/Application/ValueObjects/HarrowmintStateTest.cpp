#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Application/ValueObjects/HarrowmintResults.h"
#include "Application/ValueObjects/HarrowmintState.h"

namespace quintavel {
namespace {

using S = HarrowmintState;

TEST(HarrowmintStateTest, EqualityIsByCaseAndFields) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    S a;
    S b;
    bool equal;
  } cases[] = {
      {S::InstalledState{"1.2"}, S::InstalledState{"1.2"}, true},
      {S::InstalledState{"1.2"}, S::InstalledState{"1.3"}, false},
      {S::InstalledState{}, S::InstalledState{""}, false},
      {S::InstalledState{}, S::NotInstalledState{}, false},
      {S::Downloading{"Downloading...", 0.5}, S::Downloading{"Downloading...", 0.5}, true},
      {S::Downloading{"Downloading...", 0.5}, S::Downloading{"Downloading...", 0.51}, false},
      {S::Downloading{"x", nan}, S::Downloading{"x", nan}, true},
      {S::Syncing{"a"}, S::Downloading{"a", 0}, false},
      {S::ErrorOver("m", S::InstalledState{"1.0"}), S::ErrorOver("m", S::InstalledState{"1.0"}),
       true},
      {S::ErrorOver("m", S::InstalledState{"1.0"}), S::ErrorOver("m", S::InstalledState{"1.1"}),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal)
        << c.a.ToString().toStdString() << " vs " << c.b.ToString().toStdString();
    if (c.equal) EXPECT_EQ(c.a.Hash(), c.b.Hash()) << c.a.ToString().toStdString();
  }
}

TEST(HarrowmintStateTest, AnErrorNeverWrapsAnError) {
  const S older = S::ErrorOver("first", S::InstalledState{"1.0"});
  const S newer = S::ErrorOver("second", older);
  ASSERT_TRUE(newer.Is<S::Error>());
  EXPECT_EQ(*newer.As<S::Error>()->PreviousState, S(S::InstalledState{"1.0"}));

  const S over_nothing = S::ErrorOver("m", S::NotInstalledState{});
  EXPECT_EQ(*over_nothing.As<S::Error>()->PreviousState, S(S::NotInstalledState{}));
}

TEST(HarrowmintStateTest, TextFormNamesTheCaseAndItsFields) {
  EXPECT_EQ(S(S::NotInstalledState{}).ToString(), "NotInstalledState { }");
  EXPECT_EQ(S(S::InstalledState{"1.4.0"}).ToString(), "InstalledState { Version = 1.4.0 }");
  EXPECT_EQ(S(S::Downloading{"Verifying...", 1}).ToString(),
            "Downloading { Operation = Verifying..., Progress = 1 }");
  EXPECT_EQ(S::ErrorOver("boom", S::NotInstalledState{}).ToString(),
            "Error { Message = boom, PreviousState = NotInstalledState { } }");
  EXPECT_EQ(ScriptInfo({"b", "My Bank", "d", "/s.csx"}).ToString(), "My Bank");
}

}  // namespace
}  // namespace quintavel
