#include <gtest/gtest.h>

#include <QFile>
#include <future>
#include <thread>

#include "Common/Exceptions.h"
#include "Infrastructure/Security/ChildProcess.h"
#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Infrastructure/Security/HarrowmintExecutablePath.h"
#include "StandInTools.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::TempDirTest;
using testing::WaitFor;
using testing::WaitUntil;

// A keychain that is never expected to be used by the bank-login operations.
class NoKeychain final : public IKeychain {
 public:
  QCoro::Task<bool> WriteAsync(QString, QString, QString, CancellationToken) override {
    co_return false;
  }
  QCoro::Task<std::optional<QString>> ReadAsync(QString, QString, CancellationToken) override {
    co_return std::nullopt;
  }
};

// The companion tool as a stand-in script: it logs each command line to "calls", keeps the
// standard input of add/update, and answers from files the test writes ("list-reply",
// "list-exit", "set-reply", "set-exit"). While "block" exists, "credential list" waits for
// "release".
class HarrowmintCredentialStoreTest : public TempDirTest {
 protected:
  HarrowmintCredentialStoreTest() {
    const QByteArray dir = QFile::encodeName(Path(QStringLiteral("tool")));
    testing::WriteExecutable(
        ToolPath(),
        "#!/bin/sh\n"
        "dir='" +
            dir +
            "'\n"
            "printf '%s\\n' \"$*\" >> \"$dir/calls\"\n" +
            testing::ShellScanOfCommandLines(Path(QStringLiteral("tool/cmdlines"))) +
            "case \"$2\" in\n"
            "  list)\n"
            "    while [ -e \"$dir/block\" ] && [ ! -e \"$dir/release\" ]; do sleep 0.01; done\n"
            "    touch \"$dir/listed\"; cat \"$dir/list-reply\" 2>/dev/null\n"
            "    exit \"$(cat \"$dir/list-exit\" 2>/dev/null || echo 0)\" ;;\n"
            "  add|update)\n"
            "    cat > \"$dir/stdin-$2\"\n"
            "    cat \"$dir/set-reply\" 2>/dev/null\n"
            "    exit \"$(cat \"$dir/set-exit\" 2>/dev/null || echo 0)\" ;;\n"
            "  remove)\n"
            "    echo '{\"success\": false}'; exit 3 ;;\n"
            "esac\n"
            "exit 64\n");
    WriteFile(QStringLiteral("tool/list-reply"), R"({"credentials": []})");
    WriteFile(QStringLiteral("tool/set-reply"), R"({"success": true, "bankId": "x"})");
  }

  QString ToolPath() const { return Path(QStringLiteral("tool/harrowmint")); }

  HarrowmintCredentialStore Store(QString tool = {}) const {
    if (tool.isNull()) tool = ToolPath();
    return HarrowmintCredentialStore([tool] { return tool; }, std::make_shared<NoKeychain>());
  }

  QStringList Calls() const {
    return QString::fromUtf8(ReadFile(QStringLiteral("tool/calls")))
        .split(u'\n', Qt::SkipEmptyParts);
  }
  void ListReply(const QByteArray& reply, int exit_code = 0) {
    WriteFile(QStringLiteral("tool/list-reply"), reply);
    WriteFile(QStringLiteral("tool/list-exit"), QByteArray::number(exit_code));
  }
  void SetReply(const QByteArray& reply, int exit_code = 0) {
    WriteFile(QStringLiteral("tool/set-reply"), reply);
    WriteFile(QStringLiteral("tool/set-exit"), QByteArray::number(exit_code));
  }
};

TEST(HarrowmintCredentialStoreKeyTest, ParsesBankLoginKeys) {
  using Key = HarrowmintCredentialStore::BankLoginKey;
  const struct {
    QString key;
    std::optional<Key> expected;
  } cases[] = {
      {"my_bank_userid", Key{"my_bank", "userid"}},
      {"my_bank_password", Key{"my_bank", "password"}},
      {"b_userid", Key{"b", "userid"}},
      {"__password", Key{"_", "password"}},
      {"_userid", std::nullopt},
      {"userid", std::nullopt},
      {"my_bank_token", std::nullopt},
      {"my_bank_UserId", std::nullopt},
      {"my_bank_password ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HarrowmintCredentialStore::ParseKey(c.key), c.expected) << c.key.toStdString();
  }
}

TEST(HarrowmintExecutablePathTest, CustomLocationUnlessBlankElseApplicationFolder) {
  const QString app = QStringLiteral("/home/u/.config/quintavel");
  const QString fallback = QStringLiteral("/home/u/.config/quintavel/harrowmint/harrowmint");
  EXPECT_EQ(HarrowmintExecutablePath(QStringLiteral("/opt/hm"), app), QStringLiteral("/opt/hm"));
  EXPECT_EQ(HarrowmintExecutablePath(std::nullopt, app), fallback);
  EXPECT_EQ(HarrowmintExecutablePath(QString(), app), fallback);
  EXPECT_EQ(HarrowmintExecutablePath(QStringLiteral(" \t\n"), app), fallback);
}

TEST_F(HarrowmintCredentialStoreTest, HasCredentialAsksTheToolAboutTheKeysBank) {
  ListReply(R"({"credentials": [{"bankId": "other"}, {"bankId": "my_bank"}]})");
  auto store = Store();
  EXPECT_TRUE(WaitFor(store.HasCredentialAsync(QStringLiteral("my_bank_userid"))));
  EXPECT_FALSE(WaitFor(store.HasCredentialAsync(QStringLiteral("my_password"))));
  EXPECT_EQ(Calls(), QStringList({"credential list", "credential list"}));
}

TEST_F(HarrowmintCredentialStoreTest, OneListingAnswersEveryKeyInOrder) {
  ListReply(R"({"credentials": [{"bankId": "Alpha"}, {"bankId": "beta"}]})");
  auto store = Store();
  const QStringList keys{"alpha_userid", "gamma_userid", "not-a-key", "BETA_password"};
  EXPECT_EQ(WaitFor(store.HasCredentialsAsync(keys)),
            std::vector<bool>({true, false, false, true}));
  EXPECT_EQ(Calls(), QStringList({"credential list"}));
}

TEST_F(HarrowmintCredentialStoreTest, ListingChecksAreAllFalseWhenTheToolFails) {
  ListReply(R"({"credentials": [{"bankId": "alpha"}]})", 2);
  auto store = Store();
  EXPECT_EQ(WaitFor(store.HasCredentialsAsync(QStringList{"alpha_userid", "alpha_password"})),
            std::vector<bool>({false, false}));
  EXPECT_EQ(
      WaitFor(
          Store(Path(QStringLiteral("missing"))).HasCredentialsAsync(QStringList{"alpha_userid"})),
      std::vector<bool>({false}));
}

TEST_F(HarrowmintCredentialStoreTest, HasCredentialIgnoresLetterCaseOfTheBankId) {
  ListReply(R"({"credentials": [{"bankId": "MyBank", "extra": 1}], "version": "2"})");
  auto store = Store();
  EXPECT_TRUE(WaitFor(store.HasCredentialAsync(QStringLiteral("mybank_password"))));
}

TEST_F(HarrowmintCredentialStoreTest, KeysThatNameNoBankLoginRunNothing) {
  auto store = Store();
  EXPECT_FALSE(WaitFor(store.HasCredentialAsync(QStringLiteral("my_bank_token"))));
  EXPECT_FALSE(WaitFor(store.HasCredentialAsync(QStringLiteral("_userid"))));
  WaitFor(store.DeleteCredentialAsync(QStringLiteral("my_bank_token")));
  EXPECT_FALSE(Exists(QStringLiteral("tool/calls")));
}

TEST_F(HarrowmintCredentialStoreTest, HasCredentialIsFalseForReplyItCannotUse) {
  const struct {
    QByteArray reply;
    int exit_code;
  } cases[] = {
      {R"({"credentials": [{"bankId": "b"}]})", 1},
      {"not json", 0},
      {"", 0},
      {"null", 0},
      {"{}", 0},
      {R"({"credentials": null})", 0},
      {R"({"credentials": "b"})", 0},
      {R"({"Credentials": [{"bankId": "b"}]})", 0},
      {R"({"credentials": [{"BankId": "b"}]})", 0},
  };
  auto store = Store();
  for (const auto& c : cases) {
    ListReply(c.reply, c.exit_code);
    EXPECT_FALSE(WaitFor(store.HasCredentialAsync(QStringLiteral("b_userid"))))
        << c.reply.toStdString();
  }
}

TEST_F(HarrowmintCredentialStoreTest, SetBankCredentialAddsANewLoginWithThePasswordOnInput) {
  ListReply(R"({"credentials": [{"bankId": "other"}]})");
  auto store = Store();
  const QString password = QStringLiteral(" pa$$ 'word\" ");
  EXPECT_TRUE(WaitFor(
      store.SetBankCredentialAsync(QStringLiteral("my_bank"), QStringLiteral("alice"), password)));
  EXPECT_EQ(Calls(), QStringList({"credential list", "credential add my_bank -u alice"}));
  EXPECT_EQ(ReadFile(QStringLiteral("tool/stdin-add")), (password + u'\n').toUtf8());
  // The stand-in saw every process's arguments while the password was in flight.
  const QByteArray cmdlines = ReadFile(QStringLiteral("tool/cmdlines"));
  EXPECT_TRUE(cmdlines.contains("credential add my_bank -u alice"));
  EXPECT_FALSE(cmdlines.contains("pa$$"));
}

TEST_F(HarrowmintCredentialStoreTest, SetBankCredentialUpdatesALoginTheToolHolds) {
  ListReply(R"({"credentials": [{"bankId": "MY_BANK"}]})");
  auto store = Store();
  EXPECT_TRUE(WaitFor(store.SetBankCredentialAsync(QStringLiteral("my_bank"),
                                                   QStringLiteral("alice"), QStringLiteral("pw"))));
  EXPECT_EQ(Calls().last(), QStringLiteral("credential update my_bank -u alice"));
  EXPECT_EQ(ReadFile(QStringLiteral("tool/stdin-update")), QByteArray("pw\n"));
}

TEST_F(HarrowmintCredentialStoreTest, SetBankCredentialIsFalseUnlessTheToolReportsSuccess) {
  const struct {
    QByteArray reply;
    int exit_code;
  } cases[] = {
      {R"({"success": false, "bankId": "b"})", 0},
      {R"({"success": true})", 2},
      {"Saved.", 0},
      {R"({"bankId": "b"})", 0},
      {"null", 0},
      {R"({"Success": true})", 0},
      {R"({"success": "true"})", 0},
  };
  auto store = Store();
  for (const auto& c : cases) {
    SetReply(c.reply, c.exit_code);
    EXPECT_FALSE(WaitFor(store.SetBankCredentialAsync(QStringLiteral("b"), QStringLiteral("u"),
                                                      QStringLiteral("p"))))
        << c.reply.toStdString();
  }
  SetReply(R"({"success": true})");
  EXPECT_TRUE(WaitFor(
      store.SetBankCredentialAsync(QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("p"))));
}

TEST_F(HarrowmintCredentialStoreTest, DeleteRunsRemoveWithTheBankIdWhateverTheExitCode) {
  auto store = Store();
  WaitFor(store.DeleteCredentialAsync(QStringLiteral("my_bank_password")));
  EXPECT_EQ(Calls(), QStringList({"credential remove my_bank"}));
}

TEST_F(HarrowmintCredentialStoreTest, WithoutTheToolNothingRuns) {
  for (const QString& tool :
       {Path(QStringLiteral("missing/harrowmint")), QString(""), Path(QStringLiteral("tool"))}) {
    auto store = Store(tool);
    EXPECT_FALSE(WaitFor(store.HasCredentialAsync(QStringLiteral("b_userid"))));
    EXPECT_FALSE(WaitFor(store.SetBankCredentialAsync(QStringLiteral("b"), QStringLiteral("u"),
                                                      QStringLiteral("p"))));
    WaitFor(store.DeleteCredentialAsync(QStringLiteral("b_userid")));
  }
  EXPECT_FALSE(Exists(QStringLiteral("tool/calls")));
}

TEST_F(HarrowmintCredentialStoreTest, AToolThatCannotStartRaises) {
  WriteFile(QStringLiteral("plain/harrowmint"), "not executable");
  auto store = Store(Path(QStringLiteral("plain/harrowmint")));
  EXPECT_THROW(WaitFor(store.HasCredentialAsync(QStringLiteral("b_userid"))),
               ChildProcessException);
  EXPECT_THROW(WaitFor(store.SetBankCredentialAsync(QStringLiteral("b"), QStringLiteral("u"),
                                                    QStringLiteral("p"))),
               ChildProcessException);
  EXPECT_THROW(WaitFor(store.DeleteCredentialAsync(QStringLiteral("b_userid"))),
               ChildProcessException);
}

TEST_F(HarrowmintCredentialStoreTest, CancellingEndsTheWaitAndLeavesTheToolRunning) {
  WriteFile(QStringLiteral("tool/block"), "");
  ListReply(R"({"credentials": [{"bankId": "b"}]})");
  auto store = Store();
  CancellationTokenSource source;
  auto has = store.HasCredentialAsync(QStringLiteral("b_userid"), source.Token());
  ASSERT_TRUE(WaitUntil([&] { return Exists(QStringLiteral("tool/calls")); }));
  source.Cancel();
  EXPECT_THROW(WaitFor(std::move(has)), OperationCancelled);
  // The tool was not killed: it is still waiting, and ends once released.
  EXPECT_FALSE(Exists(QStringLiteral("tool/listed")));
  WriteFile(QStringLiteral("tool/release"), "");
  EXPECT_TRUE(WaitUntil([&] { return Exists(QStringLiteral("tool/listed")); }));
}

TEST_F(HarrowmintCredentialStoreTest, RunsFromAThreadWithoutAnEventLoop) {
  ListReply(R"({"credentials": [{"bankId": "b"}]})");
  auto store = Store();
  std::promise<bool> answer;
  // The coroutine outlives the worker thread: it takes what it uses as parameters, not captures.
  std::thread worker([&] {
    [](HarrowmintCredentialStore* store, std::promise<bool>* answer) -> QCoro::Task<> {
      answer->set_value(co_await store->HasCredentialAsync(QStringLiteral("b_password")));
    }(&store, &answer);
  });
  worker.join();
  EXPECT_TRUE(answer.get_future().get());
}

}  // namespace
}  // namespace quintavel
