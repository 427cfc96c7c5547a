#include <QEventLoop>
#include <QThread>
#include <exception>
#include <functional>
#include <utility>

#include "Common/CancellationToken.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

// The journal read on a thread of its own: the parse of a file's parts is waited for where the
// walk runs, and taking the records in hands over every record, which would hold up the thread
// that asked for the load (the UI thread, for an open or a reload) for seconds at a million
// records. The load begun early is read the same way while the program's window is being made,
// and taken by the first load of the same entry file.

namespace quintavel {

// What the load begun early read, and of which entry file.
struct JournalRepo::EarlyRead {
  QString Path;
  Result<Unit> Outcome;
  std::shared_ptr<const JournalSnapshot> State;
};

// A thread of its own for one reading of the journal, with an event loop that runs until the
// reading has ended (its waits resume there).
struct JournalRepo::LoadThread {
  CancellationTokenSource Cancel;
  std::unique_ptr<QThread> Thread;

  LoadThread() = default;
  LoadThread(const LoadThread&) = delete;
  LoadThread& operator=(const LoadThread&) = delete;
  // A reading still under way is cancelled, and its thread ended before the journal goes.
  ~LoadThread() {
    Cancel.Cancel();
    if (Thread) Thread->wait();
  }
};

struct JournalRepo::EarlyLoad {
  TaskCompletionSource<std::optional<EarlyRead>> Done;
  // Set before Done completes when a journal was read.
  std::shared_ptr<std::atomic<bool>> ReadAJournal = std::make_shared<std::atomic<bool>>(false);
  LoadThread Reading;
};

namespace {

QCoro::Task<> QuitWhenDoneAsync(QCoro::Task<> work, QEventLoop* loop) {
  co_await std::move(work);
  // Queued: the loop may not be running yet.
  QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

// Starts a thread named `name` that runs the task `work` makes on its own event loop until the
// task has ended.
std::unique_ptr<QThread> StartLoadThread(std::function<QCoro::Task<>()> work, const QString& name) {
  std::unique_ptr<QThread> thread(QThread::create([work = std::move(work)] {
    ScopedQtSynchronizationContext context;
    QEventLoop loop;
    QCoro::Task<> reading = work();
    QCoro::Task<> quitting = QuitWhenDoneAsync(std::move(reading), &loop);
    loop.exec();
  }));
  thread->setObjectName(name);
  thread->start();
  return thread;
}

}  // namespace

void JournalRepo::BeginEarlyLoad(EarlyEntryFile entry_file) {
  DropEarlyLoad();
  auto early = std::make_shared<EarlyLoad>();
  TaskCompletionSource<std::optional<EarlyRead>> done = early->Done;
  std::shared_ptr<std::atomic<bool>> read_a_journal = early->ReadAJournal;
  const CancellationToken cancel = early->Reading.Cancel.Token();
  early->Reading.Thread = StartLoadThread(
      [this, entry_file = std::move(entry_file), done, read_a_journal, cancel] {
        return RunEarlyLoadAsync(this, entry_file, done, read_a_journal, cancel);
      },
      QStringLiteral("quintavel-early-load"));
  early_ = std::move(early);
}

QCoro::Task<JournalRepo::BuiltLoad> JournalRepo::BuildLoadOnOwnThreadAsync(
    QString path, CancellationToken cancel) {
  // A caller with no event loop of its own (a worker already) reads where it is.
  if (!SynchronizationContext::Current()) {
    BuiltLoad built = co_await BuildLoadAsync(std::move(path), cancel);
    co_return built;
  }
  auto reading = std::make_shared<LoadThread>();
  // The caller's cancellation reaches the reading; the journal's going cancels it too.
  const CancellationTokenRegistration forwarded(cancel.StopToken(),
                                                [source = &reading->Cancel] { source->Cancel(); });
  TaskCompletionSource<BuiltLoad> done;
  const CancellationToken reading_cancel = reading->Cancel.Token();
  reading->Thread =
      StartLoadThread([this, path = std::move(path), done,
                       reading_cancel] { return RunLoadAsync(this, path, done, reading_cancel); },
                      QStringLiteral("quintavel-load"));
  load_thread_ = reading;
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  QCoro::Task<BuiltLoad> finishing = done.Task();
  BuiltLoad built = co_await std::move(finishing);
  lifetime->ThrowIfEnded();
  // The thread's loop ends as soon as the reading has handed over what it read.
  if (load_thread_ == reading) load_thread_.reset();
  co_return built;
}

QCoro::Task<> JournalRepo::RunLoadAsync(JournalRepo* journal, QString path,
                                        TaskCompletionSource<BuiltLoad> done,
                                        CancellationToken cancel) {
  try {
    BuiltLoad built = co_await journal->BuildLoadAsync(std::move(path), cancel);
    done.TrySetResult(std::move(built));
  } catch (...) {
    done.TrySetException(std::current_exception());
  }
}

QCoro::Task<> JournalRepo::RunEarlyLoadAsync(JournalRepo* journal, EarlyEntryFile entry_file,
                                             TaskCompletionSource<std::optional<EarlyRead>> done,
                                             std::shared_ptr<std::atomic<bool>> read_a_journal,
                                             CancellationToken cancel) {
  try {
    QCoro::Task<std::optional<QString>> choosing = entry_file();
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) {
      done.TrySetResult(std::nullopt);
      co_return;
    }
    BuiltLoad built = co_await journal->BuildLoadAsync(*path, cancel);
    read_a_journal->store(true);
    done.TrySetResult(EarlyRead{*path, std::move(built.Outcome), std::move(built.State)});
  } catch (...) {
    // Whatever stopped the early reading, the load that wants the journal reads it afresh and
    // reports what it finds.
    done.TrySetResult(std::nullopt);
  }
}

QCoro::Task<std::optional<JournalRepo::BuiltLoad>> JournalRepo::TakeEarlyLoadAsync(QString path) {
  const std::shared_ptr<EarlyLoad> early = std::exchange(early_, nullptr);
  if (!early) co_return std::nullopt;
  QCoro::Task<std::optional<EarlyRead>> reading = early->Done.Task();
  std::optional<EarlyRead> read = co_await std::move(reading);
  // A failed reading is not taken: the load reads again, so that what it says is what it finds.
  if (!read || read->Path != path || !read->Outcome.IsOk()) co_return std::nullopt;
  co_return BuiltLoad{std::move(read->Outcome), std::move(read->State)};
}

void JournalRepo::EndLoadThread() {
  const std::shared_ptr<LoadThread> reading = load_thread_;
  if (!reading) return;
  reading->Cancel.Cancel();
  if (reading->Thread) reading->Thread->wait();
}

void JournalRepo::DropEarlyLoad() { early_.reset(); }

JournalRepo::EarlyStage JournalRepo::EarlyLoadStage() const {
  if (!early_) return EarlyStage::None;
  if (!early_->Done.IsCompleted()) return EarlyStage::Reading;
  return early_->ReadAJournal->load() ? EarlyStage::Read : EarlyStage::ReadNothing;
}

}  // namespace quintavel
