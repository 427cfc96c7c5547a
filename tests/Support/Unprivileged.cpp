#include "Support/Unprivileged.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace quintavel::testing {

UnprivilegedRun RunUnprivileged() {
  if (geteuid() != 0) return UnprivilegedRun::Here;
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  if (setpriv.isEmpty()) return UnprivilegedRun::Impossible;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name =
      QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Nobody's home does not exist; the root user's runtime folder is not nobody's.
  environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
  environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setWorkingDirectory(QStringLiteral("/tmp"));
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(setpriv, {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), program,
                        QStringLiteral("--gtest_filter=") + name});
  if (!child.waitForStarted(-1)) return UnprivilegedRun::Impossible;
  child.waitForFinished(-1);
  const QByteArray output = child.readAll();
  const bool ran = output.contains("[  PASSED  ] 1 test") || output.contains("[  FAILED  ]");
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !ran) {
    ADD_FAILURE() << "as nobody, " << name.toStdString() << " failed:\n" << output.toStdString();
  }
  return UnprivilegedRun::Done;
}

}  // namespace quintavel::testing
