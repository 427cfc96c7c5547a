#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

#include "HarrowmintFixture.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace harrowmint_sync_test {

using S = HarrowmintState;
using testing::WaitFor;
using testing::WaitUntil;

class HarrowmintSyncTest : public testing::HarrowmintFixture {
 protected:
  HarrowmintSyncTest() {
    InstallStandIn();
    Service().CheckInstallation();
    env_.Set("STANDIN_RUN_ENV", QFile::encodeName(Path(QStringLiteral("run-env"))));
    env_.Set("STANDIN_RUN_FILES", QFile::encodeName(Path(QStringLiteral("out"))));
    WriteFile(QStringLiteral("out/.keep"), "");
  }

  QString Script(const QString& name, const QByteArray& text) {
    const QString relative = QStringLiteral("scripts/") + name;
    WriteFile(relative, text);
    return Path(relative);
  }
  void Output(const QString& name, const QByteArray& json) {
    WriteFile(QStringLiteral("out/") + name, json);
  }
  QStringList RunEnv() const {
    return QString::fromUtf8(ReadFile(QStringLiteral("run-env"))).split(u'\n', Qt::SkipEmptyParts);
  }
  // The output folder the tool was given, from its logged arguments.
  QString OutputFolder() const {
    for (const QString& call : Calls()) {
      const qsizetype at = call.indexOf(QStringLiteral("[--outdir]["));
      if (at >= 0) return call.mid(at + 11).chopped(1);
    }
    return {};
  }

  SyncResult Sync(std::vector<BankAccount> accounts, QStringList* lines = nullptr) {
    auto mutex = std::make_shared<std::mutex>();
    auto seen = std::make_shared<QStringList>();
    SyncResult result =
        WaitFor(Service().SyncAsync(std::move(accounts), [mutex, seen](const QString& line) {
          std::lock_guard lock(*mutex);
          seen->push_back(line);
        }));
    if (lines) *lines = *seen;
    return result;
  }
};

TEST_F(HarrowmintSyncTest, AccountFilterVariables) {
  const QString declared = Script("ally.csx", "\n  BankId = \"ally\"\nrest");
  const QString commented = Script("chase.csx", "// comment\nBankId = \"chase\"\n");
  const QString wrong_case = Script("other.csx", "bankid = \"other\"\n");
  const struct {
    const char* name;
    std::vector<BankAccount> accounts;
    QMap<QString, QString> expected;
  } cases[] = {
      {"empty and blank filters give nothing",
       {{"a", "", QString(), declared},
        {"b", "", QStringLiteral("  "), declared},
        {"c", "", std::nullopt, declared}},
       {}},
      {"pieces trimmed, empty ones dropped, declared id in upper case",
       {{"link", "", QStringLiteral(" a, ,b "), declared}},
       {{"ALLY_ACCOUNTS", "a,b"}}},
      {"the later link of one bank wins",
       {{"one", "", QStringLiteral("x"), declared}, {"two", "", QStringLiteral("y"), declared}},
       {{"ALLY_ACCOUNTS", "y"}}},
      {"no declaration first: the link's id",
       {{"my-chase", "", QStringLiteral("c1"), commented},
        {"Other", "", QStringLiteral("o"), wrong_case},
        {"gone", "", QStringLiteral("g"), Path("scripts/missing.csx")}},
       {{"MY-CHASE_ACCOUNTS", "c1"}, {"OTHER_ACCOUNTS", "o"}, {"GONE_ACCOUNTS", "g"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HarrowmintService::BuildAccountFilterEnvVars(c.accounts), c.expected) << c.name;
  }
  EXPECT_EQ(HarrowmintService::TryExtractBankId(declared), "ally");
  EXPECT_EQ(HarrowmintService::TryExtractBankId(commented), std::nullopt);
  EXPECT_EQ(HarrowmintService::TryExtractBankId(std::nullopt), std::nullopt);
}

TEST(HarrowmintCollapseTest, KeepsWhatFollowsTheLastCarriageReturnAndDropsRepeats) {
  const struct {
    QString text;
    QString expected;
  } cases[] = {
      {"a\rb\nb\nc", "b\nc"},
      {"10%\r20%\r30%\ndone", "30%\ndone"},
      {"x\nx\ny\nx", "x\ny\nx"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HarrowmintService::CollapseCarriageReturnLines(c.text), c.expected)
        << c.text.toStdString();
  }
}

TEST_F(HarrowmintSyncTest, RunsTheScriptsAndReadsEveryOutputFile) {
  const QString ally = Script("ally.csx", "BankId = \"ally\"\n");
  const QString chase = Script("chase.csx", "// no declaration\n");
  Output("1-ally.json", R"({"bank": "ALLY", "transactions": [
      {"date": "2025-03-01", "payee": "A0", "outflow": 1.10, "isPending": true},
      {"date": "2025-03-02", "payee": "A1", "inflow": 2}]})");
  Output("2-chase.json", R"({"bank": "chase-bank", "transactions": [
      {"date": "2025-03-03", "payee": "C0", "memo": "m", "category": "Food"}]})");
  Output("3-empty.json", "null");
  Output("notes.txt", "not read");
  env_.Set("STANDIN_RUN_OUTPUT", "Logging in\\rLogged in\\nFetching\\n");
  env_.Set("STANDIN_RUN_ERROR", "warning: slow\\n");
  ClearStates();
  QStringList lines;

  const SyncResult result = Sync({{"my-ally", "Assets:Ally", QStringLiteral(" a, ,b "), ally},
                                  {"my-chase", "Assets:Chase", std::nullopt, chase}},
                                 &lines);

  ASSERT_TRUE(result.Success) << result.ErrorMessage.value_or("").toStdString();
  EXPECT_FALSE(result.ErrorMessage);
  ASSERT_EQ(result.Transactions->size(), 3u);
  const BankRecord& first = (*result.Transactions)[0];
  EXPECT_EQ(first.BankId, "my-ally") << "the declared id maps back to the link, ignoring case";
  EXPECT_EQ(first.Order, 0);
  EXPECT_EQ(first.Outflow->ToString(), "1.10");
  EXPECT_EQ(first.IsPending, true);
  EXPECT_EQ((*result.Transactions)[1].Order, 1);
  EXPECT_EQ((*result.Transactions)[1].IsPending, false);
  const BankRecord& chase_row = (*result.Transactions)[2];
  EXPECT_EQ(chase_row.BankId, "chase-bank") << "an undeclared bank keeps the file's id";
  EXPECT_EQ(chase_row.Order, 0) << "each file is numbered from 0";
  EXPECT_EQ(chase_row.Memo, "m");
  EXPECT_EQ(chase_row.Category, "Food");
  EXPECT_TRUE(chase_row.SourceCurrency.isNull());

  const QStringList env = RunEnv();
  EXPECT_TRUE(env.contains("ALLY_ACCOUNTS=a,b")) << env.join(" | ").toStdString();
  EXPECT_FALSE(env.join(' ').contains("CHASE_ACCOUNTS"));
  const QString folder = OutputFolder();
  EXPECT_TRUE(
      QFileInfo(folder).fileName().contains(QRegularExpression("^quintavel-sync-[0-9a-f]{32}$")))
      << folder.toStdString();
  EXPECT_TRUE(env.contains("cwd=" + folder));
  EXPECT_TRUE(env.contains("outdir-mode=700"));
  EXPECT_TRUE(env.contains("file-mode=600")) << env.join(" | ").toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_TRUE(Calls().contains("[run][" + ally + "][" + chase + "][--outdir][" + folder + "]"))
      << Calls().join(" | ").toStdString();

  EXPECT_EQ(result.Output, "Logging in\nLogged in\nFetching\nwarning: slow")
      << result.Output.value_or("").toStdString();
  lines.sort();
  EXPECT_EQ(lines, QStringList({"Fetching", "Logged in", "Logging in", "warning: slow"}));

  const std::vector<S> states = States();
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0], S(S::Syncing{"Importing from 2 account(s)..."}));
  EXPECT_EQ(states[1], S(S::Syncing{"Processing transactions..."}));
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
}

TEST_F(HarrowmintSyncTest, FailedToolStillGivesItsRows) {
  const QString ally = Script("ally.csx", "BankId = \"ally\"\n");
  Output("ally.json",
         R"({"bank": "ally", "transactions": [{"date": "2025-03-01", "payee": "A"}]})");
  env_.Set("STANDIN_RUN_OUTPUT", "login failed\\n");
  env_.Set("STANDIN_RUN_EXIT", "2");

  const SyncResult result = Sync({{"my-ally", "", std::nullopt, ally}});

  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorMessage, "Harrowmint failed");
  EXPECT_EQ(result.Output, "login failed");
  ASSERT_EQ(result.Transactions->size(), 1u);
  EXPECT_EQ(Service().State(), S::ErrorOver("login failed", S::InstalledState{"1.4.0"}));
  EXPECT_FALSE(QFileInfo::exists(OutputFolder()));
}

TEST_F(HarrowmintSyncTest, BadOutputFileFailsTheWholeSync) {
  const QString ally = Script("ally.csx", "BankId = \"ally\"\n");
  Output("a.json", R"({"bank": "ally", "transactions": [{"date": "2025-03-01"}]})");
  Output("b.json", R"({"bank": "ally", "transactions": [{"outflow": "12.50"}]})");

  const SyncResult result = Sync({{"my-ally", "", std::nullopt, ally}});

  EXPECT_FALSE(result.Success);
  EXPECT_TRUE(result.Transactions->empty());
  ASSERT_TRUE(result.ErrorMessage);
  EXPECT_TRUE(result.ErrorMessage->startsWith("b.json: ")) << result.ErrorMessage->toStdString();
  EXPECT_EQ(Service().State(), S::ErrorOver(*result.ErrorMessage, S::InstalledState{"1.4.0"}));
  EXPECT_FALSE(QFileInfo::exists(OutputFolder()));
}

TEST_F(HarrowmintSyncTest, MissingScriptsStopBeforeTheToolRuns) {
  const int calls_before = Calls().size();
  const SyncResult result = Sync(
      {{"a", "", std::nullopt, std::nullopt}, {"b", "", std::nullopt, Path("scripts/none.csx")}});
  EXPECT_EQ(result.ErrorMessage, "Script(s) not found: a, b");
  EXPECT_EQ(Service().State(), S::ErrorOver("Missing script(s): a, b", S::InstalledState{"1.4.0"}));
  EXPECT_EQ(Calls().size(), calls_before);

  EXPECT_EQ(Sync({}).ErrorMessage, "No bank accounts selected");
  QFile::remove(Service().DefaultExecutablePath());
  Service().CheckInstallation();
  EXPECT_EQ(Sync({{"a", "", std::nullopt, std::nullopt}}).ErrorMessage,
            "Harrowmint is not installed");
  EXPECT_EQ(Service().State(), S(S::NotInstalledState{}));
}

// Cancelling reaches the whole process tree even when the tool ignores the interrupt signal.
TEST_F(HarrowmintSyncTest, CancelStopsTheWholeToolTreeAndRemovesTheFolder) {
  const QString ally = Script("ally.csx", "BankId = \"ally\"\n");
  Output("ally.json", R"({"bank": "ally", "transactions": []})");
  const QString pids = Path(QStringLiteral("pids"));
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids));

  auto sync = Service().SyncAsync({{"my-ally", "", std::nullopt, ally}}, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pids); }));
  const QList<QByteArray> ids = ReadFile(QStringLiteral("pids")).trimmed().split(' ');
  ASSERT_EQ(ids.size(), 2);
  const QString folder = OutputFolder();
  EXPECT_TRUE(QFileInfo::exists(folder));

  Service().CancelSync();

  EXPECT_TRUE(testing::ProcessGone(ids[0].toLongLong())) << "the tool";
  EXPECT_TRUE(WaitUntil([&] { return testing::ProcessGone(ids[1].toLongLong()); })) << "its child";
  const SyncResult result = WaitFor(std::move(sync));
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.ErrorMessage, "Sync was cancelled");
  EXPECT_TRUE(result.Transactions->empty());
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(HarrowmintSyncTest, CallersCancellationAlsoStopsTheToolBeforeTheFolderGoes) {
  HarrowmintService::Options options;
  options.StopGrace = std::chrono::milliseconds(200);
  MakeService(options);
  Service().CheckInstallation();
  const QString ally = Script("ally.csx", "BankId = \"ally\"\n");
  const QString pids = Path(QStringLiteral("pids"));
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids));
  CancellationTokenSource source;

  auto sync = Service().SyncAsync({{"my-ally", "", std::nullopt, ally}}, nullptr, source.Token());
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(pids); }));
  const QList<QByteArray> ids = ReadFile(QStringLiteral("pids")).trimmed().split(' ');
  source.Cancel();
  const SyncResult result = WaitFor(std::move(sync));

  EXPECT_EQ(result.ErrorMessage, "Sync was cancelled");
  EXPECT_TRUE(testing::ProcessGone(ids[0].toLongLong()));
  EXPECT_FALSE(QFileInfo::exists(OutputFolder()));
}

TEST_F(HarrowmintSyncTest, CancelWithNothingRunningOnlyResetsASyncingState) {
  Service().CancelSync();
  EXPECT_EQ(Service().State(), S(S::InstalledState{"1.4.0"}));
}

}  // namespace harrowmint_sync_test
}  // namespace quintavel
