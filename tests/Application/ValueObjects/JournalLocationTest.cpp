#include <gtest/gtest.h>

#include "Application/ValueObjects/JournalLocation.h"
#include "Application/ValueObjects/JournalStorageModel.h"
#include "Application/ValueObjects/PickedLocation.h"
#include "Application/ValueObjects/ResolvedLocation.h"

namespace quintavel {
namespace {

TEST(JournalLocationTest, EqualWhenSameKindWithEqualFields) {
  const JournalLocation local = JournalLocation::LocalPath{.Path = "/books"};
  EXPECT_EQ(local, JournalLocation(JournalLocation::LocalPath{.Path = "/books"}));
  EXPECT_NE(local, JournalLocation(JournalLocation::LocalPath{.Path = "/Books"}));
  // The same text in another kind is another location.
  EXPECT_NE(local, JournalLocation(JournalLocation::AppPrivate{.RelativePath = "/books"}));
  EXPECT_NE(JournalLocation(JournalLocation::External{.Handle = "h", .DisplayName = "a"}),
            JournalLocation(JournalLocation::External{.Handle = "h", .DisplayName = "b"}));
}

TEST(JournalLocationTest, TagsAndTexts) {
  const JournalLocation local = JournalLocation::LocalPath{.Path = "/books"};
  const JournalLocation app_private = JournalLocation::AppPrivate{.RelativePath = "home"};
  const JournalLocation external = JournalLocation::External{.Handle = "h", .DisplayName = "Books"};
  EXPECT_EQ(local.Tag(), QLatin1String("local"));
  EXPECT_EQ(app_private.Tag(), QLatin1String("appPrivate"));
  EXPECT_EQ(external.Tag(), QLatin1String("external"));
  EXPECT_EQ(local.ToString(), QStringLiteral("LocalPath { Path = /books }"));
  EXPECT_EQ(external.ToString(), QStringLiteral("External { Handle = h, DisplayName = Books }"));
  ASSERT_NE(app_private.As<JournalLocation::AppPrivate>(), nullptr);
  EXPECT_EQ(app_private.As<JournalLocation::LocalPath>(), nullptr);
}

TEST(JournalLocationTest, PickedLocationComparesEveryField) {
  const PickedLocation picked{.Path = "/b", .Handle = std::nullopt, .DisplayName = "b"};
  EXPECT_EQ(picked, (PickedLocation{.Path = "/b", .DisplayName = "b"}));
  EXPECT_NE(picked,
            (PickedLocation{.Path = "/b", .Handle = QStringLiteral(""), .DisplayName = "b"}));
}

TEST(JournalLocationTest, ResolvedLocationComparesItsAccessByIdentity) {
  const ResolvedLocation plain{.Path = "/b"};
  EXPECT_EQ(plain.Access, JournalAccess::Empty());
  EXPECT_EQ(plain, (ResolvedLocation{.Path = "/b", .Access = JournalAccess::Empty()}));
  EXPECT_NE(plain, (ResolvedLocation{.Path = "/b", .Access = std::make_shared<JournalAccess>()}));
  JournalAccess::Empty()->Dispose();  // the shared empty handle survives any release
  EXPECT_EQ(ResolvedLocation{}.Access, JournalAccess::Empty());
}

TEST(JournalLocationTest, DesktopStorageModelHasEveryFlagOff) {
  EXPECT_EQ(JournalStorageModel{}, (JournalStorageModel{false, false, false}));
  EXPECT_NE(JournalStorageModel{}, (JournalStorageModel{.RootIsRelocatable = true}));
}

}  // namespace
}  // namespace quintavel
