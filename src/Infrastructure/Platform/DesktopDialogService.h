#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Application/Contracts/IDialogService.h"

namespace quintavel {

// The desktop's pickers. It shows no dialog itself: the application shell installs the two
// callbacks once the main window exists, so everything else can run without a window system.
class DesktopDialogService final : public IDialogService {
 public:
  DesktopDialogService() = default;

  // Installed once, on the UI thread, before any picker is asked for.
  void SetFilePicker(FilePicker picker) { file_picker_ = std::move(picker); }
  void SetFolderPicker(FolderPicker picker) { folder_picker_ = std::move(picker); }

  // The initial folder and the cancellation are not used on the desktop.
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFileAsync(
      QString title, QStringList extensions, std::optional<QString> initial_folder = std::nullopt,
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<std::optional<PickedLocation>>> PickFolderAsync(
      QString title, CancellationToken cancel = {}) override;

 private:
  FilePicker file_picker_;
  FolderPicker folder_picker_;
};

}  // namespace quintavel
