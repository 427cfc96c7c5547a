#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/ValueObjects/CurrencyConfig.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/WaitFor.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"

namespace quintavel::testing {

// The accounts screen over the real repositories and a journal in a temporary folder, with the
// commit messages the writes announce and the register's navigation requests collected.
class AccountsScreen {
 public:
  AccountsScreen()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        formatter_(std::make_shared<CurrencyFormatter>(
            CurrencyConfig{QStringLiteral("$"), SymbolPosition::Before})),
        serializer_(std::make_shared<JournalSerializer>(formatter_)),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        settings_(std::make_shared<SettingsService>(app_folder_.path())),
        git_(std::make_shared<GitService>(settings_, bus_)),
        previous_formatter_(CurrencyFormatConverter::Formatter()) {
    CurrencyFormatConverter::SetFormatter(formatter_);
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent event) { commits_.append(event.CommitMessage); });
    navigation_ = bus_->Register<NavigateToRecordsWithAccountFilter>(
        [this](NavigateToRecordsWithAccountFilter command) -> QCoro::Task<> {
          navigations_.append(command.AccountDisplayName);
          co_return;
        });
    view_model_ = std::make_unique<AccountsViewModel>(records_, accounts_, bus_);
  }
  ~AccountsScreen() {
    view_model_.reset();
    journal_->Dispose();
    CurrencyFormatConverter::SetFormatter(previous_formatter_);
  }

  // Writes main.journal, loads it (which reloads the screen) and waits for the screen's load.
  // The folder is a git repository whose commits History() lists.
  bool Load(const QByteArray& text) {
    QFile file(MainPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text);
    file.close();
    if (!WaitFor(journal_->LoadAsync(MainPath())).IsOk()) return false;
    WaitFor(view_model_->LoadAsync());
    if (!git_started_) {
      if (!WaitFor(git_->InitializeAsync(folder_.path())).IsOk()) return false;
      git_started_ = true;
    }
    Settle();
    history_base_ = AllCommits().size();
    return true;
  }

  // The messages of the git commits made since the last Load, oldest first.
  QStringList History() {
    Settle();
    QStringList all = AllCommits();
    return all.mid(history_base_);
  }

  QString MainPath() const { return folder_.filePath(QStringLiteral("main.journal")); }
  QByteArray JournalText() const {
    QFile file(MainPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  AccountsViewModel& Vm() { return *view_model_; }
  RecordRepo& Records() { return *records_; }
  AccountsViewModel* VmPtr() { return view_model_.get(); }
  // The commit messages announced since the last Load (or since the start).
  const QStringList& Commits() const { return commits_; }
  void ClearCommits() { commits_.clear(); }
  const QStringList& Navigations() const { return navigations_; }

  // "ASSETS", "  Checking", ... as FlatRows lists them.
  QStringList Listing() {
    QStringList lines;
    for (QObject* item : view_model_->FlatRows().Items()) {
      if (auto* group = qobject_cast<AccountGroupViewModel*>(item)) {
        lines.append(group->GroupName());
      } else if (auto* row = qobject_cast<AccountRowViewModel*>(item)) {
        lines.append(QStringLiteral("  ") + row->Name());
      }
    }
    return lines;
  }

  // Lets posted commits run to their end: the pending-commit file goes once the last is made.
  void Settle() {
    DrainEvents();
    const QString pending =
        folder_.filePath(QStringLiteral(".git/") + QLatin1String(GitService::kPendingFileName));
    WaitUntil([&] { return !QFileInfo::exists(pending); });
    DrainEvents();
  }
  QStringList AllCommits() {
    Result<std::vector<GitCommitInfo>> history = WaitFor(git_->GetHistoryAsync(0, 1000));
    QStringList messages;
    if (!history.IsOk()) return messages;
    for (auto it = history.Value().rbegin(); it != history.Value().rend(); ++it) {
      messages.append(it->Message);
    }
    return messages;
  }

  AccountRowViewModel* Row(const QString& path) {
    for (AccountGroupViewModel* group : view_model_->AccountGroups().Typed()) {
      for (AccountRowViewModel* row : group->Accounts().Typed()) {
        if (row->Path().ToString() == path) return row;
      }
    }
    return nullptr;
  }
  AccountGroupViewModel* Group(const QString& name) {
    for (AccountGroupViewModel* group : view_model_->AccountGroups().Typed()) {
      if (group->GroupName() == name) return group;
    }
    return nullptr;
  }

 private:
  QTemporaryDir folder_;
  QTemporaryDir app_folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrencyFormatter> formatter_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<SettingsService> settings_;
  std::shared_ptr<GitService> git_;
  std::shared_ptr<ICurrencyFormatter> previous_formatter_;
  bool git_started_ = false;
  qsizetype history_base_ = 0;
  Subscriber commits_subscription_;
  Subscriber navigation_;
  QStringList commits_;
  QStringList navigations_;
  std::unique_ptr<AccountsViewModel> view_model_;
};

}  // namespace quintavel::testing
