#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Application/Contracts/IFileSystem.h"
#include "Common/Option.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/Modals/FilesystemPick.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"

namespace quintavel {

// One entry of the picker's list.
struct FilesystemEntry {
  QString Name;
  QString FullPath;
  bool IsFolder = false;
  bool IsFile() const { return !IsFolder; }
  bool operator==(const FilesystemEntry&) const = default;
};

// One component of the current folder's path, with the path up to and including it.
struct BreadcrumbSegment {
  QString Name;
  QString FullPath;
  bool IsLast = false;
  bool operator==(const BreadcrumbSegment&) const = default;
};

// The file and folder picker the application draws itself. It lists one folder at a time:
// folders first, then (when a file is asked for) the files the extension filter admits, each
// group sorted ignoring letter case. A tap on a folder enters it, a tap on a file selects it.
// OK answers the selected file, or in folder mode the folder shown; Cancel and Escape answer
// nothing.
class FilesystemViewModel final : public ModalViewModelOf<Option<FilesystemPick>> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")
  Q_PROPERTY(QString title READ Title CONSTANT FINAL)
  Q_PROPERTY(QString currentPath READ CurrentPath NOTIFY currentPathChanged FINAL)
  Q_PROPERTY(
      quintavel::ListModelBase* breadcrumbSegments READ BreadcrumbSegmentsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ListModelBase* entries READ EntriesModel CONSTANT FINAL)
  Q_PROPERTY(
      int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY selectedIndexChanged FINAL)
  Q_PROPERTY(bool isCreatingFolder READ IsCreatingFolder NOTIFY isCreatingFolderChanged FINAL)
  Q_PROPERTY(QString newFolderName READ NewFolderName WRITE SetNewFolderName NOTIFY
                 newFolderNameChanged FINAL)
  Q_PROPERTY(bool isFolderMode READ IsFolderMode CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* confirmCommand READ ConfirmCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateUpCommand READ NavigateUpCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* createFolderCommand READ CreateFolderCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* beginCreateFolderCommand READ BeginCreateFolderCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* cancelCreateFolderCommand READ CancelCreateFolderCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)

 public:
  // Starts at `start_folder` without listing it; InitializeAsync does the first listing.
  FilesystemViewModel(std::shared_ptr<IFileSystem> files, FilesystemPickRequest request,
                      QString start_folder, QString title, QObject* parent = nullptr);

  const QString& Title() const { return title_; }
  const FilesystemPickRequest& Request() const { return request_; }
  const QString& CurrentPath() const { return current_path_; }
  const std::vector<BreadcrumbSegment>& BreadcrumbSegments() const { return breadcrumbs_->Rows(); }
  const std::vector<FilesystemEntry>& Entries() const { return entries_->Rows(); }
  ListModelBase* BreadcrumbSegmentsModel() const { return breadcrumbs_; }
  ListModelBase* EntriesModel() const { return entries_; }
  const std::optional<FilesystemEntry>& SelectedEntry() const { return selected_; }
  void SetSelectedEntry(std::optional<FilesystemEntry> entry);
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  bool IsCreatingFolder() const { return creating_folder_; }
  const QString& NewFolderName() const { return new_folder_name_; }
  void SetNewFolderName(QString name);
  bool IsFolderMode() const { return std::holds_alternative<FilesystemPickFolder>(request_); }
  // The last folder that could not be made; cleared by the next attempt or a move.
  const QString& ErrorMessage() const { return error_message_; }

  Command* ConfirmCommand();
  Command* NavigateUpCommand();
  Command* CreateFolderCommand();
  Command* BeginCreateFolderCommand();
  Command* CancelCreateFolderCommand();
  Command* CancelCommand();

  // Moves to the nearest existing folder of the start folder and lists it.
  QCoro::Task<> InitializeAsync();
  bool CanConfirm() const;
  void Confirm();
  // A tap on the entry: a folder is entered, a file selected.
  QCoro::Task<> EntryActivatedAsync(std::optional<FilesystemEntry> entry);
  Q_INVOKABLE void activateEntry(int index);
  QCoro::Task<> NavigateIntoAsync(QString name);
  // To the parent folder; nothing at the root.
  QCoro::Task<> NavigateUpAsync();
  void BeginCreateFolder();
  void CancelCreateFolder();
  // Makes the folder named in the new-folder row inside the current one. A blank name does
  // nothing; a folder that cannot be made keeps the row open and shows why.
  QCoro::Task<> CreateFolderAsync();
  QCoro::Task<> RefreshEntriesAsync();
  void RefreshBreadcrumbs();
  // `path`, or its nearest parent that exists; "/" for an empty path.
  QCoro::Task<QString> ResolveExistingAsync(QString path);

  static bool MatchesExtensions(const QString& path, const QStringList& extensions);
  // The path without its last component: "" for the root and for a bare name.
  static QString ParentOf(const QString& path);
  // `name` inside `folder`; an absolute `name` stands for itself.
  static QString Join(const QString& folder, const QString& name);

 signals:
  void currentPathChanged();
  void selectedIndexChanged();
  void isCreatingFolderChanged();
  void newFolderNameChanged();
  void errorMessageChanged();

 private:
  void SetCurrentPath(QString path);
  void SetCreatingFolder(bool creating);
  void SetErrorMessage(QString message);

  std::shared_ptr<IFileSystem> files_;
  FilesystemPickRequest request_;
  QString title_;
  QString current_path_;
  ValueListModel<BreadcrumbSegment>* breadcrumbs_;
  ValueListModel<FilesystemEntry>* entries_;
  std::optional<FilesystemEntry> selected_;
  bool creating_folder_ = false;
  QString new_folder_name_;
  QString error_message_;
  // Each listing has a number; only the latest one fills the list.
  quint64 listing_ = 0;
  Command* confirm_command_ = nullptr;
  AsyncCommand* navigate_up_command_ = nullptr;
  AsyncCommand* create_folder_command_ = nullptr;
  Command* begin_create_folder_command_ = nullptr;
  Command* cancel_create_folder_command_ = nullptr;
  Command* cancel_command_ = nullptr;
};

}  // namespace quintavel
