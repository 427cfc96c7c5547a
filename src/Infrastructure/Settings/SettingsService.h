#pragma once

#include <QString>

#include "Application/Contracts/ISettingsService.h"
#include "Common/AsyncLock.h"

namespace quintavel {

// Keeps the user's settings in "config.json" in the application folder.
//
// Saves replace the file atomically (a temporary file in the same folder, renamed over the old
// one), so a crash mid-write never leaves a half-written file. Saves and updates go one at a
// time, so an update's load-change-save is never split by another save, and are written on the
// thread pool; a load waits for the saves asked for before it.
class SettingsService final : public ISettingsService {
 public:
  // `application_folder` is where config.json lives (see ApplicationFolderIn).
  explicit SettingsService(QString application_folder);

  // The application folder inside a home folder: <home>/.config/quintavel.
  static QString ApplicationFolderIn(const QString& home_folder);

  const QString& ApplicationFolder() const noexcept { return folder_; }
  const QString& FilePath() const noexcept { return path_; }

  QCoro::Task<Settings> LoadAsync(CancellationToken cancel = {}) override;
  QCoro::Task<> SaveAsync(Settings settings, CancellationToken cancel = {}) override;
  QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)> change,
                                    CancellationToken cancel = {}) override;

 private:
  Settings Read(const CancellationToken& cancel) const;
  void Write(const Settings& settings, const CancellationToken& cancel) const;
  // Write on the thread pool; the caller resumes on its own thread once it is done.
  QCoro::Task<> WriteOffThreadAsync(Settings settings, CancellationToken cancel);

  QString folder_;
  QString path_;
  AsyncLock write_lock_;
};

}  // namespace quintavel
