#include <gtest/gtest.h>

#include <vector>

#include "Application/ConfigService.h"
#include "Application/CorsProxyBaseUrlChanged.h"
#include "Common/Bus/LocalBus.h"

namespace quintavel {
namespace {

class ConfigServiceTest : public ::testing::Test {
 protected:
  ConfigServiceTest() {
    watcher_ = bus_->Subscribe<CorsProxyBaseUrlChanged>(
        [this](CorsProxyBaseUrlChanged event) { published_.push_back(event.BaseUrl); });
  }
  ~ConfigServiceTest() override { watcher_.Dispose(); }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  Subscriber watcher_;
  std::vector<std::optional<QString>> published_;
};

const QString kProxy = QStringLiteral("https://proxy.example/");

TEST_F(ConfigServiceTest, StartsAbsentAndAnotherInstanceFollowsAChangeBeforeTheSetterReturns) {
  ConfigService earlier(bus_);
  ConfigService setter(bus_);
  EXPECT_EQ(earlier.CorsProxyBaseUrl(), std::nullopt);
  setter.SetCorsProxyBaseUrl(kProxy);
  EXPECT_EQ(setter.CorsProxyBaseUrl(), kProxy);
  EXPECT_EQ(earlier.CorsProxyBaseUrl(), kProxy);
  EXPECT_EQ(published_, (std::vector<std::optional<QString>>{kProxy}));
  // Nothing is stored: a new instance starts absent.
  EXPECT_EQ(ConfigService(bus_).CorsProxyBaseUrl(), std::nullopt);
}

TEST_F(ConfigServiceTest, SettingTheHeldValuePublishesNothing) {
  ConfigService service(bus_);
  service.SetCorsProxyBaseUrl(std::nullopt);
  EXPECT_TRUE(published_.empty());
  service.SetCorsProxyBaseUrl(kProxy);
  service.SetCorsProxyBaseUrl(QString(kProxy));
  EXPECT_EQ(published_.size(), 1u);
}

TEST_F(ConfigServiceTest, ClearingPublishesAbsentAndEveryInstanceFollows) {
  ConfigService first(bus_);
  ConfigService second(bus_);
  first.SetCorsProxyBaseUrl(kProxy);
  second.SetCorsProxyBaseUrl(std::nullopt);
  EXPECT_EQ(published_, (std::vector<std::optional<QString>>{kProxy, std::nullopt}));
  EXPECT_EQ(first.CorsProxyBaseUrl(), std::nullopt);
  EXPECT_EQ(second.CorsProxyBaseUrl(), std::nullopt);
}

TEST_F(ConfigServiceTest, DisposedInstanceNoLongerFollows) {
  ConfigService disposed(bus_);
  ConfigService other(bus_);
  disposed.Dispose();
  other.SetCorsProxyBaseUrl(kProxy);
  EXPECT_EQ(disposed.CorsProxyBaseUrl(), std::nullopt);
  disposed.Dispose();  // a second time does nothing
}

TEST_F(ConfigServiceTest, DestroyedInstanceIsNoLongerCalled) {
  { ConfigService gone(bus_); }
  ConfigService other(bus_);
  other.SetCorsProxyBaseUrl(kProxy);  // would write through a dangling handler otherwise
  EXPECT_EQ(other.CorsProxyBaseUrl(), kProxy);
}

}  // namespace
}  // namespace quintavel
