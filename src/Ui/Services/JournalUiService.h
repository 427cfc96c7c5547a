#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Application/ValueObjects/JournalStorageModel.h"
#include "Common/Bus/IBus.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/StoredJournalInfo.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The journal commands of the main window: new journal, demo, open a remembered or picked
// journal, and the remembered journals with their two-step removal. Failures become
// ErrorMessage (the main view model copies it into its error strip); every successful open or
// creation asks the shell for the Records section.
class JournalUiService : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString newJournalName READ NewJournalName WRITE SetNewJournalName NOTIFY
                 newJournalNameChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* storedJournals READ StoredJournalsModel CONSTANT FINAL)
  Q_PROPERTY(bool hasStoredJournals READ HasStoredJournals NOTIFY hasStoredJournalsChanged FINAL)
  Q_PROPERTY(bool promptsForJournalName READ PromptsForJournalName CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* newJournalCommand READ NewJournalCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* loadDemoCommand READ LoadDemoCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* openStoredJournalCommand READ OpenStoredJournalCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* removeRecentJournalCommand READ RemoveRecentJournalCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* pickJournalFileCommand READ PickJournalFileCommand CONSTANT FINAL)

 public:
  JournalUiService(std::shared_ptr<IJournalService> journals,
                   std::shared_ptr<IDialogService> dialogs,
                   std::shared_ptr<IPlatformService> platform, std::shared_ptr<IBus> bus,
                   JournalStorageModel storage_model = {}, QObject* parent = nullptr);

  QString ErrorMessage() const { return error_message_; }
  bool IsLoading() const { return is_loading_; }
  QString NewJournalName() const { return new_journal_name_; }
  void SetNewJournalName(QString name);
  ObjectList<StoredJournalInfo>* StoredJournalsModel() const { return stored_journals_; }
  std::vector<StoredJournalInfo*> StoredJournals() const { return stored_journals_->Typed(); }
  bool HasStoredJournals() const { return !stored_journals_->IsEmpty(); }
  bool PromptsForJournalName() const { return storage_model_.HasJournalsRoot; }

  AsyncCommand* NewJournalCommand();
  AsyncCommand* LoadDemoCommand();
  // Parameter: the StoredJournalInfo.
  AsyncCommand* OpenStoredJournalCommand();
  AsyncCommand* RemoveRecentJournalCommand();
  AsyncCommand* PickJournalFileCommand();

  QCoro::Task<> NewJournalAsync();
  QCoro::Task<> LoadDemoAsync();
  QCoro::Task<> OpenStoredJournalAsync(StoredJournalInfo* entry);
  QCoro::Task<> OpenJournalLocationAsync(JournalLocation location);
  // The journal service's early reading of the journal a start opens (IJournalService).
  void BeginEarlyOpen(IJournalService::EarlyLocation choose) {
    journals_->BeginEarlyOpen(std::move(choose));
  }
  void EndEarlyOpen() { journals_->EndEarlyOpen(); }
  QCoro::Task<> PickJournalFileAsync();
  QCoro::Task<> RefreshStoredJournalsAsync();
  QCoro::Task<> RemoveRecentJournalAsync(StoredJournalInfo* entry);
  Q_INVOKABLE void refreshStoredJournals() { StartAsync(RefreshStoredJournalsAsync()); }
  Q_INVOKABLE void resetPendingDeletes() { ResetPendingDeletes(); }
  void ResetPendingDeletes();
  // Asks the shell for the Records section without waiting for it.
  void ShowRecords();

 signals:
  void errorMessageChanged();
  void isLoadingChanged();
  void newJournalNameChanged();
  void hasStoredJournalsChanged();

 private:
  void SetErrorMessage(QString message);
  void SetIsLoading(bool loading);
  QCoro::Task<> RunBusyAsync(QString prefix, std::function<QCoro::Task<>()> action);
  QCoro::Task<> LoadDemoCoreAsync();
  static StoredJournalInfo* EntryOf(const QVariant& parameter);

  std::shared_ptr<IJournalService> journals_;
  std::shared_ptr<IDialogService> dialogs_;
  std::shared_ptr<IPlatformService> platform_;
  std::shared_ptr<IBus> bus_;
  JournalStorageModel storage_model_;
  QString error_message_;
  bool is_loading_ = false;
  QString new_journal_name_;
  ObjectList<StoredJournalInfo>* stored_journals_;
  AsyncCommand* new_journal_command_ = nullptr;
  AsyncCommand* load_demo_command_ = nullptr;
  AsyncCommand* open_stored_journal_command_ = nullptr;
  AsyncCommand* remove_recent_journal_command_ = nullptr;
  AsyncCommand* pick_journal_file_command_ = nullptr;
};

}  // namespace quintavel
