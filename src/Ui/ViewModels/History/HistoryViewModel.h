#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "Application/Contracts/IGitService.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/Result.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/DiffLine.h"
#include "Ui/ViewModels/History/CommitRowViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IJournalRepo;
struct JournalLoadedEvent;

// The History section: the commits of the journal folder's repository, newest first, a page of
// 100 at a time; the line diff of the chosen commit; undo and redo of whole commits (also the
// main window's Control+Z and Control+Y, from any section) and restoring the journal to an older
// commit. Every change the program makes is a commit, so this is the program's undo history.
//
// The list reloads after every successful journal load or reload, including those that undo,
// redo and restore cause here, and each time the section is shown.
class HistoryViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* commits READ CommitsModel CONSTANT FINAL)
  Q_PROPERTY(QObject* selectedCommit READ SelectedCommitObject WRITE SetSelectedCommitObject NOTIFY
                 selectedCommitChanged FINAL)
  // Rows with the roles "text", "lineType" (DiffLineType as a number) and "lineNo".
  Q_PROPERTY(QAbstractItemModel* diffLines READ DiffLinesModel CONSTANT FINAL)
  Q_PROPERTY(int diffLineCount READ DiffLineCount NOTIFY diffLineCountChanged FINAL)
  // The length in characters of the longest line shown (number included).
  Q_PROPERTY(int diffLongestLine READ DiffLongestLine NOTIFY diffLongestLineChanged FINAL)
  // The diff is longer than the first part shown; ShowAllDiffCommand shows the rest.
  Q_PROPERTY(bool isDiffCapped READ IsDiffCapped NOTIFY isDiffCappedChanged FINAL)
  Q_PROPERTY(QString diffCapText READ DiffCapText NOTIFY diffCapTextChanged FINAL)
  Q_PROPERTY(bool isDiffLoading READ IsDiffLoading NOTIFY isDiffLoadingChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isRepositoryInitialized READ IsRepositoryInitialized NOTIFY
                 isRepositoryInitializedChanged FINAL)
  Q_PROPERTY(bool canUndo READ CanUndo NOTIFY canUndoChanged FINAL)
  Q_PROPERTY(bool canRedo READ CanRedo NOTIFY canRedoChanged FINAL)
  Q_PROPERTY(bool canRestore READ CanRestore NOTIFY canRestoreChanged FINAL)
  Q_PROPERTY(QString restoreButtonText READ RestoreButtonText NOTIFY restoreButtonTextChanged FINAL)
  // The first press of restore arms it; the second restores.
  Q_PROPERTY(bool isRestoreArmed READ IsRestoreArmed NOTIFY isRestoreArmedChanged FINAL)
  Q_PROPERTY(bool canLoadMore READ CanLoadMore NOTIFY canLoadMoreChanged FINAL)
  // How far the list is scrolled, 0 to 100, written by the views; crossing 90 loads a page.
  Q_PROPERTY(double scrollPercent READ ScrollPercent WRITE SetScrollPercent FINAL)
  Q_PROPERTY(quintavel::Command* undoCommand READ UndoCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* redoCommand READ RedoCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* restoreCommand READ RestoreCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* showAllDiffCommand READ ShowAllDiffCommand CONSTANT FINAL)

 public:
  // Rows fetched per page, and the one more that tells whether further pages exist.
  static constexpr int kPageSize = 100;
  // Lines of a diff shown before "Show all".
  static constexpr int kDiffLineCap = 2000;

  HistoryViewModel(std::shared_ptr<IGitService> git, std::shared_ptr<IJournalRepo> journal,
                   std::shared_ptr<IBus> bus, QObject* parent = nullptr);
  ~HistoryViewModel() override;

  ObjectList<CommitRowViewModel>& Commits() { return *commits_; }
  ObjectListModel* CommitsModel() const { return commits_; }
  CommitRowViewModel* SelectedCommit() const { return selected_commit_; }
  void SetSelectedCommit(CommitRowViewModel* row);
  QObject* SelectedCommitObject() const { return selected_commit_; }
  void SetSelectedCommitObject(QObject* row) {
    SetSelectedCommit(qobject_cast<CommitRowViewModel*>(row));
  }
  // The lines shown: all of them, or the first kDiffLineCap until ShowAllDiffCommand.
  const std::vector<DiffLine>& DiffLines() const { return diff_lines_->Rows(); }
  QAbstractItemModel* DiffLinesModel() const { return diff_lines_; }
  int DiffLineCount() const { return static_cast<int>(diff_lines_->Rows().size()); }
  int DiffLongestLine() const { return diff_longest_line_; }
  bool IsDiffCapped() const;
  QString DiffCapText() const;
  bool IsDiffLoading() const { return is_diff_loading_; }
  bool IsLoading() const { return is_loading_; }
  const QString& ErrorMessage() const { return error_message_; }
  bool IsRepositoryInitialized() const { return is_repository_initialized_; }
  bool CanUndo() const { return can_undo_; }
  bool CanRedo() const { return can_redo_; }
  bool CanRestore() const { return selected_commit_ != nullptr && !selected_commit_->IsCurrent(); }
  QString RestoreButtonText() const;
  bool IsRestoreArmed() const { return is_restore_armed_; }
  bool CanLoadMore() const { return can_load_more_; }
  double ScrollPercent() const { return scroll_percent_; }
  // A value of 90 or more after one below 90 loads the next page (when there is one).
  void SetScrollPercent(double percent);

  // Reloads the first page; clears the selection and the diff.
  QCoro::Task<> LoadAsync();
  // Appends the next page; nothing while a load runs or when there is none.
  QCoro::Task<> LoadMoreAsync();
  // Fills the diff for `row` (empties it for none), built off the UI thread.
  QCoro::Task<> LoadDiffAsync(CommitRowViewModel* row);
  // Count one undo or redo and apply what is pending. Presses made while an undo or redo runs
  // join it: pending undos go to the git service as one call, before pending redos.
  QCoro::Task<> UndoAsync();
  QCoro::Task<> RedoAsync();
  // The keyboard's undo and redo: false, counting nothing, when there is nothing to undo (redo).
  QCoro::Task<bool> TryUndoAsync();
  QCoro::Task<bool> TryRedoAsync();
  // Moves the journal to `row`'s commit; none does nothing.
  QCoro::Task<> RestoreToCommitAsync(CommitRowViewModel* row);
  // The restore button: the first press arms it, the second (on the same commit) restores.
  QCoro::Task<> RestoreSelectedAsync();
  void UpdateUndoRedoState();
  // Puts the texts of the shown diff lines `first` to `last` on the clipboard, one per line.
  Q_INVOKABLE void copyDiffLines(int first, int last) const;
  QString DiffText(int first, int last) const;

  Command* UndoCommand();
  Command* RedoCommand();
  Command* RestoreCommand();
  Command* ShowAllDiffCommand();

 signals:
  void selectedCommitChanged();
  void diffLineCountChanged();
  void diffLongestLineChanged();
  void isDiffCappedChanged();
  void diffCapTextChanged();
  void isDiffLoadingChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void isRepositoryInitializedChanged();
  void canUndoChanged();
  void canRedoChanged();
  void canRestoreChanged();
  void restoreButtonTextChanged();
  void isRestoreArmedChanged();
  void canLoadMoreChanged();

 private:
  enum class Move { Undo, Redo, Restore };

  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);
  QCoro::Task<> DrainUndoRedoAsync();
  // One move of the branch (`steps` for undo and redo, `sha` for restore), made inside the
  // journal's write turn: a save still writing finishes first (the move then commits its files)
  // and none starts while the move changes the files.
  QCoro::Task<Result<QStringList>> MoveAsync(Move move, int steps, QString sha);
  // Finishes one git undo or redo: shows its error, or re-reads the files it changed.
  QCoro::Task<> ApplyAsync(Result<QStringList> moved);
  QCoro::Task<> ReloadChangedAsync(QStringList paths);
  void ShowDiff(std::shared_ptr<const std::vector<DiffLine>> lines, int longest, bool all);
  void SetIsDiffLoading(bool loading);
  void SetIsLoading(bool loading);
  void SetErrorMessage(QString message);
  void SetIsRepositoryInitialized(bool initialized);
  void SetIsRestoreArmed(bool armed);
  void SetCanUndo(bool can_undo);
  void SetCanRedo(bool can_redo);
  void AnnounceCanLoadMore();
  // Rows for the first `count` commits, children of `owner`.
  static std::vector<CommitRowViewModel*> MakeRows(const std::vector<GitCommitInfo>& commits,
                                                   std::size_t count, QObject* owner);

  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IJournalRepo> journal_;
  std::shared_ptr<IBus> bus_;
  Subscriber journal_loaded_;
  // Held by each undo/redo drain and each restore: one at a time. Shared with the coroutines
  // that hold it, so that a permit given back after the screen is gone finds its lock.
  std::shared_ptr<AsyncLock> screen_lock_ = std::make_shared<AsyncLock>();

  ObjectList<CommitRowViewModel>* commits_;
  // The parent of the listed rows. A full load gives its rows a new one and deletes the old one
  // with its rows a part at a time (rows deleted one by one from the list would each search the
  // list's children, which grows with every page).
  QObject* rows_owner_ = nullptr;
  QPointer<CommitRowViewModel> selected_commit_;
  ValueListModel<DiffLine>* diff_lines_;
  // The whole diff of the selection, of which diff_lines_ may show the first part.
  std::shared_ptr<const std::vector<DiffLine>> full_diff_;
  int diff_longest_line_ = 0;
  // Counts diff loads: only the newest one shows its result.
  int diff_generation_ = 0;
  // Set to abandon the diff being built for an older selection.
  std::shared_ptr<std::atomic<bool>> diff_stop_;
  bool is_diff_loading_ = false;
  bool is_loading_ = false;
  QString error_message_;
  bool is_repository_initialized_ = false;
  bool can_undo_ = false;
  bool can_redo_ = false;
  bool is_restore_armed_ = false;
  bool can_load_more_ = true;
  double scroll_percent_ = 0;
  // Rows listed after the last list or page load: what the next page skips.
  int loaded_count_ = 0;
  // Counts full loads: a page asked for before one of them is not appended after it.
  int list_generation_ = 0;
  int pending_undo_count_ = 0;
  int pending_redo_count_ = 0;
  // A drain is waiting for or holding the screen lock.
  bool is_draining_ = false;

  AsyncCommand* undo_command_ = nullptr;
  AsyncCommand* redo_command_ = nullptr;
  Command* restore_command_ = nullptr;
  Command* show_all_diff_command_ = nullptr;
};

}  // namespace quintavel
