#pragma once

#include <QString>
#include <optional>

#include "Common/Bus/IMessage.h"
#include "Common/Result.h"

namespace quintavel {

// The outcome of a load or reload of the journal; published after the journal's lock is released.
struct JournalLoadedEvent final : IEvent {
  explicit JournalLoadedEvent(::quintavel::Result<> result = {}) : Result(std::move(result)) {}
  ::quintavel::Result<> Result;
  bool operator==(const JournalLoadedEvent& other) const { return Result == other.Result; }
  QString ToString() const;
};

// Journal files changed; the git service commits with this message.
struct JournalChangedEvent final : IEvent {
  explicit JournalChangedEvent(QString commit_message = {})
      : CommitMessage(std::move(commit_message)) {}
  QString CommitMessage;
  bool operator==(const JournalChangedEvent& other) const {
    return CommitMessage == other.CommitMessage;
  }
  QString ToString() const;
};

// Whether the journal folder's changes reach its history: the problem that stops its commits,
// or none once a commit goes through again.
struct CommitStateEvent final : IEvent {
  explicit CommitStateEvent(std::optional<QString> problem = std::nullopt)
      : Problem(std::move(problem)) {}
  std::optional<QString> Problem;
  bool operator==(const CommitStateEvent& other) const { return Problem == other.Problem; }
  QString ToString() const;
};

// The automation rules were saved.
struct RulesChangedEvent final : IEvent {
  bool operator==(const RulesChangedEvent&) const { return true; }
  QString ToString() const { return QStringLiteral("RulesChangedEvent { }"); }
};

// The history screen has loaded a commit's differences.
struct DiffLoadedEvent final : IEvent {
  bool operator==(const DiffLoadedEvent&) const { return true; }
  QString ToString() const { return QStringLiteral("DiffLoadedEvent { }"); }
};

}  // namespace quintavel
