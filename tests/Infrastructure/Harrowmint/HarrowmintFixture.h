#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

#include "Application/ValueObjects/HarrowmintState.h"
#include "Infrastructure/Harrowmint/HarrowmintService.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/TempDirTest.h"

namespace quintavel::testing {

// Sets environment variables for the object's lifetime (the tool inherits them) and restores
// the earlier values afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void Set(const char* name, const QByteArray& value);

 private:
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// The stand-in tool's script.
QByteArray StandInScript();

// Whether the process is gone (or only a zombie waiting to be reaped).
bool ProcessGone(qint64 pid);

// A companion-tool service over a temporary application folder, with the stand-in tool at its
// default location (InstallStandIn) and every state change recorded.
class HarrowmintFixture : public TempDirTest {
 protected:
  HarrowmintFixture();
  ~HarrowmintFixture() override;

  HarrowmintService& Service();
  // Creates the service anew with these options (the release folder stays the test's).
  void MakeService(HarrowmintService::Options options);
  QString AppFolder() const { return Path(QStringLiteral("app")); }
  void InstallStandIn(const QString& path = {});
  // Each call's arguments as the stand-in logged them.
  QStringList Calls() const;
  std::vector<HarrowmintState> States() const;
  void ClearStates();

  ScopedEnvironment env_;
  std::shared_ptr<SettingsService> settings_;
  std::shared_ptr<HttpClientFactory> http_;
  std::unique_ptr<HarrowmintService> service_;
  IHarrowmintService::Subscription subscription_;
  mutable std::mutex states_mutex_;
  std::vector<HarrowmintState> states_;
};

}  // namespace quintavel::testing
