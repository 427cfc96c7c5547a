#include "Common/CommitScheduler.h"

#include "Common/SynchronizationContext.h"
#include "Common/Tasks.h"

namespace quintavel {

// Touched only on the thread of the context that requests arrive on, so no lock.
struct CommitScheduler::State {
  MessageStep commit;
  MessageStep before;
  Step after;
  Hold hold;
  QString pending_message;
  bool dirty = false;      // a request not yet handed to the commit step
  bool scheduled = false;  // a drain is posted or running
  bool committing = false;
  bool stopped = false;
};

CommitScheduler::CommitScheduler(MessageStep commit, MessageStep before, Step after, Hold hold)
    : state_(std::make_shared<State>()) {
  state_->hold = std::move(hold);
  state_->commit = std::move(commit);
  state_->before = std::move(before);
  state_->after = std::move(after);
}

QCoro::Task<> CommitScheduler::ScheduleAsync(QString message) {
  SynchronizationContext* context = SynchronizationContext::Current();
  if (state_->stopped) co_return;
  if (!context) {
    co_await state_->commit(message);
    co_return;
  }
  std::shared_ptr<State> state = state_;
  state->pending_message = message;
  co_await state->before(message);
  state->dirty = true;
  if (!state->scheduled) {
    state->scheduled = true;
    context->Post([state] { FireAndForget(DrainAsync(state)); });
  }
}

QCoro::Task<> CommitScheduler::DrainAsync(std::shared_ptr<State> state) {
  // Cleared however the drain ends; a failed drain leaves the pending message for the next one.
  struct ClearScheduled {
    State* state;
    ~ClearScheduled() { state->scheduled = false; }
  } clear_scheduled{state.get()};
  // Let go first as the drain ends, which may end the owner (and stop this scheduler).
  const std::shared_ptr<const void> held = state->hold && !state->stopped ? state->hold() : nullptr;

  struct ClearCommitting {
    State* state;
    ~ClearCommitting() { state->committing = false; }
  };
  while (state->dirty && !state->stopped) {
    state->dirty = false;
    {
      state->committing = true;
      ClearCommitting clear_committing{state.get()};
      co_await state->commit(state->pending_message);
    }
    if (state->stopped) co_return;
    if (!state->dirty) co_await state->after();
  }
}

void CommitScheduler::Stop() { state_->stopped = true; }

bool CommitScheduler::IsCommitting() const { return state_->committing; }

}  // namespace quintavel
