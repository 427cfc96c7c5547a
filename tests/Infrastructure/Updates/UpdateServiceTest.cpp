#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Common/Exceptions.h"
#include "Infrastructure/Updates/UpdateService.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;
using testing::WaitUntil;

// Answers as the test says and counts what it was asked.
class FakeUpdater final : public IApplicationUpdater {
 public:
  bool IsInstalled() const override { return installed; }
  QString RunningVersion() const override { return version; }
  QCoro::Task<std::optional<ApplicationUpdate>> CheckForUpdatesAsync(CancellationToken) override {
    ++checks;
    if (check_fails) throw Exception(QStringLiteral("release folder unreachable"));
    co_return std::optional<ApplicationUpdate>(found);
  }
  QCoro::Task<> DownloadUpdatesAsync(ApplicationUpdate update, std::function<void(int)> progress,
                                     CancellationToken) override {
    downloaded.push_back(update.Version);
    if (progress) progress(50);
    if (download_fails) throw Exception(QStringLiteral("connection reset"));
    co_return;
  }
  void ApplyUpdatesAndRestart(const ApplicationUpdate& update) override {
    applied.push_back(update.Version);
  }

  bool installed = true;
  QString version = QStringLiteral("1.2.0");
  std::optional<ApplicationUpdate> found;
  bool check_fails = false;
  bool download_fails = false;
  std::atomic<int> checks{0};
  std::vector<QString> downloaded;
  std::vector<QString> applied;
};

struct Seen {
  bool available;
  bool downloading;
  bool ready;
  bool operator==(const Seen&) const = default;
};

class UpdateServiceTest : public ::testing::Test {
 protected:
  UpdateServiceTest() {
    subscription_ = service_->SubscribeUpdateStateChanged([this] {
      seen_.push_back(
          {service_->IsUpdateAvailable(), service_->IsDownloading(), service_->IsUpdateReady()});
    });
  }

  static ApplicationUpdate Release(const char* version) {
    return {QLatin1String(version), QStringLiteral("quintavel.zip"), QByteArray(64, 'a')};
  }

  std::shared_ptr<FakeUpdater> updater_ = std::make_shared<FakeUpdater>();
  std::unique_ptr<UpdateService> service_ = std::make_unique<UpdateService>(updater_);
  IUpdateService::Subscription subscription_;
  std::vector<Seen> seen_;
};

TEST_F(UpdateServiceTest, OutsideAnInstalledReleaseNothingHappensButTheVersionAnswers) {
  updater_->installed = false;
  updater_->found = Release("2.0.0");
  WaitFor(service_->CheckForUpdatesAsync());
  service_->StartBackgroundUpdates();
  service_->ApplyUpdateAndRestart();
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(updater_->checks, 0);
  EXPECT_TRUE(updater_->applied.empty());
  EXPECT_FALSE(service_->IsInstalled());
  EXPECT_FALSE(service_->IsUpdateAvailable());
  EXPECT_FALSE(service_->IsDownloading());
  EXPECT_FALSE(service_->IsUpdateReady());
  EXPECT_EQ(service_->CurrentVersion(), "1.2.0");
}

TEST_F(UpdateServiceTest, AFoundUpdateIsAnnouncedFoundThenDownloadingThenReady) {
  updater_->found = Release("1.3.0");
  WaitFor(service_->CheckForUpdatesAsync());
  EXPECT_EQ(seen_,
            (std::vector<Seen>{{true, false, false}, {true, true, false}, {true, false, true}}));
  EXPECT_EQ(service_->AvailableVersion(), "1.3.0");
  EXPECT_EQ(updater_->downloaded, std::vector<QString>{"1.3.0"});
  EXPECT_EQ(service_->DownloadProgress(), 50);

  service_->ApplyUpdateAndRestart();
  EXPECT_EQ(updater_->applied, std::vector<QString>{"1.3.0"});
}

TEST_F(UpdateServiceTest, ACheckThatFindsNothingAnnouncesOnceAndDropsAHeldUpdate) {
  WaitFor(service_->CheckForUpdatesAsync());
  EXPECT_EQ(seen_, (std::vector<Seen>{{false, false, false}}));

  updater_->found = Release("1.3.0");
  WaitFor(service_->CheckForUpdatesAsync());
  updater_->found.reset();
  seen_.clear();
  WaitFor(service_->CheckForUpdatesAsync());
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_FALSE(service_->IsUpdateAvailable());
  EXPECT_EQ(service_->AvailableVersion(), std::nullopt);
  // Ready stays set, but there is nothing left to apply.
  EXPECT_TRUE(service_->IsUpdateReady());
  service_->ApplyUpdateAndRestart();
  EXPECT_TRUE(updater_->applied.empty());
}

TEST_F(UpdateServiceTest, AFailedDownloadReachesTheCallerAndEndsTheDownloadingState) {
  updater_->found = Release("1.3.0");
  updater_->download_fails = true;
  EXPECT_THROW(WaitFor(service_->CheckForUpdatesAsync()), Exception);
  EXPECT_EQ(seen_,
            (std::vector<Seen>{{true, false, false}, {true, true, false}, {true, false, false}}));
  EXPECT_TRUE(service_->IsUpdateAvailable());
  EXPECT_FALSE(service_->IsUpdateReady());
  service_->ApplyUpdateAndRestart();
  EXPECT_TRUE(updater_->applied.empty()) << "nothing was downloaded";

  // The next check downloads again.
  updater_->download_fails = false;
  WaitFor(service_->CheckForUpdatesAsync());
  EXPECT_TRUE(service_->IsUpdateReady());
  EXPECT_EQ(updater_->downloaded.size(), 2u);
}

TEST_F(UpdateServiceTest, AFailedCheckReachesTheCallerAndChangesNothing) {
  updater_->check_fails = true;
  EXPECT_THROW(WaitFor(service_->CheckForUpdatesAsync()), Exception);
  EXPECT_TRUE(seen_.empty());
  EXPECT_FALSE(service_->IsUpdateAvailable());
}

TEST(UpdateServiceVersionTest, TheVersionIsMajorMinorAndBuild) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0.0.0"},       {"1.4.2", "1.4.2"},      {"1.4", "1.4.0"},      {"1.4.2.7", "1.4.2"},
      {"v2.0.1", "2.0.1"}, {"3.1.0-beta", "3.1.0"}, {"nonsense", "0.0.0"}, {"07.1", "7.1.0"},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(UpdateService::NormalizeVersion(QLatin1String(given)), QLatin1String(expected))
        << given;
  }
}

TEST_F(UpdateServiceTest, TheBackgroundLoopChecksAtOnceAndAgainUntilCancelled) {
  service_ = std::make_unique<UpdateService>(updater_,
                                             UpdateService::Options{std::chrono::milliseconds(20)});
  CancellationTokenSource cancel;
  service_->StartBackgroundUpdates(cancel.Token());
  ASSERT_TRUE(WaitUntil([&] { return updater_->checks >= 3; }));
  cancel.Cancel();
  // The loop ends at its next wait; no check starts after that.
  QThread::msleep(100);
  const int after_cancel = updater_->checks;
  QThread::msleep(100);
  EXPECT_EQ(updater_->checks, after_cancel);
}

TEST_F(UpdateServiceTest, AFailingBackgroundCheckIsTriedAgain) {
  updater_->check_fails = true;
  service_ = std::make_unique<UpdateService>(updater_,
                                             UpdateService::Options{std::chrono::milliseconds(20)});
  service_->StartBackgroundUpdates();
  EXPECT_TRUE(WaitUntil([&] { return updater_->checks >= 2; }));
  // Destroying the service stops its loop.
  service_.reset();
}

}  // namespace
}  // namespace quintavel
