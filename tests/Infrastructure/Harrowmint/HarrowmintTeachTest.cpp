#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "Application/Contracts/ICredentialStore.h"
#include "Common/Exceptions.h"
#include "HarrowmintFixture.h"
#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace harrowmint_teach_test {

using S = HarrowmintState;
using testing::WaitFor;
using testing::WaitUntil;

class HarrowmintTeachTest : public testing::HarrowmintFixture {
 protected:
  HarrowmintTeachTest() {
    InstallStandIn();
    Service().CheckInstallation();
    ClearStates();
  }

  TeachResult Teach(const QString& bank_id, bool debug, QStringList* lines = nullptr) {
    auto mutex = std::make_shared<std::mutex>();
    auto seen = std::make_shared<QStringList>();
    TeachResult result = WaitFor(
        Service().TeachAsync(bank_id, PromptPath(), debug, [mutex, seen](const QString& line) {
          std::lock_guard lock(*mutex);
          seen->push_back(line);
        }));
    if (lines) *lines = *seen;
    return result;
  }
  QString PromptPath() const { return Path(QStringLiteral("prompt file.txt")); }
};

TEST_F(HarrowmintTeachTest, TeachPassesItsArgumentsAndReadsThePrompt) {
  env_.Set("STANDIN_TEACH_PROMPT", "Log in to Café Bank ✓");
  env_.Set("STANDIN_TEACH_OUTPUT", "recorded");
  env_.Set("STANDIN_TEACH_ERROR", "browser closed");
  QStringList lines;

  const TeachResult result = Teach(QStringLiteral("my bank"), /*debug=*/true, &lines);

  EXPECT_EQ(result, (TeachResult{true, QStringLiteral("Log in to Café Bank ✓"), std::nullopt,
                                 "recorded\n", "browser closed\n"}));
  EXPECT_EQ(Calls().last(), "[teach][my bank][--output][" + PromptPath() + "][--debug]");
  lines.sort();
  EXPECT_EQ(lines, QStringList({"[stderr] browser closed", "[stdout] recorded"}));
  const std::vector<S> states = States();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), S(S::Syncing{"Recording browser interaction for my bank..."}));
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));

  Teach(QStringLiteral("other"), /*debug=*/false);
  EXPECT_EQ(Calls().last(), "[teach][other][--output][" + PromptPath() + "]");
}

TEST_F(HarrowmintTeachTest, TeachFailures) {
  env_.Set("STANDIN_TEACH_OUTPUT", "out line");
  env_.Set("STANDIN_TEACH_ERROR", "err line");
  env_.Set("STANDIN_TEACH_EXIT", "1");
  const TeachResult failed = Teach(QStringLiteral("b"), false);
  EXPECT_FALSE(failed.Success);
  EXPECT_EQ(failed.ErrorMessage, "out line\n\nerr line");
  EXPECT_EQ(failed.StandardOutput, "out line\n");
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));

  env_.Set("STANDIN_TEACH_EXIT", "0");
  EXPECT_EQ(Teach(QStringLiteral("b"), false).ErrorMessage, "Prompt file was not generated");
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));

  QFile::remove(Service().DefaultExecutablePath());
  ClearStates();
  EXPECT_EQ(
      Teach(QStringLiteral("b"), false),
      (TeachResult{false, std::nullopt, QStringLiteral("Harrowmint is not installed"), {}, {}}));
  EXPECT_TRUE(States().empty());
}

TEST_F(HarrowmintTeachTest, TestRunReportsItsOutputAndExitCode) {
  const QString script = Path(QStringLiteral("Ally Bank.csx"));
  WriteFile(QStringLiteral("Ally Bank.csx"), "BankId = \"ally\"\n");
  QDir().mkpath(Path(QStringLiteral("test-out")));
  env_.Set("STANDIN_RUN_ENV", QFile::encodeName(Path(QStringLiteral("run-env"))));
  env_.Set("STANDIN_RUN_OUTPUT", "  fetched 3\\n");
  env_.Set("STANDIN_RUN_ERROR", "warning\\n");
  env_.Set("STANDIN_RUN_EXIT", "3");
  auto lines = std::make_shared<QStringList>();
  auto mutex = std::make_shared<std::mutex>();

  const RunScriptResult result = WaitFor(Service().RunScriptAsync(
      script, Path(QStringLiteral("test-out")),
      [lines, mutex](const QString& line) {
        std::lock_guard lock(*mutex);
        lines->push_back(line);
      },
      QList<QPair<QString, QString>>{{"STANDIN_PAIR_USER", "ann"},
                                     {"STANDIN_PAIR_PASSWORD", "p w"}}));

  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorMessage, "Script failed with exit code 3");
  EXPECT_TRUE(result.Output == "fetched 3\nwarning" || result.Output == "warning\n  fetched 3")
      << result.Output.toStdString();
  EXPECT_EQ(lines->size(), 2);
  EXPECT_EQ(Calls().last(),
            "[run][" + script + "][--outdir][" + Path(QStringLiteral("test-out")) + "]");
  const QString env = QString::fromUtf8(ReadFile(QStringLiteral("run-env")));
  EXPECT_TRUE(env.contains("STANDIN_PAIR_PASSWORD=p w\n") &&
              env.contains("STANDIN_PAIR_USER=ann\n"))
      << env.toStdString();
  ASSERT_FALSE(States().empty());
  EXPECT_EQ(States().front(), S(S::Syncing{"Testing Ally Bank script..."}));
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));

  env_.Set("STANDIN_RUN_EXIT", "0");
  const RunScriptResult passed =
      WaitFor(Service().RunScriptAsync(script, Path("test-out"), nullptr, std::nullopt));
  EXPECT_TRUE(passed.Success);
  EXPECT_FALSE(passed.ErrorMessage);
}

// A cancelled run holds the bank's login in its environment: it must not keep running.
TEST_F(HarrowmintTeachTest, CancelledRunsStopTheirToolTree) {
  HarrowmintService::Options options;
  options.StopGrace = std::chrono::milliseconds(200);
  MakeService(options);
  Service().CheckInstallation();
  const QString pids = Path(QStringLiteral("pids"));
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids));

  for (const bool teach : {true, false}) {
    QFile::remove(pids);
    CancellationTokenSource source;
    const QString script = Path(QStringLiteral("b.csx"));
    std::optional<QString> message;
    auto teach_run =
        teach
            ? std::optional(Service().TeachAsync("b", PromptPath(), false, nullptr, source.Token()))
            : std::nullopt;
    auto test_run = teach ? std::nullopt
                          : std::optional(Service().RunScriptAsync(script, Path("o"), nullptr,
                                                                   std::nullopt, source.Token()));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pids); }));
    const QList<QByteArray> ids = ReadFile(QStringLiteral("pids")).trimmed().split(' ');
    EXPECT_TRUE(Service().State().Is<S::Syncing>());
    source.Cancel();
    message = teach ? WaitFor(std::move(*teach_run)).ErrorMessage
                    : WaitFor(std::move(*test_run)).ErrorMessage;
    EXPECT_EQ(message, "Operation was cancelled");
    EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
    for (const QByteArray& id : ids) {
      EXPECT_TRUE(WaitUntil([&] { return testing::ProcessGone(id.toLongLong()); }))
          << (teach ? "teach " : "test ") << id.toStdString();
    }
  }
}

TEST_F(HarrowmintTeachTest, CancelSyncAlsoEndsATeachRun) {
  HarrowmintService::Options options;
  options.StopGrace = std::chrono::milliseconds(200);
  MakeService(options);
  Service().CheckInstallation();
  const QString pids = Path(QStringLiteral("pids"));
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids));
  auto run = Service().TeachAsync("b", PromptPath(), false, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pids); }));
  const QList<QByteArray> ids = ReadFile(QStringLiteral("pids")).trimmed().split(' ');

  Service().CancelSync();

  EXPECT_EQ(WaitFor(std::move(run)).ErrorMessage, "Operation was cancelled");
  EXPECT_TRUE(testing::ProcessGone(ids[0].toLongLong()));
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
}

TEST_F(HarrowmintTeachTest, SavingOneNameTwiceKeepsOneFileWithTheSecondText) {
  const QString first = WaitFor(Service().SaveScriptAsync("my bank", "first"));
  const QString second = WaitFor(Service().SaveScriptAsync("my bank", "BankId = \"é\"\n"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(second, QDir(Service().InstallDirectory()).filePath("scripts/my bank.csx"));
  EXPECT_EQ(ReadFile(QStringLiteral("app/harrowmint/scripts/my bank.csx")),
            QByteArray("BankId = \"\xC3\xA9\"\n"));
  EXPECT_EQ(QDir(Service().ScriptsDirectory()).entryList(QDir::Files), QStringList{"my bank.csx"});

  for (const char* name : {"../evil", "a/b", "..", "a\\b", "", "  "}) {
    EXPECT_THROW(WaitFor(Service().SaveScriptAsync(name, "x")), BadArgumentError) << name;
  }
  EXPECT_FALSE(QFile::exists(QDir(Service().InstallDirectory()).filePath("evil.csx")));
}

// The secret store keeps bank logins through the same tool, at the service's effective path.
TEST_F(HarrowmintTeachTest, SecretStoreReachesTheToolThroughTheService) {
  HarrowmintCredentialStore store([this] { return Service().EffectiveExecutablePath(); }, nullptr);
  env_.Set("STANDIN_CREDENTIALS", R"({"credentials": [{"bankId": "Ally"}]})");
  EXPECT_TRUE(WaitFor(store.HasCredentialAsync("ally_userid")));
  EXPECT_TRUE(WaitFor(store.SetBankCredentialAsync("ally", "ann", "secret")));
  EXPECT_EQ(Calls().last(), "[credential][update][ally][-u][ann]");
}

}  // namespace harrowmint_teach_test
}  // namespace quintavel
