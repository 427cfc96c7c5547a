#include "Infrastructure/Settings/SettingsService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Infrastructure/Settings/SettingsJson.h"

namespace quintavel {

namespace {
QString PlatformError(const QString& action, const QString& path, const QString& reason) {
  return action + QStringLiteral(" '") + QDir::toNativeSeparators(path) + QStringLiteral("': ") +
         reason;
}
}  // namespace

SettingsService::SettingsService(QString application_folder)
    : folder_(std::move(application_folder)),
      path_(QDir(folder_).filePath(QStringLiteral("config.json"))) {}

QString SettingsService::ApplicationFolderIn(const QString& home_folder) {
  return QDir(home_folder).filePath(QStringLiteral(".config/quintavel"));
}

QCoro::Task<Settings> SettingsService::LoadAsync(CancellationToken cancel) {
  // After the writes asked for before it, as when they were written where they were asked for.
  auto held = co_await write_lock_.LockAsync(cancel);
  co_return Read(cancel);
}

QCoro::Task<> SettingsService::SaveAsync(Settings settings, CancellationToken cancel) {
  auto held = co_await write_lock_.LockAsync(cancel);
  co_await WriteOffThreadAsync(std::move(settings), cancel);
}

QCoro::Task<> SettingsService::WriteOffThreadAsync(Settings settings, CancellationToken cancel) {
  // The write ends with a sync to disk, which on a busy disk held up the UI thread for more
  // than half a second (every journal opened is written to the recent list).
  auto write = [this, settings = std::move(settings), cancel] { Write(settings, cancel); };
  co_await RunOnPoolAsync(std::move(write));
}

QCoro::Task<Settings> SettingsService::UpdateAsync(std::function<Settings(Settings)> change,
                                                   CancellationToken cancel) {
  auto held = co_await write_lock_.LockAsync(cancel);
  // A file that cannot be read throws here, before anything is written.
  Settings updated = change(Read(cancel));
  co_await WriteOffThreadAsync(updated, cancel);
  co_return updated;
}

Settings SettingsService::Read(const CancellationToken& cancel) const {
  cancel.ThrowIfCancellationRequested();
  // Like a missing file, a folder or a dangling link in the file's place reads as no settings.
  if (!QFileInfo(path_).isFile()) return Settings{};
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Exception(PlatformError(QStringLiteral("Cannot read"), path_, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw Exception(PlatformError(QStringLiteral("Cannot read"), path_, file.errorString()));
  }
  file.close();
  cancel.ThrowIfCancellationRequested();
  return SettingsJson::Deserialize(bytes);
}

void SettingsService::Write(const Settings& settings, const CancellationToken& cancel) const {
  cancel.ThrowIfCancellationRequested();
  if (!QDir().mkpath(folder_)) {
    throw Exception(PlatformError(QStringLiteral("Cannot create folder"), folder_,
                                  QStringLiteral("the path is not a writable folder")));
  }
  const QByteArray bytes = SettingsJson::Serialize(settings);
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    throw Exception(PlatformError(QStringLiteral("Cannot write"), path_, file.errorString()));
  }
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    throw Exception(PlatformError(QStringLiteral("Cannot write"), path_, reason));
  }
  if (cancel.IsCancellationRequested()) {
    file.cancelWriting();
    cancel.ThrowIfCancellationRequested();
  }
  if (!file.commit()) {
    throw Exception(PlatformError(QStringLiteral("Cannot write"), path_, file.errorString()));
  }
}

}  // namespace quintavel
