#include <gtest/gtest.h>

#include "Application/ValueObjects/Settings.h"

namespace quintavel {
namespace {

TEST(SettingsTest, CopyWithOneChangeKeepsTheRest) {
  Settings original;
  original.UserName = QStringLiteral("Zoë");
  original.RecentJournals = std::vector<JournalLocation>{JournalLocation::LocalPath{.Path = "/b"}};
  Settings copy = original;
  copy.TermsAccepted = true;
  EXPECT_NE(copy, original);
  copy.TermsAccepted = false;
  EXPECT_EQ(copy, original);
}

TEST(SettingsTest, AbsentAndEmptyListsDiffer) {
  Settings empty_list;
  empty_list.RecentJournals.emplace();
  EXPECT_NE(empty_list, Settings{});
}

TEST(SettingsTest, PrintsAsARecord) {
  Settings settings;
  settings.Theme = QStringLiteral("Dark");
  settings.RecentJournals = std::vector<JournalLocation>{JournalLocation::LocalPath{.Path = "/b"}};
  EXPECT_EQ(settings.ToString(),
            QStringLiteral("Settings { TermsAccepted = False, AutoUpdateEnabled = True, "
                           "HarrowmintLocation = , Theme = Dark, BufferingLookbackMonths = 0, "
                           "BufferingExcludeCreditCards = False, UserName = , StorageRoot = , "
                           "RecentJournals = [LocalPath { Path = /b }] }"));
}

}  // namespace
}  // namespace quintavel
