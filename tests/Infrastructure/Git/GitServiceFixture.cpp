/*
 * Drives a GitService over a temporary journal folder and inspects the result by running the git
 * command line there, so checks don't rest on the service's own answers. Settings come from a stub
 * whose public fields tests can change between calls. Initialize must succeed before CommitFile
 * can commit through the service.
 */
#include "GitServiceFixture.h"

#include <QDir>
#include <QProcess>

#include "Common/Exceptions.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

QCoro::Task<Settings> StubSettingsService::LoadAsync(CancellationToken) {
  // Thrown inside a coroutine, so it surfaces where the returned task is awaited, not at the call.
  if (fail) throw Exception(QStringLiteral("Settings file is not valid JSON"));
  Settings settings;
  settings.UserName = user_name;
  co_return settings;
}

QCoro::Task<> StubSettingsService::SaveAsync(Settings, CancellationToken) { co_return; }

QCoro::Task<Settings> StubSettingsService::UpdateAsync(std::function<Settings(Settings)> change,
                                                       CancellationToken) {
  // Applies the change to default settings; neither user_name nor the result is kept.
  co_return change(Settings{});
}

GitServiceFixture::GitServiceFixture() {
  QDir().mkpath(Journal());
  service_ = std::make_shared<GitService>(settings_, bus_);
}

GitServiceFixture::~GitServiceFixture() {
  // Queued events run while the fixture still holds the service; its reference then goes before
  // the TempDirTest base is destroyed.
  DrainEvents();
  service_.reset();
}

QString GitServiceFixture::Journal(const QString& relative) const {
  return relative.isEmpty() ? Path(QStringLiteral("journal"))
                            : Path(QStringLiteral("journal/") + relative);
}

void GitServiceFixture::WriteJournalFile(const QString& relative, const QByteArray& bytes) const {
  WriteFile(QStringLiteral("journal/") + relative, bytes);
}

QByteArray GitServiceFixture::ReadJournalFile(const QString& relative) const {
  return ReadFile(QStringLiteral("journal/") + relative);
}

QString GitServiceFixture::Git(const QStringList& arguments, bool may_fail, int* exit_code) {
  QProcess process;
  process.setWorkingDirectory(Journal());
  // The identity is passed per call, ahead of the subcommand, so commits made here don't depend on
  // the machine's git configuration.
  process.start(
      QStringLiteral("git"),
      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Tester"), QStringLiteral("-c"),
                  QStringLiteral("user.email=tester@example.invalid")} +
          arguments);
  process.waitForFinished(-1);
  // A crashed git has no meaningful exit code, so it counts as -1 and fails like any non-zero
  // code.
  const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  if (exit_code) *exit_code = code;
  if (code != 0 && !may_fail) {
    ADD_FAILURE() << "git " << arguments.join(' ').toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
  }
  // Trimming drops the final line break, so a file holding "whole\n" reads back as "whole".
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList GitServiceFixture::LogMessages() {
  int code = 0;
  // Messages may span lines, so a NUL ends each one. Git fails here on a branch without commits,
  // which gives an empty list.
  const QString out = Git({QStringLiteral("log"), QStringLiteral("--format=%B%x00")}, true, &code);
  if (code != 0) return {};
  QStringList messages;
  for (const QString& part : out.split(QChar(0), Qt::SkipEmptyParts)) {
    const QString message = part.trimmed();
    if (!message.isEmpty()) messages << message;
  }
  return messages;
}

int GitServiceFixture::CommitCount() {
  int code = 0;
  const QString out = Git(
      {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}, true, &code);
  return code == 0 ? out.toInt() : 0;
}

QString GitServiceFixture::HeadSha() {
  return Git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
}

QStringList GitServiceFixture::RedoTagTargets() {
  const QString out = Git({QStringLiteral("for-each-ref"), QStringLiteral("--sort=refname"),
                           QStringLiteral("--format=%(refname:lstrip=3) %(objectname)"),
                           QStringLiteral("refs/tags/quintavel-redo/")});
  std::vector<std::pair<int, QString>> tags;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = line.split(' ');
    tags.emplace_back(parts[0].toInt(), parts[1]);
  }
  // Refnames sort as text, putting 10 before 2; sorting the parsed numbers restores numeric order.
  std::sort(tags.begin(), tags.end());
  QStringList targets;
  for (const auto& [number, sha] : tags) targets << sha;
  return targets;
}

void GitServiceFixture::Initialize() {
  const Result<> result = WaitFor(service_->InitializeAsync(Journal()));
  ASSERT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
}

QString GitServiceFixture::CommitFile(const QString& relative, const QByteArray& bytes,
                                      const QString& message) {
  WriteJournalFile(relative, bytes);
  const Result<> result = WaitFor(service_->CommitAsync(message));
  // A failed commit doesn't stop the helper: the SHA returned is then whatever HEAD names.
  EXPECT_TRUE(result.IsOk()) << result.Error().Message.toStdString();
  return HeadSha();
}

}  // namespace quintavel::testing
