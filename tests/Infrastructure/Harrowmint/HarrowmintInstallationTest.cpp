#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "Common/Exceptions.h"
#include "HarrowmintFixture.h"
#include "Infrastructure/Security/StandInTools.h"
#include "Support/LocalHttpServer.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace harrowmint_installation_test {

using S = HarrowmintState;
using testing::CannedResponse;
using testing::LocalHttpServer;
using testing::WaitFor;

class HarrowmintInstallationTest : public testing::HarrowmintFixture {
 protected:
  HarrowmintInstallationTest() {
    HarrowmintService::Options options;
    options.ReleaseFolder = server_.Url(QStringLiteral("/releases"));
    options.FinalizePoll = std::chrono::milliseconds(20);
    options.FinalizeWindow = std::chrono::seconds(5);
    MakeService(options);
  }

  QString PlatformPath(const QString& file) const {
    return QStringLiteral("/releases/") + HarrowmintService::GetPlatformIdentifier() + u'/' + file;
  }

  // Serves a manifest and an executable; the manifest's hash is the executable's unless given.
  void ServeRelease(const QByteArray& executable, const QByteArray& version = "1.4.0",
                    std::optional<QByteArray> sha256 = std::nullopt, bool length = true) {
    const QByteArray hash =
        sha256.value_or(QCryptographicHash::hash(executable, QCryptographicHash::Sha256).toHex());
    const QString manifest = PlatformPath(QStringLiteral("manifest.json"));
    const QString binary = PlatformPath(QStringLiteral("harrowmint"));
    server_.SetHandler([=](const testing::RecordedRequest& request) {
      if (request.Path() == manifest) {
        return CannedResponse::Json(R"({"version": ")" + version + R"(", "sha256": ")" + hash +
                                    R"("})");
      }
      if (request.Path() == binary) {
        CannedResponse response;
        response.Body = executable;
        response.OmitContentLength = !length;
        return response;
      }
      return CannedResponse::Text("missing", 404);
    });
  }

  void ServeManifest(const QByteArray& body, int status = 200) {
    server_.Respond(CannedResponse::Json(body, status));
  }

  std::vector<double> DownloadProgress() const {
    std::vector<double> progress;
    for (const S& state : States()) {
      if (const auto* downloading = state.As<S::Downloading>();
          downloading && downloading->Operation == "Downloading...") {
        progress.push_back(downloading->Progress);
      }
    }
    return progress;
  }

  LocalHttpServer server_;
};

TEST_F(HarrowmintInstallationTest, ReadsTheVersionOfWhatIsAtTheEffectivePath) {
  const struct {
    const char* name;
    QByteArray output;
    QByteArray exit_code;
    std::optional<QString> expected;
  } cases[] = {
      {"leading v and line break", "v1.4.0", "0", "1.4.0"},
      {"every leading v", "vv2.0", "0", "2.0"},
      {"surrounding space", "  1.5.0  ", "0", "1.5.0"},
      {"non-zero exit", "v1.4.0", "1", std::nullopt},
  };
  InstallStandIn();
  for (const auto& c : cases) {
    env_.Set("STANDIN_VERSION", c.output);
    env_.Set("STANDIN_VERSION_EXIT", c.exit_code);
    Service().CheckInstallation();
    EXPECT_EQ(Service().State(), S(S::InstalledState{c.expected})) << c.name;
  }

  QFile::remove(Service().DefaultExecutablePath());
  Service().CheckInstallation();
  EXPECT_EQ(Service().State(), S(S::NotInstalledState{}));
}

TEST_F(HarrowmintInstallationTest, CustomLocationUnlessBlankAndSettingItChecksAgain) {
  const QString custom = Path(QStringLiteral("elsewhere/hm"));
  testing::WriteExecutable(custom, testing::StandInScript());
  Service().SetCustomExecutablePath(custom);
  EXPECT_EQ(Service().EffectiveExecutablePath(), custom);
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));

  ClearStates();
  Service().SetCustomExecutablePath(custom);
  EXPECT_TRUE(States().empty()) << "the same location does nothing";

  Service().SetCustomExecutablePath(QStringLiteral("   "));
  EXPECT_EQ(Service().EffectiveExecutablePath(), Service().DefaultExecutablePath());
  EXPECT_EQ(Service().State(), S(S::NotInstalledState{}));
}

TEST_F(HarrowmintInstallationTest, CheckingTheSameVersionAgainRaisesNoEvent) {
  InstallStandIn();
  env_.Set("STANDIN_VERSION", "1.2");
  Service().CheckInstallation();
  ClearStates();
  Service().CheckInstallation();
  EXPECT_TRUE(States().empty());
  env_.Set("STANDIN_VERSION", "1.3");
  Service().CheckInstallation();
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0], S(S::InstalledState{"1.3"}));
}

TEST_F(HarrowmintInstallationTest, InitLoadsTheLocationFromTheSettingsAndMakesItExecutable) {
  const QString custom = Path(QStringLiteral("tool/hm"));
  WriteFile(QStringLiteral("tool/hm"), testing::StandInScript());
  QFile::setPermissions(custom, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  Settings settings;
  settings.HarrowmintLocation = custom;
  WaitFor(settings_->SaveAsync(settings));

  WaitFor(Service().InitAsync());

  EXPECT_EQ(Service().CustomExecutablePath(), custom);
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
  EXPECT_TRUE(QFileInfo(custom).permissions().testFlags(
      QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

TEST_F(HarrowmintInstallationTest, VersionCommandThatNeverClosesItsOutputIsStopped) {
  HarrowmintService::Options options;
  options.VersionTimeLimit = std::chrono::milliseconds(1500);
  MakeService(options);
  InstallStandIn();
  env_.Set("STANDIN_VERSION_HANG", "1");
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(Path(QStringLiteral("pid"))));

  Service().CheckInstallation();

  EXPECT_EQ(Service().State(), S(S::InstalledState{}));
  const qint64 pid = ReadFile(QStringLiteral("pid")).trimmed().toLongLong();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(testing::WaitUntil([pid] { return testing::ProcessGone(pid); }));
}

TEST_F(HarrowmintInstallationTest, ComparesTheManifestVersionWithTheInstalledOne) {
  const struct {
    QByteArray manifest;
    S expected;
  } cases[] = {
      {R"({"version": "1.4.0"})", S::InstalledState{"1.4.0"}},
      {R"({"version": "1.4.0  "})", S::InstalledState{"1.4.0"}},
      {R"({"version": ""})", S::InstalledState{"1.4.0"}},
      {R"({"version": "V1.4.0"})", S::UpdateAvailable{"1.4.0", "V1.4.0"}},
      {R"({"version": "2.0.0"})", S::UpdateAvailable{"1.4.0", "2.0.0"}},
      {R"({"version": 2})", S::ErrorOver("The release manifest's \"version\" is not a string.",
                                         S::InstalledState{"1.4.0"})},
      {R"({"other": 1})",
       S::ErrorOver("The release manifest has no \"version\".", S::InstalledState{"1.4.0"})},
  };
  InstallStandIn();
  for (const auto& c : cases) {
    Service().CheckInstallation();
    ServeManifest(c.manifest);
    WaitFor(Service().CheckForUpdatesAsync());
    EXPECT_EQ(Service().State(), c.expected) << c.manifest.toStdString();
  }

  Service().CheckInstallation();
  ServeManifest("{}", 404);
  WaitFor(Service().CheckForUpdatesAsync());
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
}

TEST_F(HarrowmintInstallationTest, CheckForUpdatesDoesNothingWhenNotInstalled) {
  WaitFor(Service().CheckForUpdatesAsync());
  EXPECT_EQ(server_.RequestCount(), 0);
  EXPECT_EQ(Service().State(), S(S::NotInstalledState{}));
}

TEST_F(HarrowmintInstallationTest, FreshInstallDownloadsVerifiesAndInstalls) {
  // Large enough for several chunks.
  const QByteArray executable = testing::StandInScript() + "\n#" + QByteArray(40000, 'x') + "\n";
  ServeRelease(executable);

  WaitFor(Service().InstallOrUpdateAsync());

  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
  const std::vector<double> progress = DownloadProgress();
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_GT(progress[1], 0);
  EXPECT_LT(progress[1], 1);
  EXPECT_EQ(progress.back(), 1);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const std::vector<S> states = States();
  EXPECT_NE(std::find(states.begin(), states.end(), S(S::Downloading{"Verifying...", 1})),
            states.end());
  const QString installed = Service().DefaultExecutablePath();
  EXPECT_EQ(ReadFile(QStringLiteral("app/harrowmint/harrowmint")), executable);
  EXPECT_TRUE(QFileInfo(installed).permissions().testFlags(
      QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
  EXPECT_EQ(QDir(Service().InstallDirectory()).entryList(QDir::Files), QStringList{"harrowmint"});
}

TEST_F(HarrowmintInstallationTest, DownloadWithoutLengthStaysAtZeroUntilVerifying) {
  ServeRelease(testing::StandInScript(), "1.4.0", std::nullopt, /*length=*/false);
  WaitFor(Service().InstallOrUpdateAsync());
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
  for (double progress : DownloadProgress()) EXPECT_EQ(progress, 0);
}

TEST_F(HarrowmintInstallationTest, ExecutableThatDoesNotMatchTheManifestIsDeletedUnrun) {
  ServeRelease(testing::StandInScript(), "1.4.0", QByteArray(64, 'a'));

  WaitFor(Service().InstallOrUpdateAsync());

  // The state held here: a pointer into the temporary would dangle by the next line.
  const S state = Service().State();
  const S::Error* error = state.As<S::Error>();
  ASSERT_TRUE(error) << Service().State().ToString().toStdString();
  EXPECT_TRUE(error->Message.startsWith("Installation failed: ")) << error->Message.toStdString();
  EXPECT_EQ(*error->PreviousState, S(S::NotInstalledState{}));
  EXPECT_TRUE(QDir(Service().InstallDirectory()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(Calls().isEmpty()) << "the download never ran";
}

TEST_F(HarrowmintInstallationTest, ExecutableThatFailsItsVersionCommandIsDeleted) {
  ServeRelease("#!/bin/sh\necho 'bad build' >&2\nexit 3\n");
  WaitFor(Service().InstallOrUpdateAsync());
  EXPECT_EQ(Service().State(),
            S::ErrorOver("Installation failed: bad build", S::NotInstalledState{}));
  EXPECT_FALSE(QFile::exists(Service().DefaultExecutablePath()));

  ServeRelease("#!/bin/sh\nexit 4\n");
  WaitFor(Service().InstallOrUpdateAsync());
  EXPECT_EQ(Service().State(),
            S::ErrorOver("Installation failed: Exit code 4", S::NotInstalledState{}));
}

TEST_F(HarrowmintInstallationTest, DownloadFailuresEndInInstallationFailed) {
  server_.Respond(CannedResponse::Text("gone", 404));
  WaitFor(Service().InstallOrUpdateAsync());
  // The state held here: a pointer into the temporary would dangle by the next line.
  const S state = Service().State();
  const S::Error* error = state.As<S::Error>();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->Message.startsWith("Installation failed: ")) << error->Message.toStdString();

  HarrowmintService::Options plain;
  plain.ReleaseFolder = QUrl(QStringLiteral("http://example.com/releases"));
  MakeService(plain);
  WaitFor(Service().InstallOrUpdateAsync());
  EXPECT_EQ(Service().State(), S::ErrorOver("Installation failed: The release address must use "
                                            "https.",
                                            S::NotInstalledState{}));
}

TEST_F(HarrowmintInstallationTest, InstallWhileTheCustomLocationIsMissingReportsWhatIsThere) {
  ServeRelease(testing::StandInScript());
  Service().SetCustomExecutablePath(Path(QStringLiteral("nowhere/hm")));

  WaitFor(Service().InstallOrUpdateAsync());

  EXPECT_TRUE(QFile::exists(Service().DefaultExecutablePath()));
  EXPECT_EQ(Service().State(), S(S::NotInstalledState{}));
}

// ---- self-update ----

class HarrowmintUpdateTest : public HarrowmintInstallationTest {
 protected:
  void UpdateLines(const QByteArray& lines) {
    WriteFile(QStringLiteral("update-lines"), lines);
    env_.Set("STANDIN_UPDATE_LINES", QFile::encodeName(Path(QStringLiteral("update-lines"))));
  }
};

TEST_F(HarrowmintUpdateTest, CompleteWaitsForTheNewVersionAndRecordsIt) {
  InstallStandIn();
  Service().CheckInstallation();
  env_.Set("STANDIN_VERSION_FILE", QFile::encodeName(Path(QStringLiteral("version-now"))));
  env_.Set("STANDIN_UPDATE_VERSION", "v2.0.0");
  UpdateLines(
      "not json\n\n{\"no\": 1}\n{\"status\": \"checking\"}\n"
      "{\"status\": \"downloading\", \"progress\": 0.5}\n{\"status\": \"installing\"}\n"
      "{\"status\": \"complete\", \"version\": \"v2.0.0\"}\n");
  ClearStates();

  WaitFor(Service().InstallOrUpdateAsync());

  EXPECT_EQ(Service().State(), S(S::InstalledState{"2.0.0"}));
  EXPECT_EQ(ReadFile(QStringLiteral("app/harrowmint/version.txt")), "2.0.0");
  const std::vector<S> states = States();
  for (const S& expected :
       {S(S::Downloading{"Downloading...", 0.5}), S(S::Downloading{"Installing...", 1}),
        S(S::Downloading{"Finalizing update...", 1})}) {
    EXPECT_NE(std::find(states.begin(), states.end(), expected), states.end())
        << expected.ToString().toStdString();
  }
}

TEST_F(HarrowmintUpdateTest, StatusLinesAndExitCodesDecideTheOutcome) {
  const struct {
    const char* name;
    QByteArray lines;
    QByteArray exit_code;
    QByteArray sleep;
    S expected;
  } cases[] = {
      {"error ends the update while the tool goes on",
       "{\"status\": \"error\", \"message\": \"disk full\"}\n{\"status\": \"complete\"}\n", "0",
       "2", S::ErrorOver("Update failed: disk full", S::InstalledState{"1.4.0"})},
      {"error without message", "{\"status\": \"error\", \"message\": null}\n", "0", "",
       S::ErrorOver("Update failed: Unknown error", S::InstalledState{"1.4.0"})},
      {"non-zero exit before completion", "{\"status\": \"checking\"}\n", "5", "",
       S::ErrorOver("Update failed: no network", S::InstalledState{"1.4.0"})},
      {"non-zero exit after complete without version", "{\"status\": \"complete\"}\n", "5", "",
       S::InstalledState{"1.4.0"}},
      {"member of the wrong type", "{\"status\": \"downloading\", \"progress\": \"half\"}\n", "0",
       "",
       S::ErrorOver("Update failed: The progress is a JSON string, not a number.",
                    S::InstalledState{"1.4.0"})},
  };
  InstallStandIn();
  env_.Set("STANDIN_UPDATE_ERROR", "no network");
  for (const auto& c : cases) {
    Service().CheckInstallation();
    UpdateLines(c.lines);
    env_.Set("STANDIN_UPDATE_EXIT", c.exit_code);
    env_.Set("STANDIN_UPDATE_SLEEP", c.sleep);
    WaitFor(Service().InstallOrUpdateAsync());
    EXPECT_EQ(Service().State(), c.expected) << c.name;
  }
  EXPECT_FALSE(QFile::exists(Service().VersionFilePath()));
}

TEST_F(HarrowmintUpdateTest, CancelledUpdateReturnsToThePreviousState) {
  InstallStandIn();
  Service().CheckInstallation();
  UpdateLines("{\"status\": \"checking\"}\n");
  env_.Set("STANDIN_UPDATE_SLEEP", "2");
  CancellationTokenSource source;
  auto update = Service().InstallOrUpdateAsync(source.Token());
  ASSERT_TRUE(testing::WaitUntil([this] { return Calls().size() >= 2; }));
  source.Cancel();
  EXPECT_THROW(WaitFor(std::move(update)), OperationCancelled);
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
}

}  // namespace harrowmint_installation_test
}  // namespace quintavel
