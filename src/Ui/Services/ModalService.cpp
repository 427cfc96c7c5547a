#include "Ui/Services/ModalService.h"

#include <QDir>

#include "Application/Contracts/IJournalRepo.h"
#include "Application/Contracts/IPriceRepo.h"
#include "Application/Contracts/ISettingsService.h"
#include "Common/Bus/IBus.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/Record.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"

namespace quintavel {

namespace {

const QString kAppPrivate = QStringLiteral("app-private");

[[noreturn]] void ThrowNoDialog(const char* command) {
  throw InvalidStateError(
      QStringLiteral("No dialog is available for %1").arg(QLatin1String(command)));
}

// The folder part of a path as the platform's directory-name rule gives it: "" for a bare name.
QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return {};
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

// Saves one price and notes how many were written, for the reply.
QCoro::Task<Result<int>> SavePrice(std::shared_ptr<IPriceRepo> prices,
                                   std::shared_ptr<std::optional<int>> written, Price price) {
  std::vector<Price> list{std::move(price)};
  Result<int> saved = co_await prices->SavePricesAsync(std::move(list));
  if (saved.IsOk()) *written = saved.Value();
  co_return saved;
}

}  // namespace

ModalService::ModalService(std::shared_ptr<IFileSystem> files,
                           AttachmentViewModelFactory attachments,
                           std::shared_ptr<IPriceRepo> prices,
                           std::shared_ptr<ISettingsService> settings,
                           std::shared_ptr<IJournalRepo> journal, IBus& bus, ModalDialogs dialogs,
                           QObject* parent)
    : IModalService(parent),
      files_(std::move(files)),
      attachments_(std::move(attachments)),
      prices_(std::move(prices)),
      settings_(std::move(settings)),
      journal_(std::move(journal)),
      dialogs_(std::move(dialogs)),
      stack_(new ObjectList<ModalViewModel>(ObjectListModel::Ownership::Borrowing, this)) {
  registrations_.push_back(bus.Register<PickFileCommand>(
      [this](PickFileCommand command) { return OnPickFile(std::move(command)); }));
  registrations_.push_back(bus.Register<PickFolderCommand>(
      [this](PickFolderCommand command) { return OnPickFolder(std::move(command)); }));
  registrations_.push_back(
      bus.Register<ShowStorageChoiceCommand>([this](ShowStorageChoiceCommand command) {
        return OnShowStorageChoice(std::move(command));
      }));
  registrations_.push_back(
      bus.Register<ShowPermissionRevokedCommand>([this](ShowPermissionRevokedCommand command) {
        return OnShowPermissionRevoked(std::move(command));
      }));
  registrations_.push_back(bus.Register<ShowAttachmentsCommand>(
      [this](ShowAttachmentsCommand command) { return OnShowAttachments(std::move(command)); }));
  registrations_.push_back(bus.Register<ShowAddPriceCommand>(
      [this](ShowAddPriceCommand command) { return OnShowAddPrice(std::move(command)); }));
}

ModalService::~ModalService() {
  // The handlers point at this object; a bus that outlives it must not call them.
  for (Subscriber& registration : registrations_) registration.Dispose();
}

ModalViewModel* ModalService::Current() const {
  return stack_->IsEmpty() ? nullptr : stack_->At(stack_->Count() - 1);
}

void ModalService::Push(ModalViewModel* modal) {
  stack_->Append(modal);
  AnnounceStack();
}

void ModalService::Remove(ModalViewModel* modal) {
  if (modal && stack_->Remove(modal)) AnnounceStack();
}

void ModalService::AnnounceStack() {
  OnPropertyChanged(QStringLiteral("Current"));
  OnPropertyChanged(QStringLiteral("HasModals"));
}

QCoro::Task<QString> ModalService::GetStorageRootAsync() {
  // Never fails: a settings file that cannot be read counts as one without a storage root.
  std::optional<QString> root;
  try {
    const Settings settings = co_await settings_->LoadAsync();
    root = settings.StorageRoot;
  } catch (...) {
    // Unreadable settings: no storage root (see above).
  }
  if (root && !root->isEmpty() && *root != kAppPrivate) co_return *root;
  if (journal_) {
    if (const std::optional<QString> main = journal_->MainJournalPath()) {
      QString folder = FolderOf(*main);
      if (!folder.isEmpty()) co_return folder;
    }
  }
  co_return QDir::currentPath();
}

QString ModalService::OutsideOpenJournal(const QString& folder) const {
  if (!journal_) return folder;
  const std::optional<QString> main = journal_->MainJournalPath();
  if (!main) return folder;
  const QString journal_folder = QDir::cleanPath(FolderOf(*main));
  const QString start = QDir::cleanPath(folder);
  const bool inside =
      start == journal_folder ||
      start.startsWith(journal_folder.endsWith(u'/') ? journal_folder : journal_folder + u'/');
  if (!inside) return folder;
  const QString parent = FolderOf(journal_folder);
  if (!parent.isEmpty() && parent != journal_folder) return parent;
  return QDir::homePath();
}

QCoro::Task<SharedModal<Option<FilesystemPick>>> ModalService::BuildPickerAsync(
    FilesystemPickRequest request, std::optional<FolderPath> initial, QString title) {
  QString start;
  if (initial) {
    start = initial->Value;
  } else {
    start = co_await GetStorageRootAsync();
    // A folder is picked for a journal (a new one, a clone, one to open): one inside the open
    // journal would be a repository inside its repository, so the picker starts beside it.
    if (std::holds_alternative<FilesystemPickFolder>(request)) start = OutsideOpenJournal(start);
  }
  if (!dialogs_.Picker)
    ThrowNoDialog(std::holds_alternative<FilesystemPickFile>(request) ? "PickFileCommand"
                                                                      : "PickFolderCommand");
  SharedModal<Option<FilesystemPick>> picker =
      co_await dialogs_.Picker(files_, std::move(request), std::move(start), std::move(title));
  co_return picker;
}

QCoro::Task<> ModalService::OnPickFile(PickFileCommand command) {
  TaskCompletionSource<std::optional<FilePath>> reply = command.Result;
  SharedModal<Option<FilesystemPick>> picker;
  try {
    QStringList extensions;
    if (command.Extensions) extensions = *command.Extensions;
    FilesystemPickRequest request = FilesystemPickFile{std::move(extensions)};
    picker = co_await BuildPickerAsync(std::move(request), command.InitialPath, command.Title);
    const Option<FilesystemPick> pick = co_await PushAsync(picker.get());
    std::optional<FilePath> path;
    if (pick.HasValue()) {
      if (const auto* file = std::get_if<SelectedFile>(&pick.Value())) path = FilePath{file->Path};
    }
    reply.TrySetResult(std::move(path));
  } catch (...) {
    reply.TrySetException(std::current_exception());
  }
  Remove(picker.get());
}

QCoro::Task<> ModalService::OnPickFolder(PickFolderCommand command) {
  TaskCompletionSource<std::optional<FolderPath>> reply = command.Result;
  SharedModal<Option<FilesystemPick>> picker;
  try {
    FilesystemPickRequest request = FilesystemPickFolder{};
    picker = co_await BuildPickerAsync(std::move(request), command.InitialPath, command.Title);
    const Option<FilesystemPick> pick = co_await PushAsync(picker.get());
    std::optional<FolderPath> path;
    if (pick.HasValue()) {
      if (const auto* folder = std::get_if<SelectedFolder>(&pick.Value())) {
        path = FolderPath{folder->Path};
      }
    }
    reply.TrySetResult(std::move(path));
  } catch (...) {
    reply.TrySetException(std::current_exception());
  }
  Remove(picker.get());
}

QCoro::Task<> ModalService::OnShowStorageChoice(ShowStorageChoiceCommand command) {
  SharedModal<StorageChoice> modal;
  try {
    if (!dialogs_.StorageChoice) ThrowNoDialog("ShowStorageChoiceCommand");
    modal = dialogs_.StorageChoice(command.AppPrivatePath);
  } catch (...) {
    command.Result.TrySetException(std::current_exception());
    co_return;
  }
  co_await ShowModalAsync(std::move(modal), command.Result);
}

QCoro::Task<> ModalService::OnShowPermissionRevoked(ShowPermissionRevokedCommand command) {
  SharedModal<PermissionRevokedChoice> modal;
  try {
    if (!dialogs_.PermissionRevoked) ThrowNoDialog("ShowPermissionRevokedCommand");
    modal = dialogs_.PermissionRevoked();
  } catch (...) {
    command.Result.TrySetException(std::current_exception());
    co_return;
  }
  co_await ShowModalAsync(std::move(modal), command.Result);
}

QCoro::Task<> ModalService::OnShowAttachments(ShowAttachmentsCommand command) {
  SharedModal<Unit> modal;
  try {
    if (!dialogs_.Attachments) ThrowNoDialog("ShowAttachmentsCommand");
    modal = dialogs_.Attachments(attachments_, command.Record);
  } catch (...) {
    command.Result.TrySetException(std::current_exception());
    co_return;
  }
  co_await ShowModalAsync(std::move(modal), command.Result);
}

QCoro::Task<> ModalService::OnShowAddPrice(ShowAddPriceCommand command) {
  SharedModal<Option<Price>> modal;
  try {
    if (!dialogs_.AddPrice) ThrowNoDialog("ShowAddPriceCommand");
    auto written = std::make_shared<std::optional<int>>();
    PriceSaver save;
    if (prices_) {
      save = [prices = prices_, written](Price price) {
        return SavePrice(prices, written, std::move(price));
      };
    }
    modal = dialogs_.AddPrice(command.Suggested, command.Reporting, std::move(save));
    const Option<Price> price = co_await PushAsync(modal.get());
    int count = 0;
    if (price.HasValue() && written->has_value()) {
      count = **written;
    } else if (price.HasValue() && prices_) {
      // The dialog left the save to the service; a failure here answers like a dismissal.
      std::vector<Price> prices{price.Value()};
      const Result<int> saved = co_await prices_->SavePricesAsync(std::move(prices));
      if (saved.IsOk()) count = saved.Value();
    }
    command.Complete(count);
  } catch (...) {
    command.Fail(std::current_exception());
  }
  Remove(modal.get());
}

}  // namespace quintavel
