#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Infrastructure/Security/SecretToolKeychain.h"
#include "StandInTools.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::TempDirTest;
using testing::WaitFor;

// A real Secret Service: gnome-keyring on a private session bus (dbus-run-session), its login
// keyring created and unlocked with a password on standard input, all its files in a temporary
// folder. The session lasts until the test closes the script's standard input.
class SecretToolKeychainTest : public TempDirTest {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "data", "run"}) QDir().mkpath(Path(folder));
    QFile::setPermissions(Path("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString script =
        QStringLiteral(
            "export HOME='%1' XDG_DATA_HOME='%2' XDG_RUNTIME_DIR='%3'\n"
            "printf %s keyring-password | gnome-keyring-daemon --unlock --components=secrets "
            ">/dev/null 2>&1 || exit 1\n"
            // The daemon takes its bus name a moment after --unlock returns; a client coming
            // earlier would start a second, locked keyring by bus activation.
            "i=0\n"
            "until dbus-send --session --print-reply --dest=org.freedesktop.DBus "
            "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
            "string:org.freedesktop.secrets 2>/dev/null | grep -q true; do\n"
            "  i=$((i+1)); [ $i -gt 2000 ] && exit 1; sleep 0.01\n"
            "done\n"
            "echo \"$DBUS_SESSION_BUS_ADDRESS\"\n"
            "exec cat >/dev/null\n")
            .arg(Path("home"), Path("data"), Path("run"));
    session_.setStandardErrorFile(QProcess::nullDevice());
    session_.start(QStringLiteral("dbus-run-session"),
                   {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(session_.waitForStarted(10000));
    while (!session_.canReadLine()) {
      ASSERT_TRUE(session_.waitForReadyRead(20000)) << "the keyring session did not start";
    }
    const QByteArray address = session_.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    previous_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  }

  void TearDown() override {
    qputenv("DBUS_SESSION_BUS_ADDRESS", previous_address_);
    if (session_.state() == QProcess::NotRunning) return;
    session_.closeWriteChannel();
    if (!session_.waitForFinished(10000)) {
      session_.kill();
      session_.waitForFinished(10000);
    }
  }

  static HarrowmintCredentialStore Store() {
    return HarrowmintCredentialStore([] { return QString(); },
                                     std::make_shared<SecretToolKeychain>());
  }

  // How many items the keyring holds for the key.
  static int ItemCount(const QString& key) {
    QProcess search;
    search.setStandardErrorFile(QProcess::nullDevice());
    search.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("account"),
                  QStringLiteral("quintavel"), QStringLiteral("service"), key});
    search.waitForFinished(20000);
    return static_cast<int>(("\n" + search.readAllStandardOutput()).count("\n["));
  }

  QProcess session_;
  QByteArray previous_address_;
};

TEST_F(SecretToolKeychainTest, SecretsComeBackExactlyAsStored) {
  const QString secrets[] = {
      QStringLiteral("ghp_plainToken123"),  QStringLiteral("  leading and trailing blanks  "),
      QStringLiteral("\nline\nbreaks\n\n"), QStringLiteral("\ttab and\r\ncrlf"),
      QStringLiteral("café € 日本"),
  };
  auto store = Store();
  for (const QString& secret : secrets) {
    EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("sync_r1_pat"), secret)));
    EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("sync_r1_pat"))), secret)
        << secret.toStdString();
  }
}

TEST_F(SecretToolKeychainTest, MissingKeyGivesNothingAndClearedKeyGivesEmptyText) {
  auto store = Store();
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("ynab_api_pat"))), std::nullopt);
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("ynab_api_pat"), QStringLiteral("t"))));
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("ynab_api_pat"), QString())));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("ynab_api_pat"))), QString(""));
}

TEST_F(SecretToolKeychainTest, WritingAKeyAgainReplacesItsOneItem) {
  auto store = Store();
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("sync_r2_s3_secret_key"), "first")));
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("sync_r2_s3_secret_key"), "second")));
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("sync_r2_s3_access_key"), "other")));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("sync_r2_s3_secret_key"))),
            QString("second"));
  EXPECT_EQ(ItemCount(QStringLiteral("sync_r2_s3_secret_key")), 1);
}

TEST_F(SecretToolKeychainTest, TheSecretNeverStandsAmongAnyProcesssArguments) {
  // A wrapper first on PATH records every process's command line while the write is in flight,
  // then hands over to the real secret-tool.
  testing::WriteExecutable(Path("bin/secret-tool"),
                           "#!/bin/sh\n" + testing::ShellScanOfCommandLines(Path("cmdlines")) +
                               "exec /usr/bin/secret-tool \"$@\"\n");
  testing::ScopedPathPrefix path(Path("bin"));
  auto store = Store();
  const QString secret = QStringLiteral("Zq7-unique-secret-4711");
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("twelvedata_api_secret_key"), secret)));
  const QByteArray cmdlines = ReadFile("cmdlines");
  EXPECT_TRUE(cmdlines.contains("secret-tool store"));
  EXPECT_FALSE(cmdlines.contains("unique-secret"));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("twelvedata_api_secret_key"))), secret);
}

TEST(SecretToolKeychainFailureTest, AMissingToolGivesNothingOrFalse) {
  QTemporaryDir empty;
  HarrowmintCredentialStore store(
      [] { return QString(); },
      std::make_shared<SecretToolKeychain>(empty.filePath(QStringLiteral("secret-tool"))));
  EXPECT_FALSE(WaitFor(store.SetSecretAsync(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("k"))), std::nullopt);
}

}  // namespace
}  // namespace quintavel
