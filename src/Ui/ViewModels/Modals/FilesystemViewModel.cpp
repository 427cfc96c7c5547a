#include "Ui/ViewModels/Modals/FilesystemViewModel.h"

#include <algorithm>

namespace quintavel {

namespace {

const QChar kSlash = QLatin1Char('/');

bool NameLess(const FilesystemEntry& left, const FilesystemEntry& right) {
  return QString::compare(left.Name, right.Name, Qt::CaseInsensitive) < 0;
}

}  // namespace

FilesystemViewModel::FilesystemViewModel(std::shared_ptr<IFileSystem> files,
                                         FilesystemPickRequest request, QString start_folder,
                                         QString title, QObject* parent)
    : ModalViewModelOf<Option<FilesystemPick>>(parent),
      files_(std::move(files)),
      request_(std::move(request)),
      title_(std::move(title)),
      current_path_(std::move(start_folder)),
      breadcrumbs_(new ValueListModel<BreadcrumbSegment>(
          {{"name", [](const BreadcrumbSegment& s) { return QVariant(s.Name); }},
           {"fullPath", [](const BreadcrumbSegment& s) { return QVariant(s.FullPath); }},
           {"isLast", [](const BreadcrumbSegment& s) { return QVariant(s.IsLast); }}},
          this)),
      entries_(new ValueListModel<FilesystemEntry>(
          {{"name", [](const FilesystemEntry& e) { return QVariant(e.Name); }},
           {"fullPath", [](const FilesystemEntry& e) { return QVariant(e.FullPath); }},
           {"isFolder", [](const FilesystemEntry& e) { return QVariant(e.IsFolder); }},
           {"isFile", [](const FilesystemEntry& e) { return QVariant(e.IsFile()); }}},
          this)) {
  RefreshBreadcrumbs();
}

void FilesystemViewModel::SetCurrentPath(QString path) {
  if (SetProperty(current_path_, std::move(path), QStringLiteral("CurrentPath"))) {
    RefreshBreadcrumbs();
  }
}

void FilesystemViewModel::SetSelectedEntry(std::optional<FilesystemEntry> entry) {
  if (!SetProperty(selected_, std::move(entry), QStringLiteral("SelectedIndex"))) return;
  if (confirm_command_) confirm_command_->NotifyCanExecuteChanged();
}

int FilesystemViewModel::SelectedIndex() const {
  if (!selected_) return -1;
  const std::vector<FilesystemEntry>& rows = entries_->Rows();
  const auto found = std::find(rows.begin(), rows.end(), *selected_);
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

void FilesystemViewModel::SetSelectedIndex(int index) {
  if (index < 0 || index >= entries_->Count()) {
    SetSelectedEntry(std::nullopt);
  } else {
    SetSelectedEntry(entries_->At(index));
  }
}

void FilesystemViewModel::SetNewFolderName(QString name) {
  SetProperty(new_folder_name_, std::move(name), QStringLiteral("NewFolderName"));
}

void FilesystemViewModel::SetCreatingFolder(bool creating) {
  SetProperty(creating_folder_, creating, QStringLiteral("IsCreatingFolder"));
}

void FilesystemViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

Command* FilesystemViewModel::ConfirmCommand() {
  return EnsureCommand(
      confirm_command_, [this] { Confirm(); }, [this] { return CanConfirm(); });
}

Command* FilesystemViewModel::NavigateUpCommand() {
  return EnsureAsyncCommand(navigate_up_command_, [this] { return NavigateUpAsync(); });
}

Command* FilesystemViewModel::CreateFolderCommand() {
  return EnsureAsyncCommand(create_folder_command_, [this] { return CreateFolderAsync(); });
}

Command* FilesystemViewModel::BeginCreateFolderCommand() {
  return EnsureCommand(begin_create_folder_command_, [this] { BeginCreateFolder(); });
}

Command* FilesystemViewModel::CancelCreateFolderCommand() {
  return EnsureCommand(cancel_create_folder_command_, [this] { CancelCreateFolder(); });
}

Command* FilesystemViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

QCoro::Task<> FilesystemViewModel::InitializeAsync() {
  QString start = current_path_;
  QString resolved = co_await WhileAlive(ResolveExistingAsync(std::move(start)));
  SetCurrentPath(std::move(resolved));
  co_await WhileAlive(RefreshEntriesAsync());
}

QCoro::Task<QString> FilesystemViewModel::ResolveExistingAsync(QString path) {
  QString candidate = std::move(path);
  while (!candidate.isEmpty()) {
    const Result<bool> exists =
        co_await WhileAlive(files_->FolderExistsAsync(candidate, LifetimeToken()));
    if (exists.IsOk() && exists.Value()) break;
    const QString parent = ParentOf(candidate);
    if (parent.isEmpty() || parent == candidate) break;
    candidate = parent;
  }
  if (candidate.isEmpty()) candidate = QString(kSlash);
  co_return candidate;
}

void FilesystemViewModel::RefreshBreadcrumbs() {
  std::vector<BreadcrumbSegment> segments;
  const QStringList parts = current_path_.split(kSlash, Qt::SkipEmptyParts);
  QString running;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    running += kSlash + parts[i];
    segments.push_back(BreadcrumbSegment{parts[i], running, i == parts.size() - 1});
  }
  breadcrumbs_->Reset(std::move(segments));
}

QCoro::Task<> FilesystemViewModel::RefreshEntriesAsync() {
  const quint64 listing = ++listing_;
  entries_->Clear();
  SetSelectedEntry(std::nullopt);
  const Result<std::vector<DirectoryEntry>> listed =
      co_await WhileAlive(files_->ListDirectoryAsync(current_path_, LifetimeToken()));
  // A later move started its own listing: this one's entries belong to another folder.
  if (listing != listing_) co_return;
  std::vector<FilesystemEntry> folders;
  std::vector<FilesystemEntry> files;
  if (listed.IsOk()) {
    const QStringList* extensions = nullptr;
    if (const auto* file_request = std::get_if<FilesystemPickFile>(&request_)) {
      extensions = &file_request->Extensions;
    }
    for (const DirectoryEntry& entry : listed.Value()) {
      if (entry.IsFolder) {
        folders.push_back(FilesystemEntry{entry.Name, entry.FullPath, true});
      } else if (extensions && MatchesExtensions(entry.FullPath, *extensions)) {
        files.push_back(FilesystemEntry{entry.Name, entry.FullPath, false});
      }
    }
  }
  std::stable_sort(folders.begin(), folders.end(), NameLess);
  std::stable_sort(files.begin(), files.end(), NameLess);
  folders.insert(folders.end(), files.begin(), files.end());
  entries_->Reset(std::move(folders));
  if (confirm_command_) confirm_command_->NotifyCanExecuteChanged();
}

bool FilesystemViewModel::MatchesExtensions(const QString& path, const QStringList& extensions) {
  if (extensions.isEmpty()) return true;
  const QString name = path.mid(path.lastIndexOf(kSlash) + 1);
  const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
  QString extension = point < 0 ? QString() : name.mid(point);
  while (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
  return std::any_of(extensions.begin(), extensions.end(), [&](const QString& each) {
    return QString::compare(each, extension, Qt::CaseInsensitive) == 0;
  });
}

QString FilesystemViewModel::ParentOf(const QString& path) {
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(kSlash)) trimmed.chop(1);
  if (trimmed == QString(kSlash)) return {};
  const qsizetype slash = trimmed.lastIndexOf(kSlash);
  if (slash < 0) return {};
  if (slash == 0) return QString(kSlash);
  return trimmed.left(slash);
}

QString FilesystemViewModel::Join(const QString& folder, const QString& name) {
  if (name.startsWith(kSlash) || folder.isEmpty()) return name;
  if (folder.endsWith(kSlash)) return folder + name;
  return folder + kSlash + name;
}

QCoro::Task<> FilesystemViewModel::EntryActivatedAsync(std::optional<FilesystemEntry> entry) {
  if (!entry) co_return;
  if (entry->IsFolder) {
    co_await NavigateIntoAsync(entry->Name);
  } else {
    SetSelectedEntry(std::move(entry));
  }
}

void FilesystemViewModel::activateEntry(int index) {
  if (index < 0 || index >= entries_->Count()) return;
  StartAsync(EntryActivatedAsync(entries_->At(index)));
}

QCoro::Task<> FilesystemViewModel::NavigateIntoAsync(QString name) {
  SetErrorMessage({});
  SetCurrentPath(Join(current_path_, name));
  co_await WhileAlive(RefreshEntriesAsync());
}

QCoro::Task<> FilesystemViewModel::NavigateUpAsync() {
  const QString parent = ParentOf(current_path_);
  if (parent.isEmpty()) co_return;
  SetErrorMessage({});
  SetCurrentPath(parent);
  co_await WhileAlive(RefreshEntriesAsync());
}

bool FilesystemViewModel::CanConfirm() const {
  if (IsFolderMode()) return true;
  return selected_ && selected_->IsFile();
}

void FilesystemViewModel::Confirm() {
  if (IsFolderMode()) {
    Complete(Option<FilesystemPick>::Some(SelectedFolder{current_path_}));
  } else if (selected_ && selected_->IsFile()) {
    Complete(Option<FilesystemPick>::Some(SelectedFile{selected_->FullPath}));
  }
}

void FilesystemViewModel::BeginCreateFolder() {
  SetNewFolderName({});
  SetErrorMessage({});
  SetCreatingFolder(true);
}

void FilesystemViewModel::CancelCreateFolder() { SetCreatingFolder(false); }

QCoro::Task<> FilesystemViewModel::CreateFolderAsync() {
  const QString name = new_folder_name_.trimmed();
  if (name.isEmpty()) co_return;
  SetErrorMessage({});
  const Result<Unit> created =
      co_await WhileAlive(files_->CreateFolderAsync(Join(current_path_, name), LifetimeToken()));
  if (!created.IsOk()) {
    // The row stays open with the name, so it can be corrected.
    SetErrorMessage(QStringLiteral("Could not create the folder \"%1\": %2")
                        .arg(name, created.Error().Message));
    co_return;
  }
  SetCreatingFolder(false);
  SetNewFolderName({});
  co_await WhileAlive(RefreshEntriesAsync());
}

}  // namespace quintavel
