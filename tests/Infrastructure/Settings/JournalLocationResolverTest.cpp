#include <gtest/gtest.h>

#include "Application/Services/JournalLocationResolver.h"
#include "Infrastructure/Settings/CurrentJournalScope.h"
#include "Infrastructure/Settings/NullJournalStore.h"

namespace quintavel {
namespace {

JournalLocationResolver WithRoot(const QString& root) {
  return JournalLocationResolver(root, std::make_shared<NullJournalStore>());
}

struct ToLocationCase {
  const char* root;
  const char* path;
  JournalLocation expected;
};

TEST(JournalLocationResolverTest, ToLocationKeepsPathsBelowTheRootRelative) {
  const std::vector<ToLocationCase> cases = {
      {"/data/journals/", "/data/journals/home",
       JournalLocation::AppPrivate{.RelativePath = "home"}},
      {"/data/journals//", "/data/journals/a/b.journal",
       JournalLocation::AppPrivate{.RelativePath = "a/b.journal"}},
      {"/data/journals", "/data/journalsX/home",
       JournalLocation::LocalPath{.Path = "/data/journalsX/home"}},
      {"/data/journals", "/data/journals", JournalLocation::LocalPath{.Path = "/data/journals"}},
      {"/data/journals", "/Data/journals/home",
       JournalLocation::LocalPath{.Path = "/Data/journals/home"}},
      {"", "/data/journals/home", JournalLocation::LocalPath{.Path = "/data/journals/home"}},
      {"/", "/home/me/books", JournalLocation::LocalPath{.Path = "/home/me/books"}},
  };
  for (const ToLocationCase& c : cases) {
    EXPECT_EQ(WithRoot(QString::fromUtf8(c.root)).ToLocation(QString::fromUtf8(c.path)), c.expected)
        << c.root << " " << c.path;
  }
}

TEST(JournalLocationResolverTest, ResolvesPathsWithTheEmptyAccess) {
  const auto resolver = WithRoot(QStringLiteral("/r"));
  const Result<ResolvedLocation> app_private =
      resolver.Resolve(JournalLocation::AppPrivate{.RelativePath = "a/b"});
  ASSERT_TRUE(app_private.IsOk());
  EXPECT_EQ(app_private.Value().Path, QStringLiteral("/r/a/b"));
  EXPECT_EQ(app_private.Value().Access, JournalAccess::Empty());

  // The path is not checked: the service that opens the journal does that.
  const Result<ResolvedLocation> local =
      resolver.Resolve(JournalLocation::LocalPath{.Path = "/nowhere/main.journal"});
  EXPECT_EQ(local, Result<ResolvedLocation>(ResolvedLocation{.Path = "/nowhere/main.journal"}));
}

TEST(JournalLocationResolverTest, ExternalLocationOnTheDesktopIsUnsupported) {
  const Result<ResolvedLocation> resolved = WithRoot(QString()).Resolve(
      JournalLocation::External{.Handle = "bookmark", .DisplayName = "Books"});
  ASSERT_FALSE(resolved.IsOk());
  EXPECT_EQ(resolved.Error().Code, ErrorCode::ExternalStorage::Unsupported);
  EXPECT_EQ(resolved.Error().Message, QStringLiteral("External storage is only available on iOS."));
}

class HandingStore final : public IJournalStore {
 public:
  Result<ResolvedLocation> Open(const QString& handle) override {
    opened.push_back(handle);
    return ResolvedLocation{.Path = "/provider/" + handle, .Access = access};
  }
  std::vector<QString> opened;
  std::shared_ptr<JournalAccess> access = std::make_shared<JournalAccess>();
};

TEST(JournalLocationResolverTest, ExternalLocationIsWhatTheStoreOpens) {
  auto store = std::make_shared<HandingStore>();
  const JournalLocationResolver resolver(QString(), store);
  const Result<ResolvedLocation> resolved =
      resolver.Resolve(JournalLocation::External{.Handle = "h1", .DisplayName = "Books"});
  ASSERT_TRUE(resolved.IsOk());
  EXPECT_EQ(resolved.Value().Path, QStringLiteral("/provider/h1"));
  EXPECT_EQ(resolved.Value().Access, store->access);
  EXPECT_EQ(store->opened, std::vector<QString>{QStringLiteral("h1")});
}

TEST(CurrentJournalScopeTest, StartsEmptyAndHandsBackWhatItReplaces) {
  CurrentJournalScope scope;
  EXPECT_EQ(scope.Access(), JournalAccess::Empty());
  auto access = std::make_shared<JournalAccess>();
  EXPECT_EQ(scope.Replace(access), JournalAccess::Empty());
  EXPECT_EQ(scope.Access(), access);
  EXPECT_EQ(scope.Replace(JournalAccess::Empty()), access);
}

}  // namespace
}  // namespace quintavel
