/*
 * Drives the history screen: a paged commit list, the diff of the selected commit, and undo, redo
 * and restore. A loaded journal sets off a full load of the list; scrolling near the end appends
 * pages; selecting a row fetches its changes and builds the diff on a worker thread. Undo, redo
 * and restore take turns on one lock, move the repository inside the journal's write turn and then
 * have the journal reload the changed paths. Because the coroutines can overlap at every wait,
 * generation counters tell a resumed one whether its result still belongs to what is on screen.
 */
#include "Ui/ViewModels/History/HistoryViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

#include "Application/Contracts/IJournalRepo.h"
#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Ui/ViewModels/History/CommitDiff.h"

namespace quintavel {

namespace {

// A scroll position at or beyond this asks for the next page.
constexpr double kPagingTrigger = 90;

// Runs `step` when it goes out of scope, unless the view model is gone by then (a cancellation
// that follows its destruction must not touch it).
class AtEnd {
 public:
  AtEnd(QObject* owner, std::function<void()> step) : owner_(owner), step_(std::move(step)) {}
  // A copy would run the step a second time.
  AtEnd(const AtEnd&) = delete;
  AtEnd& operator=(const AtEnd&) = delete;
  ~AtEnd() {
    if (owner_) step_();
  }

 private:
  // The pointer turns null when the owner is destroyed, which is how the destructor knows to skip
  // the step.
  QPointer<QObject> owner_;
  std::function<void()> step_;
};

// Builds the diff on a worker thread.
QCoro::Task<CommitDiff> BuildDiffAsync(std::vector<CommitFileChange> changes,
                                       std::shared_ptr<std::atomic<bool>> stop) {
  // The closure owns both the changes and a share of the stop flag, so the worker can go on
  // reading them after the view model is gone.
  auto work = [changes = std::move(changes), stop = std::move(stop)] {
    return CommitDiff::Build(changes, stop.get());
  };
  return RunOnPoolAsync(std::move(work));
}

// Rows deleted per turn of the event loop when a load drops the rows before it.
constexpr int kRowsDeletedPerTurn = 250;

// Deletes `owner`'s rows a few hundred per turn of the event loop, oldest child first (each then
// leaves its parent's list at the front, at no cost), and `owner` with the last of them: a reload
// after thousands of rows were paged in never holds the UI thread for long. Starting at the next
// turn also lets the views let go of the rows first.
void DeleteRowsInTurns(QObject* owner) {
  // With `owner` as the timer's context, a pending turn is dropped if `owner` is destroyed first,
  // for instance together with the view model that is its parent.
  QTimer::singleShot(0, owner, [owner] {
    // This must be a copy of the list, since each deleted row removes itself from its parent's
    // children. With 600 rows the turns delete 250, 250 and 100, and `owner` goes in the third.
    const QObjectList rows = owner->children();
    const int count = std::min(static_cast<int>(rows.size()), kRowsDeletedPerTurn);
    for (int i = 0; i < count; ++i) delete rows[i];
    if (owner->children().isEmpty()) {
      delete owner;
    } else {
      DeleteRowsInTurns(owner);
    }
  });
}

}  // namespace

// The list model only borrows its rows; they are children of `rows_owner_`, so a reload can swap
// the whole set in the model at once and delete the old one later. The diff model takes plain
// values and names the three roles its delegates read.
HistoryViewModel::HistoryViewModel(std::shared_ptr<IGitService> git,
                                   std::shared_ptr<IJournalRepo> journal, std::shared_ptr<IBus> bus,
                                   QObject* parent)
    : ViewModelBase(parent),
      git_(std::move(git)),
      journal_(std::move(journal)),
      bus_(std::move(bus)),
      commits_(new ObjectList<CommitRowViewModel>(ObjectListModel::Ownership::Borrowing, this)),
      rows_owner_(new QObject(this)),
      diff_lines_(new ValueListModel<DiffLine>(
          {{"text", [](const DiffLine& line) { return QVariant(line.Text); }},
           {"lineType", [](const DiffLine& line) { return QVariant(line.LineTypeNumber()); }},
           {"lineNo", [](const DiffLine& line) { return QVariant(line.LineNo); }}},
          this)) {
  journal_loaded_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
}

// Tells a diff still being built to give up early. The flag is shared with the worker, so setting
// it here stays valid however long the worker takes to look at it.
HistoryViewModel::~HistoryViewModel() {
  if (diff_stop_) diff_stop_->store(true);
}

// ---- properties ----

void HistoryViewModel::SetSelectedCommit(CommitRowViewModel* row) {
  // Selecting the same row again neither reloads the diff nor disarms a restore.
  if (selected_commit_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedCommit"));
  OnPropertyChanging(QStringLiteral("CanRestore"));
  OnPropertyChanging(QStringLiteral("RestoreButtonText"));
  selected_commit_ = row;
  // An armed restore was meant for the commit that was selected.
  SetIsRestoreArmed(false);
  // Deselecting starts no load; LoadAsync, which deselects before it drops the rows, clears the
  // diff itself.
  if (row != nullptr) StartAsync(LoadDiffAsync(row));
  OnPropertyChanged(QStringLiteral("SelectedCommit"));
  OnPropertyChanged(QStringLiteral("CanRestore"));
  OnPropertyChanged(QStringLiteral("RestoreButtonText"));
}

QString HistoryViewModel::RestoreButtonText() const {
  if (selected_commit_ == nullptr) return QStringLiteral("Restore");
  if (is_restore_armed_)
    return QStringLiteral("Confirm restore to ") + selected_commit_->ShortSha();
  return QStringLiteral("Restore to ") + selected_commit_->ShortSha();
}

// Compares the whole diff with the rows in the model, so it turns false as soon as everything is
// shown, and it is false without a diff.
bool HistoryViewModel::IsDiffCapped() const {
  return full_diff_ && full_diff_->size() > diff_lines_->Rows().size();
}

QString HistoryViewModel::DiffCapText() const {
  if (!IsDiffCapped()) return {};
  return QStringLiteral("Showing the first %1 of %2 lines.")
      .arg(diff_lines_->Rows().size())
      .arg(full_diff_->size());
}

void HistoryViewModel::SetScrollPercent(double percent) {
  // Asks once per crossing of the trigger, not for each report beyond it: of 85, 92 and 95 only 92
  // starts a load. LoadMoreAsync sets the stored position back to 0 after a page, so that a later
  // 93 asks again; when no page was added, the position has to drop below the trigger first.
  if (scroll_percent_ >= kPagingTrigger && percent >= kPagingTrigger) return;
  scroll_percent_ = percent;
  if (percent >= kPagingTrigger && can_load_more_) StartAsync(LoadMoreAsync());
}

void HistoryViewModel::SetIsDiffLoading(bool loading) {
  SetProperty(is_diff_loading_, loading, QStringLiteral("IsDiffLoading"));
}

void HistoryViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void HistoryViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void HistoryViewModel::SetIsRepositoryInitialized(bool initialized) {
  SetProperty(is_repository_initialized_, initialized, QStringLiteral("IsRepositoryInitialized"));
}

void HistoryViewModel::SetIsRestoreArmed(bool armed) {
  // The button text depends on the armed state, so it is announced along with it.
  SetProperty(is_restore_armed_, armed, QStringLiteral("IsRestoreArmed"),
              {QStringLiteral("RestoreButtonText")});
}

void HistoryViewModel::SetCanUndo(bool can_undo) {
  SetProperty(can_undo_, can_undo, QStringLiteral("CanUndo"));
}

void HistoryViewModel::SetCanRedo(bool can_redo) {
  SetProperty(can_redo_, can_redo, QStringLiteral("CanRedo"));
}

void HistoryViewModel::AnnounceCanLoadMore() { OnPropertyChanged(QStringLiteral("CanLoadMore")); }

void HistoryViewModel::UpdateUndoRedoState() {
  SetCanUndo(git_->CanUndo());
  SetCanRedo(git_->CanRedo());
}

// ---- the list ----

QCoro::Task<> HistoryViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  // A journal that failed to load leaves the list as it is.
  if (!event.Result.IsOk()) co_return;
  co_await LoadAsync();
}

// Makes at most `count` rows, which leaves out the extra commit that the loads request beyond a
// page. Each row becomes a child of `owner`, which decides how long it lives.
std::vector<CommitRowViewModel*> HistoryViewModel::MakeRows(
    const std::vector<GitCommitInfo>& commits, std::size_t count, QObject* owner) {
  std::vector<CommitRowViewModel*> rows;
  const std::size_t shown = std::min(count, commits.size());
  rows.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    rows.push_back(new CommitRowViewModel(commits[i], owner));
  }
  return rows;
}

// Replaces the list with the first page. The old rows stay until the new page has arrived, so a
// failed request changes the error message but not the rows shown.
QCoro::Task<> HistoryViewModel::LoadAsync() {
  SetIsLoading(true);
  AtEnd done(this, [this] { SetIsLoading(false); });
  SetErrorMessage({});
  SetIsRepositoryInitialized(git_->IsRepositoryOpen());
  if (!is_repository_initialized_) co_return;
  loaded_count_ = 0;
  can_load_more_ = true;
  // One commit more than a page is requested: if it comes back there is a further page, while
  // kPageSize commits or fewer mean the history ends here.
  Result<std::vector<GitCommitInfo>> page =
      co_await WhileAlive(git_->GetHistoryAsync(0, kPageSize + 1));
  if (!page.IsOk()) {
    SetErrorMessage(page.Error().Message);
    co_return;
  }
  const std::vector<GitCommitInfo>& commits = page.Value();
  can_load_more_ = static_cast<int>(commits.size()) > kPageSize;
  // The selection is a plain pointer to a row, so it has to be cleared before the rows are
  // dropped.
  SetSelectedCommit(nullptr);
  // A diff still being built belongs to a row that is going.
  ++diff_generation_;
  if (diff_stop_) diff_stop_->store(true);
  diff_stop_.reset();
  // The outdated LoadDiffAsync no longer matches the generation and will not end the loading state
  // itself, so it is ended here.
  SetIsDiffLoading(false);
  ShowDiff(nullptr, 0, true);
  // Makes a LoadMoreAsync that is still waiting throw its page away.
  ++list_generation_;
  // The old rows must outlive the model's reset, because the model points at them until then; only
  // after it are they handed over for deletion.
  QObject* old_owner = std::exchange(rows_owner_, new QObject(this));
  commits_->Reset(MakeRows(commits, kPageSize, rows_owner_));
  DeleteRowsInTurns(old_owner);
  loaded_count_ = static_cast<int>(commits_->Items().size());
  AnnounceCanLoadMore();
  UpdateUndoRedoState();
}

QCoro::Task<> HistoryViewModel::LoadMoreAsync() {
  // Refusing while a load runs keeps two calls from requesting the same offset and appending the
  // same commits twice.
  if (!can_load_more_ || is_loading_) co_return;
  SetIsLoading(true);
  AtEnd done(this, [this] { SetIsLoading(false); });
  // Taken before the wait, to be compared after it.
  const int list = list_generation_;
  Result<std::vector<GitCommitInfo>> page =
      co_await WhileAlive(git_->GetHistoryAsync(loaded_count_, kPageSize + 1));
  // A full load that finished meanwhile listed another history: this page does not follow it.
  if (!page.IsOk() || list != list_generation_) co_return;
  const std::vector<GitCommitInfo>& commits = page.Value();
  can_load_more_ = static_cast<int>(commits.size()) > kPageSize;
  for (CommitRowViewModel* row : MakeRows(commits, kPageSize, rows_owner_)) commits_->Append(row);
  loaded_count_ = static_cast<int>(commits_->Items().size());
  scroll_percent_ = 0;
  AnnounceCanLoadMore();
}

// ---- the diff ----

void HistoryViewModel::ShowDiff(std::shared_ptr<const std::vector<DiffLine>> lines, int longest,
                                bool all) {
  // These three are computed from the full diff and the shown rows, so the old values have to be
  // read before either is replaced; below, only those that really changed are announced.
  const bool was_capped = IsDiffCapped();
  const QString old_cap_text = DiffCapText();
  const int old_count = DiffLineCount();
  full_diff_ = std::move(lines);
  std::vector<DiffLine> shown;
  if (full_diff_) {
    // Cuts the shown part at kDiffLineCap unless `all` is set. The full diff is kept either way,
    // so the rest can be shown later without building it again.
    const std::size_t count =
        all ? full_diff_->size()
            : std::min(full_diff_->size(), static_cast<std::size_t>(kDiffLineCap));
    shown.assign(full_diff_->begin(), full_diff_->begin() + static_cast<std::ptrdiff_t>(count));
  }
  // One reset: the panel redraws once per diff.
  diff_lines_->Reset(std::move(shown));
  SetProperty(diff_longest_line_, longest, QStringLiteral("DiffLongestLine"));
  if (old_count != DiffLineCount()) OnPropertyChanged(QStringLiteral("DiffLineCount"));
  if (was_capped != IsDiffCapped()) OnPropertyChanged(QStringLiteral("IsDiffCapped"));
  if (old_cap_text != DiffCapText()) OnPropertyChanged(QStringLiteral("DiffCapText"));
}

// Each call outdates the one before it by raising the generation and setting its stop flag. The
// two go together wherever a newer load or list takes over: a stopped build returns an incomplete
// diff, and the generation check after the wait is what keeps that from being shown.
QCoro::Task<> HistoryViewModel::LoadDiffAsync(CommitRowViewModel* row) {
  const int generation = ++diff_generation_;
  if (diff_stop_) diff_stop_->store(true);
  diff_stop_.reset();
  if (row == nullptr) {
    ShowDiff(nullptr, 0, true);
    SetIsDiffLoading(false);
    co_return;
  }
  auto stop = std::make_shared<std::atomic<bool>>(false);
  diff_stop_ = stop;
  SetIsDiffLoading(true);
  // Only the newest load shows its result and ends the loading state: a slow diff of a commit
  // selected before must not replace the diff of the one selected now.
  AtEnd done(this, [this, generation] {
    if (generation == diff_generation_) SetIsDiffLoading(false);
  });
  // Copied before the first wait, since a reload may delete the row meanwhile.
  const QString sha = row->Sha();
  Result<std::vector<CommitFileChange>> changes =
      co_await WhileAlive(git_->GetCommitChangesAsync(sha));
  if (generation != diff_generation_) co_return;
  if (!changes.IsOk()) {
    // The diff shown so far belongs to another commit, so a failure clears it.
    ShowDiff(nullptr, 0, true);
    co_return;
  }
  CommitDiff diff = co_await WhileAlive(BuildDiffAsync(std::move(changes).Value(), stop));
  if (generation != diff_generation_) co_return;
  ShowDiff(std::make_shared<const std::vector<DiffLine>>(std::move(diff.Lines)), diff.LongestLine,
           false);
}

// Joins the shown lines from `first` to `last`, both included, after clamping them to the rows in
// the model: with 10 rows, -2 to 99 gives rows 0 to 9. An empty range gives an empty text, and
// lines held back by the cap are not included.
QString HistoryViewModel::DiffText(int first, int last) const {
  const std::vector<DiffLine>& shown = diff_lines_->Rows();
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(shown.size()) - 1);
  QStringList texts;
  for (int i = first; i <= last; ++i) texts.append(shown[static_cast<std::size_t>(i)].Text);
  return texts.join(u'\n');
}

void HistoryViewModel::copyDiffLines(int first, int last) const {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(DiffText(first, last));
  }
}

Command* HistoryViewModel::ShowAllDiffCommand() {
  return EnsureCommand(show_all_diff_command_, [this] {
    // Passes the same shared diff back in, so nothing is fetched or computed again.
    if (IsDiffCapped()) ShowDiff(full_diff_, diff_longest_line_, true);
  });
}

// ---- undo, redo, restore ----

QCoro::Task<> HistoryViewModel::UndoAsync() {
  // The request is counted before draining. If a drain is already running, the call below returns
  // at once and the running one picks up the count.
  ++pending_undo_count_;
  co_await DrainUndoRedoAsync();
}

QCoro::Task<> HistoryViewModel::RedoAsync() {
  ++pending_redo_count_;
  co_await DrainUndoRedoAsync();
}

// The result says whether an undo was requested, not whether it succeeded; a failed move shows in
// the error message.
QCoro::Task<bool> HistoryViewModel::TryUndoAsync() {
  if (!git_->CanUndo()) co_return false;
  co_await UndoAsync();
  co_return true;
}

QCoro::Task<bool> HistoryViewModel::TryRedoAsync() {
  if (!git_->CanRedo()) co_return false;
  co_await RedoAsync();
  co_return true;
}

// Carries out the counted undo and redo requests, one drain at a time. Requests that arrive during
// a move are taken together: three more undos become a single move of three steps. Undos go first
// and do not cancel against redos, so two undos and one redo waiting together go back two steps
// and then forward one.
QCoro::Task<> HistoryViewModel::DrainUndoRedoAsync() {
  if (is_draining_) co_return;
  is_draining_ = true;
  AtEnd drained(this, [this] { is_draining_ = false; });
  // An own share of the lock, declared before the releaser and so destroyed after it, keeps the
  // lock alive until it is released even if the view model goes first.
  const std::shared_ptr<AsyncLock> lock = screen_lock_;
  AsyncLock::Releaser held = co_await WhileAlive(lock->LockAsync(LifetimeToken()));
  SetIsLoading(true);
  AtEnd done(this, [this] { SetIsLoading(false); });
  while (true) {
    if (pending_undo_count_ > 0) {
      // Taking the count and zeroing it happen before the wait, so requests made during the move
      // are counted afresh for the next round.
      const int steps = std::exchange(pending_undo_count_, 0);
      Result<QStringList> moved = co_await MoveAsync(Move::Undo, steps, QString());
      co_await ApplyAsync(std::move(moved));
    } else if (pending_redo_count_ > 0) {
      const int steps = std::exchange(pending_redo_count_, 0);
      Result<QStringList> moved = co_await MoveAsync(Move::Redo, steps, QString());
      co_await ApplyAsync(std::move(moved));
    } else {
      break;
    }
  }
  // The reload normally refreshes these; without a loaded journal nothing reloads.
  UpdateUndoRedoState();
}

// `steps` matters only for undo and redo, `sha` only for restore. The work captures the service
// and its arguments but not `this`, so it does not depend on the view model still existing when
// its turn comes.
QCoro::Task<Result<QStringList>> HistoryViewModel::MoveAsync(Move move, int steps, QString sha) {
  // The move holds the journal's write turn, given back before the journal is read again: what
  // the reload sets off may write.
  IJournalRepo::TurnWork work = [git = git_, move, steps, sha]() {
    switch (move) {
      case Move::Undo:
        return git->UndoAsync(steps);
      case Move::Redo:
        return git->RedoAsync(steps);
      case Move::Restore:
        break;
    }
    return git->RestoreToCommitAsync(sha);
  };
  QCoro::Task<Result<QStringList>> moving =
      journal_->RunInWriteTurnAsync(std::move(work), LifetimeToken());
  Result<QStringList> moved = co_await WhileAlive(std::move(moving));
  co_return moved;
}

QCoro::Task<> HistoryViewModel::ApplyAsync(Result<QStringList> moved) {
  // Clears the message of the previous move, so after several moves in one drain the outcome of
  // the last one stands.
  SetErrorMessage({});
  if (!moved.IsOk()) {
    SetErrorMessage(moved.Error().Message);
    co_return;
  }
  co_await ReloadChangedAsync(std::move(moved).Value());
}

QCoro::Task<> HistoryViewModel::ReloadChangedAsync(QStringList paths) {
  // Without a main journal there is nothing to read again.
  if (!journal_->MainJournalPath()) co_return;
  // Its outcome reaches the journal's own error reporting; its success reloads this list.
  co_await WhileAlive(journal_->ReloadChangedAsync(std::move(paths), LifetimeToken()));
}

QCoro::Task<> HistoryViewModel::RestoreToCommitAsync(CommitRowViewModel* row) {
  if (row == nullptr) co_return;
  // Copied before waiting for the lock, because a reload set off by the current holder may delete
  // the row.
  const QString sha = row->Sha();
  const std::shared_ptr<AsyncLock> lock = screen_lock_;
  // The same lock as for undo and redo, so a restore never runs in the middle of a drain.
  AsyncLock::Releaser held = co_await WhileAlive(lock->LockAsync(LifetimeToken()));
  SetIsLoading(true);
  AtEnd done(this, [this] { SetIsLoading(false); });
  SetErrorMessage({});
  Result<QStringList> moved = co_await MoveAsync(Move::Restore, 0, sha);
  if (!moved.IsOk()) {
    SetErrorMessage(moved.Error().Message);
    co_return;
  }
  co_await ReloadChangedAsync(std::move(moved).Value());
  UpdateUndoRedoState();
}

// Needs two calls: the first arms the restore and changes the button text to ask for confirmation,
// the second carries it out. Selecting another commit in between disarms it, so the second call
// can only restore the commit named on the button.
QCoro::Task<> HistoryViewModel::RestoreSelectedAsync() {
  if (!CanRestore()) co_return;
  if (!is_restore_armed_) {
    SetIsRestoreArmed(true);
    co_return;
  }
  SetIsRestoreArmed(false);
  co_await RestoreToCommitAsync(selected_commit_);
}

Command* HistoryViewModel::UndoCommand() {
  return EnsureAsyncCommand(undo_command_, [this] { return UndoAsync(); });
}

Command* HistoryViewModel::RedoCommand() {
  return EnsureAsyncCommand(redo_command_, [this] { return RedoAsync(); });
}

Command* HistoryViewModel::RestoreCommand() {
  return EnsureCommand(restore_command_, [this] { StartAsync(RestoreSelectedAsync()); });
}

}  // namespace quintavel
