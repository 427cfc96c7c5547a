#include "BareRepositoryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace quintavel::testing {

GitRun RunGitCommand(const QString& folder, const QStringList& arguments) {
  QProcess git;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
  environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
  environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Peer"));
  environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("peer@example.invalid"));
  environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Peer"));
  environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("peer@example.invalid"));
  environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  git.setProcessEnvironment(environment);
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), arguments);
  GitRun run;
  if (!git.waitForFinished(-1)) {
    run.Errors = QStringLiteral("git did not finish: ") + git.errorString();
    return run;
  }
  run.ExitCode = git.exitStatus() == QProcess::NormalExit ? git.exitCode() : -1;
  run.Output = git.readAllStandardOutput();
  run.Errors = QString::fromUtf8(git.readAllStandardError());
  return run;
}

QString BareRepositoryFixture::Git(const QString& folder, const QStringList& arguments) {
  const GitRun run = RunGitCommand(folder, arguments);
  if (run.ExitCode != 0) {
    ADD_FAILURE() << "git " << arguments.join(' ').toStdString() << " in " << folder.toStdString()
                  << " ended with " << run.ExitCode << ": " << run.Errors.toStdString();
  }
  QString output = QString::fromUtf8(run.Output);
  if (output.endsWith('\n')) output.chop(1);
  return output;
}

QString BareRepositoryFixture::CreateBareRepository(const QString& relative) {
  const QString path = Path(relative);
  QDir().mkpath(path);
  Git(path, {QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("--bare"),
             QStringLiteral("--initial-branch=main"), path});
  return path;
}

QString BareRepositoryFixture::CommitToRemote(
    const QString& bare, const std::map<QString, std::optional<QByteArray>>& files,
    const QString& message) {
  QString peer = peers_.value(bare);
  if (peer.isEmpty()) {
    peer = Path(QStringLiteral("peer-%1").arg(peers_.size()));
    Git(Path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), bare, peer});
    peers_.insert(bare, peer);
  }
  // Start from whatever the remote holds now, as another device that has just pulled would.
  Git(peer, {QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("origin")});
  if (!RevParse(peer, QStringLiteral("refs/remotes/origin/main")).isEmpty()) {
    Git(peer, {QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-B"),
               QStringLiteral("main"), QStringLiteral("origin/main")});
    Git(peer, {QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
               QStringLiteral("origin/main")});
  } else {
    Git(peer, {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"),
               QStringLiteral("refs/heads/main")});
  }
  for (const auto& [relative, bytes] : files) {
    const QString path = peer + QLatin1Char('/') + relative;
    if (!bytes) {
      Git(peer, {QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("--"), relative});
      continue;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      ADD_FAILURE() << "Cannot write " << path.toStdString();
      continue;
    }
    file.write(*bytes);
    file.close();
    Git(peer, {QStringLiteral("add"), QStringLiteral("--"), relative});
  }
  Git(peer, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
             QStringLiteral("-m"), message});
  Git(peer, {QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
             QStringLiteral("main")});
  return RevParse(peer, QStringLiteral("HEAD"));
}

QString BareRepositoryFixture::RevParse(const QString& folder, const QString& revision) {
  const GitRun run =
      RunGitCommand(folder, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                             QStringLiteral("--quiet"), revision + QStringLiteral("^{commit}")});
  return run.ExitCode == 0 ? QString::fromUtf8(run.Output).trimmed() : QString();
}

QStringList BareRepositoryFixture::LogSubjects(const QString& folder, const QString& revision) {
  const QString output =
      Git(folder, {QStringLiteral("log"), QStringLiteral("--format=%s"), revision});
  return output.isEmpty() ? QStringList() : output.split('\n');
}

QByteArray BareRepositoryFixture::ShowFile(const QString& folder, const QString& revision,
                                           const QString& path) {
  const GitRun run = RunGitCommand(
      folder, {QStringLiteral("cat-file"), QStringLiteral("blob"), revision + ':' + path});
  if (run.ExitCode != 0)
    ADD_FAILURE() << "No " << path.toStdString() << " at " << revision.toStdString();
  return run.Output;
}

}  // namespace quintavel::testing
