// The defaults of the remote contract and the remote factory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "Application/ConfigService.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Git/GitServiceFixture.h"
#include "Infrastructure/Sync/Remotes/DropboxRemote.h"
#include "Infrastructure/Sync/Remotes/GenericGitRemote.h"
#include "Infrastructure/Sync/Remotes/GitHubForgeRemote.h"
#include "Infrastructure/Sync/Remotes/GitLabForgeRemote.h"
#include "Infrastructure/Sync/Remotes/GiteaForgeRemote.h"
#include "Infrastructure/Sync/Remotes/S3Remote.h"
#include "Infrastructure/Sync/Remotes/SftpRemote.h"
#include "Infrastructure/Sync/Remotes/WebDavRemote.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncTestDoubles.h"
#include "Infrastructure/Sync/UnavailableSyncRemote.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

class SyncRemoteContractTest : public testing::TempDirTest {
 protected:
  std::shared_ptr<GitService> git_ = std::make_shared<GitService>(
      std::make_shared<testing::StubSettingsService>(), std::make_shared<LocalBus>());
  // Overrides none of the default operations.
  UnavailableSyncRemote remote_{QStringLiteral("Test")};
};

TEST_F(SyncRemoteContractTest, PushHooksSucceedByDefaultWhateverTheBranch) {
  EXPECT_TRUE(WaitFor(remote_.PrepareForPushAsync(QString())).IsOk());
  EXPECT_TRUE(WaitFor(remote_.PostPushAsync(QStringLiteral("main"))).IsOk());
}

TEST_F(SyncRemoteContractTest, ACloneWithoutHistoryCommitsTheDownloadedFiles) {
  WriteFile(QStringLiteral("clone/main.journal"), "; journal\n");
  WriteFile(QStringLiteral("clone/includes/2024.journal"), "; year\n");

  const Result<> cloned =
      WaitFor(remote_.InitializeClonedRepoAsync(Path(QStringLiteral("clone")), git_));

  ASSERT_TRUE(cloned.IsOk()) << cloned.Error().Message.toStdString();
  const Result<std::vector<GitCommitInfo>> history = WaitFor(git_->GetHistoryAsync(0, 10));
  ASSERT_TRUE(history.IsOk());
  ASSERT_EQ(history.Value().size(), 1U);
  EXPECT_EQ(history.Value().front().Message, QStringLiteral("Clone from remote"));
  const Result<std::vector<CommitFileChange>> files =
      WaitFor(git_->GetCommitChangesAsync(history.Value().front().Sha));
  ASSERT_TRUE(files.IsOk());
  EXPECT_EQ(files.Value().size(), 2U);
}

TEST_F(SyncRemoteContractTest, ACloneWhoseRepositoryCannotBeCreatedFailsWithoutCommitting) {
  WriteFile(QStringLiteral("not-a-folder"), "x");

  const Result<> cloned =
      WaitFor(remote_.InitializeClonedRepoAsync(Path(QStringLiteral("not-a-folder")), git_));

  ASSERT_FALSE(cloned.IsOk());
  EXPECT_EQ(cloned.Error().Code, ErrorCode::GitService::Initialize);
  EXPECT_FALSE(Exists(QStringLiteral("not-a-folder/.git")));
}

class SyncRemoteFactoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  SyncRemoteFactory factory_{nullptr, std::make_shared<testing::MemoryCredentialStore>(),
                             std::make_shared<ConfigService>(bus_)};
};

TEST_F(SyncRemoteFactoryTest, EveryCallBuildsANewRemoteOfTheConfigurationsKind) {
  const SyncConfig config = GenericGitSyncConfig{.Id = "g", .RemoteUrl = {"file:///x"}};
  const std::shared_ptr<ISyncRemote> first = factory_.Create(config);
  const std::shared_ptr<ISyncRemote> second = factory_.Create(config);
  EXPECT_NE(first, second);
  EXPECT_NE(dynamic_cast<GenericGitRemote*>(first.get()), nullptr);
  EXPECT_NE(dynamic_cast<S3Remote*>(factory_.Create(S3SyncConfig{}).get()), nullptr);
  EXPECT_NE(dynamic_cast<DropboxRemote*>(factory_.Create(DropboxSyncConfig{}).get()), nullptr);
}

TEST_F(SyncRemoteFactoryTest, FileStoreKindsGetTheirRemote) {
  EXPECT_NE(dynamic_cast<WebDavRemote*>(factory_.Create(WebDavSyncConfig{}).get()), nullptr);
  EXPECT_NE(dynamic_cast<SftpRemote*>(factory_.Create(SftpSyncConfig{}).get()), nullptr);
}

TEST_F(SyncRemoteFactoryTest, ForgeKindsGetTheirForgesRemote) {
  EXPECT_NE(dynamic_cast<GitHubForgeRemote*>(factory_.Create(GitHubSyncConfig{}).get()), nullptr);
  EXPECT_NE(dynamic_cast<GitLabForgeRemote*>(factory_.Create(GitLabSyncConfig{}).get()), nullptr);
  EXPECT_NE(dynamic_cast<GiteaForgeRemote*>(factory_.Create(GiteaSyncConfig{}).get()), nullptr);
}

}  // namespace
}  // namespace quintavel
