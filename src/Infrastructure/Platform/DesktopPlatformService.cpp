#include "Infrastructure/Platform/DesktopPlatformService.h"

#include "Common/Exceptions.h"

namespace quintavel {

DesktopPlatformService::DesktopPlatformService(std::shared_ptr<IDialogService> dialogs,
                                               OperatingSystemKind system)
    : dialogs_(std::move(dialogs)), system_(system) {}

QCoro::Task<Result<QString>> DesktopPlatformService::GetStorageRootAsync(CancellationToken cancel) {
  QString title = QStringLiteral("Choose journal folder");
  Result<std::optional<PickedLocation>> picked =
      co_await dialogs_->PickFolderAsync(std::move(title), cancel);
  if (!picked.IsOk()) co_return picked.Error();
  if (!picked.Value()) {
    co_return Error{ErrorCode::Cancelled, QStringLiteral("Folder selection cancelled.")};
  }
  co_return picked.Value()->Path;
}

QCoro::Task<Result<Unit>> DesktopPlatformService::ChangeStorageRootAsync(CancellationToken) {
  co_return Result<Unit>();
}

void DesktopPlatformService::OpenUrl(const QString& url) {
  // "open" and "xdg-open" read a leading "-" as one of their options, so such a text could make
  // them do something other than open it. No URL starts that way.
  if (url.startsWith(u'-')) {
    throw BadArgumentError(QStringLiteral("Not a URL: ") + url);
  }
  Shell::Start(system_, ShellStartInfo{url, {}, true},
               ShellStartInfo{QStringLiteral("open"), {url}},
               ShellStartInfo{QStringLiteral("xdg-open"), {url}});
}

}  // namespace quintavel
