#pragma once

#include <memory>

#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Infrastructure/Platform/Shell.h"

namespace quintavel {

// The desktop's platform services: the journal folder is whatever folder the user picks, and
// URLs go to the system's opener ("open" on macOS, "xdg-open" on Linux, the shell on Windows).
class DesktopPlatformService final : public IPlatformService {
 public:
  // `system` picks the opener; it is the running system except in tests.
  explicit DesktopPlatformService(std::shared_ptr<IDialogService> dialogs,
                                  OperatingSystemKind system = Shell::RunningSystem());

  // Asks for a folder titled "Choose journal folder".
  QCoro::Task<Result<QString>> GetStorageRootAsync(CancellationToken cancel = {}) override;
  // The desktop has no relocatable journals root: succeeds at once.
  QCoro::Task<Result<Unit>> ChangeStorageRootAsync(CancellationToken cancel = {}) override;
  // Throws BadArgumentError for a text that would reach the opener as an option (a leading
  // "-"), and ChildProcessException when the opener cannot be started.
  void OpenUrl(const QString& url) override;

 private:
  std::shared_ptr<IDialogService> dialogs_;
  OperatingSystemKind system_;
};

}  // namespace quintavel
