#include "Ui/Services/ModalPickers.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "Common/Bus/Commands.h"
#include "Ui/Services/ModalService.h"

namespace quintavel {

namespace {

QCoro::Task<std::optional<PickedLocation>> PickThroughBus(std::shared_ptr<IBus> bus,
                                                          QString title) {
  PickFolderCommand command;
  command.Title = std::move(title);
  TaskCompletionSource<std::optional<FolderPath>> reply = command.Result;
  co_await bus->SendAsync(command);
  const std::optional<FolderPath> folder = co_await reply.Task();
  if (!folder || folder->Value.isEmpty()) co_return std::nullopt;
  const QString path = QDir::cleanPath(folder->Value);
  co_return PickedLocation{path, std::nullopt, QFileInfo(path).fileName()};
}

}  // namespace

IDialogService::FolderPicker ModalFolderPicker(std::shared_ptr<IBus> bus,
                                               std::weak_ptr<ModalService> modals,
                                               IDialogService::FolderPicker fallback) {
  return [bus = std::move(bus), modals = std::move(modals), fallback = std::move(fallback)](
             QString title) -> QCoro::Task<std::optional<PickedLocation>> {
    const std::shared_ptr<ModalService> service = modals.lock();
    if ((!service || !service->HasPicker()) && fallback) return fallback(std::move(title));
    return PickThroughBus(bus, std::move(title));
  };
}

}  // namespace quintavel
