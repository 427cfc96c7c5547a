#include "Ui/Services/JournalUiService.h"

#include <QDir>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

namespace {
QCoro::Task<> PublishSection(std::shared_ptr<IBus> bus, ShowSectionRequested request) {
  co_await bus->PublishCore(request);
}
}  // namespace

JournalUiService::JournalUiService(std::shared_ptr<IJournalService> journals,
                                   std::shared_ptr<IDialogService> dialogs,
                                   std::shared_ptr<IPlatformService> platform,
                                   std::shared_ptr<IBus> bus, JournalStorageModel storage_model,
                                   QObject* parent)
    : ViewModelBase(parent),
      journals_(std::move(journals)),
      dialogs_(std::move(dialogs)),
      platform_(std::move(platform)),
      bus_(std::move(bus)),
      storage_model_(storage_model),
      stored_journals_(
          new ObjectList<StoredJournalInfo>(ObjectListModel::Ownership::Owning, this)) {}

void JournalUiService::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void JournalUiService::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void JournalUiService::SetNewJournalName(QString name) {
  SetProperty(new_journal_name_, std::move(name), QStringLiteral("NewJournalName"));
}

StoredJournalInfo* JournalUiService::EntryOf(const QVariant& parameter) {
  return qobject_cast<StoredJournalInfo*>(parameter.value<QObject*>());
}

AsyncCommand* JournalUiService::NewJournalCommand() {
  return EnsureAsyncCommand(new_journal_command_, [this] { return NewJournalAsync(); });
}

AsyncCommand* JournalUiService::LoadDemoCommand() {
  return EnsureAsyncCommand(load_demo_command_, [this] { return LoadDemoAsync(); });
}

AsyncCommand* JournalUiService::OpenStoredJournalCommand() {
  return EnsureAsyncCommand(open_stored_journal_command_, [this](QVariant parameter) {
    return OpenStoredJournalAsync(EntryOf(parameter));
  });
}

AsyncCommand* JournalUiService::RemoveRecentJournalCommand() {
  return EnsureAsyncCommand(remove_recent_journal_command_, [this](QVariant parameter) {
    return RemoveRecentJournalAsync(EntryOf(parameter));
  });
}

AsyncCommand* JournalUiService::PickJournalFileCommand() {
  return EnsureAsyncCommand(pick_journal_file_command_, [this] { return PickJournalFileAsync(); });
}

QCoro::Task<> JournalUiService::NewJournalAsync() {
  SetErrorMessage({});
  try {
    PickedLocation location;
    if (PromptsForJournalName()) {
      Result<QString> root = co_await WhileAlive(platform_->GetStorageRootAsync(LifetimeToken()));
      if (!root.IsOk()) {
        SetErrorMessage(root.Error().Message);
        co_return;
      }
      const QString name = new_journal_name_.trimmed();
      if (name.isEmpty()) co_return;
      SetNewJournalName({});
      location = PickedLocation{QDir(root.Value()).filePath(name), std::nullopt, name};
    } else {
      Result<std::optional<PickedLocation>> picked = co_await WhileAlive(dialogs_->PickFolderAsync(
          QStringLiteral("Select folder for new journal"), LifetimeToken()));
      if (!picked.IsOk()) {
        SetErrorMessage(picked.Error().Message);
        co_return;
      }
      if (!picked.Value()) co_return;
      location = *picked.Value();
    }
    SetIsLoading(true);
    Result<Unit> created = co_await WhileAlive(journals_->CreateJournalAtAsync(location));
    if (created.IsOk()) {
      ShowRecords();
    } else {
      SetErrorMessage(created.Error().Message);
    }
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to create journal: ")));
  }
  SetIsLoading(false);
}

QCoro::Task<> JournalUiService::RunBusyAsync(QString prefix,
                                             std::function<QCoro::Task<>()> action) {
  SetErrorMessage({});
  SetIsLoading(true);
  try {
    co_await WhileAlive(action());
  } catch (const std::exception&) {
    SetErrorMessage(CaughtFailureMessage(prefix + QStringLiteral(": ")));
  }
  SetIsLoading(false);
}

QCoro::Task<> JournalUiService::LoadDemoAsync() {
  // Named, not temporaries of the co_await expression (g++ 12 destroys those twice). The work
  // is a member coroutine: the lambda that starts it holds nothing the wait needs.
  std::function<QCoro::Task<>()> action = [this] { return LoadDemoCoreAsync(); };
  QString prefix = QStringLiteral("Failed to load demo");
  co_await RunBusyAsync(std::move(prefix), std::move(action));
}

QCoro::Task<> JournalUiService::LoadDemoCoreAsync() {
  Result<Unit> loaded = co_await WhileAlive(journals_->LoadDemoAsync());
  if (loaded.IsOk()) {
    ShowRecords();
  } else {
    SetErrorMessage(loaded.Error().Message);
  }
}

QCoro::Task<> JournalUiService::OpenStoredJournalAsync(StoredJournalInfo* entry) {
  if (!entry) co_return;
  co_await OpenJournalLocationAsync(entry->Location());
}

QCoro::Task<> JournalUiService::OpenJournalLocationAsync(JournalLocation location) {
  SetErrorMessage({});
  Result<Unit> opened =
      co_await WhileAlive(journals_->OpenJournalLocationAsync(std::move(location)));
  if (opened.IsOk()) {
    ShowRecords();
  } else {
    SetErrorMessage(opened.Error().Message);
  }
}

QCoro::Task<> JournalUiService::PickJournalFileAsync() {
  SetErrorMessage({});
  Result<bool> opened = co_await WhileAlive(journals_->PickAndOpenJournalAsync());
  if (!opened.IsOk()) {
    SetErrorMessage(opened.Error().Message);
  } else if (opened.Value()) {
    ShowRecords();
  }
}

QCoro::Task<> JournalUiService::RefreshStoredJournalsAsync() {
  std::vector<StoredJournal> stored = co_await WhileAlive(journals_->GetStoredJournalsAsync());
  std::vector<StoredJournalInfo*> entries;
  entries.reserve(stored.size());
  for (StoredJournal& journal : stored) {
    entries.push_back(new StoredJournalInfo(std::move(journal.DisplayName),
                                            std::move(journal.Location), journal.Exists));
  }
  stored_journals_->Reset(std::move(entries));
  OnPropertyChanged(QStringLiteral("StoredJournals"));
  OnPropertyChanged(QStringLiteral("HasStoredJournals"));
}

QCoro::Task<> JournalUiService::RemoveRecentJournalAsync(StoredJournalInfo* entry) {
  if (!entry) co_return;
  if (!entry->IsPendingDelete()) {
    entry->SetIsPendingDelete(true);
    co_return;
  }
  co_await WhileAlive(journals_->RemoveRecentJournalAsync(entry->Location()));
  co_await RefreshStoredJournalsAsync();
}

void JournalUiService::ResetPendingDeletes() {
  for (StoredJournalInfo* entry : stored_journals_->Typed()) entry->SetIsPendingDelete(false);
}

void JournalUiService::ShowRecords() {
  FireAndForget(PublishSection(bus_, ShowSectionRequested(Section{QStringLiteral("Records")})));
}

}  // namespace quintavel
