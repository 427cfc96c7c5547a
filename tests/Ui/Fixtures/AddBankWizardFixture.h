#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Infrastructure/Harrowmint/HarrowmintService.h"
#include "Infrastructure/Http/HttpClientFactory.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/TempDirTest.h"
#include "Support/TestPaths.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/StandInProcesses.h"
#include "Ui/ViewModels/BankConnections/AddBankWizardViewModel.h"

namespace quintavel::testing {

// Sets environment variables until the end of the test and puts the earlier values back.
class WizardEnvironment {
 public:
  WizardEnvironment() = default;
  WizardEnvironment(const WizardEnvironment&) = delete;
  WizardEnvironment& operator=(const WizardEnvironment&) = delete;
  ~WizardEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        qputenv(it->first.constData(), *it->second);
      } else {
        qunsetenv(it->first.constData());
      }
    }
  }
  void Set(const char* name, const QByteArray& value) {
    Remember(name);
    qputenv(name, value);
  }
  void Unset(const char* name) {
    Remember(name);
    qunsetenv(name);
  }

 private:
  void Remember(const char* name) {
    std::optional<QByteArray> before;
    if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
    saved_.emplace_back(QByteArray(name), before);
  }
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// The add-bank wizard over the real companion-tool service, whose tool is the stand-in
// (tests/Infrastructure/Harrowmint/harrowmint-standin.sh, answering by STANDIN_* variables). The
// system's temporary folder is the test's own "tmp", so a test sees everything the wizard
// leaves there.
class AddBankWizardFixture : public TempDirTest {
 protected:
  AddBankWizardFixture() {
    QDir().mkpath(Path(QStringLiteral("tmp")));
    env_.Set("TMPDIR", QFile::encodeName(Path(QStringLiteral("tmp"))));
    env_.Set("STANDIN_LOG", QFile::encodeName(Path(QStringLiteral("calls.log"))));
    settings_ = std::make_shared<SettingsService>(Path(QStringLiteral("app")));
    HarrowmintService::Options options;
    // The stand-in ignores the interrupt signal when told to hang: the kill comes soon.
    options.StopGrace = std::chrono::milliseconds(300);
    service_ = std::make_shared<HarrowmintService>(settings_, std::make_shared<HttpClientFactory>(),
                                                   Path(QStringLiteral("app")), options);
    InstallStandIn();
    service_->CheckInstallation();
    vm_ = std::make_unique<AddBankWizardViewModel>(service_);
  }
  // No test leaves the tool running: a wizard that goes away stops its runs.
  ~AddBankWizardFixture() override {
    vm_.reset();
    EXPECT_TRUE(WaitUntil([&] { return !ProgramRunning(service_->DefaultExecutablePath()); }))
        << "the stand-in tool runs on";
  }

  AddBankWizardViewModel& Vm() { return *vm_; }

  void InstallStandIn() {
    QFile source(TestDataPath(QStringLiteral("Infrastructure/Harrowmint/harrowmint-standin.sh")));
    if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error("stand-in script missing");
    WriteScript(service_->DefaultExecutablePath(), source.readAll());
  }

  // Writes an executable file at an absolute path.
  static void WriteScript(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      throw std::runtime_error("cannot write a script");
    }
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // What the wizard has left in the temporary folder.
  QStringList TempEntries() const {
    return QDir(Path(QStringLiteral("tmp")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QStringList Calls() const {
    if (!Exists(QStringLiteral("calls.log"))) return {};
    return QString::fromUtf8(ReadFile(QStringLiteral("calls.log")))
        .split(u'\n', Qt::SkipEmptyParts);
  }

  // Puts the wizard on step 4 with `script` (through its own steps, no teach session).
  void ToTestStep(const QString& script) {
    Vm().SetBankName(QStringLiteral("My Bank"));
    Vm().SkipRecording();
    Vm().SetLlmResponse(script);
    Vm().SetPromptContent(QStringLiteral("the prompt"));
    WaitForNext();
  }

  void WaitForNext() { WaitFor(Vm().GoNextAsync()); }

  WizardEnvironment env_;
  std::shared_ptr<SettingsService> settings_;
  std::shared_ptr<HarrowmintService> service_;
  std::unique_ptr<AddBankWizardViewModel> vm_;
};

}  // namespace quintavel::testing
