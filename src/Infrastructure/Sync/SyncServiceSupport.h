#pragma once

#include <QString>
#include <memory>
#include <utility>

#include "Application/Contracts/IFileStoreSyncStrategy.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/Progress.h"
#include "Infrastructure/Sync/StorableSyncConfig.h"

// What the parts of the sync engine (the run, the file-store path, the clone, the merge) share.
namespace quintavel::sync_service {

inline constexpr char16_t kConfigFileName[] = u"quintavel.json";
inline constexpr char16_t kGitPrefix[] = u".git/";

inline void Report(const std::shared_ptr<IProgress<SyncProgress>>& progress, const char* phase) {
  if (progress) progress->Report(SyncProgress{QString::fromLatin1(phase), std::nullopt, 0, 0});
}

inline void ReportFile(const std::shared_ptr<IProgress<SyncProgress>>& progress, const char* phase,
                       QString file, int completed, int total) {
  if (progress) {
    progress->Report(SyncProgress{QString::fromLatin1(phase), std::move(file), completed, total});
  }
}

inline QString TrimEndSlashes(QString text) {
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

// The configuration as it may be stored; one that was moved to the secret store already is
// unchanged by it.
inline SyncConfig Storable(const SyncConfig& config) {
  StorableSyncConfig storable = ToStorableSyncConfig(config);
  return storable.Refusal ? config : std::move(storable.Config);
}

// Deletes the temporary repository of a run when the run ends, however it ends.
class TempRepositoryGuard {
 public:
  TempRepositoryGuard(std::shared_ptr<IFileStoreSyncStrategy> strategy, QString url)
      : strategy_(std::move(strategy)), url_(std::move(url)) {}
  ~TempRepositoryGuard() { strategy_->Cleanup(url_); }
  TempRepositoryGuard(const TempRepositoryGuard&) = delete;
  TempRepositoryGuard& operator=(const TempRepositoryGuard&) = delete;

 private:
  std::shared_ptr<IFileStoreSyncStrategy> strategy_;
  QString url_;
};

}  // namespace quintavel::sync_service
