#include "Infrastructure/Platform/DesktopDialogService.h"

namespace quintavel {

using PickResult = Result<std::optional<PickedLocation>>;

QCoro::Task<PickResult> DesktopDialogService::PickFileAsync(QString title, QStringList extensions,
                                                            std::optional<QString> initial_folder,
                                                            CancellationToken cancel) {
  if (!file_picker_) {
    co_return Error{ErrorCode::DialogService::PickFile,
                    QStringLiteral("File picker not configured")};
  }
  // Named before the wait: a capturing lambda written inside a co_await expression is destroyed
  // twice by g++ 12.
  auto pick = [picker = file_picker_, title, extensions]() { return picker(title, extensions); };
  PickResult picked =
      co_await PickResult::CatchAsync(ErrorCode::DialogService::PickFile, std::move(pick));
  co_return picked;
}

QCoro::Task<PickResult> DesktopDialogService::PickFolderAsync(QString title,
                                                              CancellationToken cancel) {
  if (!folder_picker_) {
    co_return Error{ErrorCode::DialogService::PickFolder,
                    QStringLiteral("Folder picker not configured")};
  }
  auto pick = [picker = folder_picker_, title]() { return picker(title); };
  PickResult picked =
      co_await PickResult::CatchAsync(ErrorCode::DialogService::PickFolder, std::move(pick));
  co_return picked;
}

}  // namespace quintavel
