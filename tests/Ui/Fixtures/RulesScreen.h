#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Persistence/RuleExecutionService.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Rules/RulesViewModel.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel::testing {

// The rules screen over the real rules repository, rule runner and record repository, on a
// journal and its quintavel.json in a temporary folder. Collects the commit messages the runs
// announce, the RulesChangedEvents and the sections asked for; writes can be made to fail.
class RulesScreen {
 public:
  RulesScreen()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<RecordingFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        serializer_(std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        config_(std::make_shared<SyncConfigRepo>(
            [journal = journal_] { return journal->MainJournalPath().value_or(QString()); },
            files_)),
        rules_(std::make_shared<RulesRepo>(journal_, files_, config_)),
        executor_(std::make_shared<RuleExecutionService>(
            journal_, std::make_shared<BulkWriteService>(journal_, files_, serializer_, bus_))) {
    commits_subscription_ = bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent event) { commits_.append(event.CommitMessage); });
    rules_changed_subscription_ =
        bus_->Subscribe<RulesChangedEvent>([this](RulesChangedEvent) { ++rules_changed_; });
    sections_subscription_ = bus_->Subscribe<ShowSectionRequested>(
        [this](ShowSectionRequested event) { sections_.append(event.Section.Title); });
    view_model_ = std::make_unique<RulesViewModel>(rules_, executor_, records_, bus_);
  }
  ~RulesScreen() {
    view_model_.reset();
    journal_->Dispose();
  }

  // Writes main.journal and quintavel.json (when given), loads the journal and the screen.
  bool Load(const QByteArray& journal, const QByteArray& config = {}) {
    if (!Write(QStringLiteral("main.journal"), journal)) return false;
    if (!config.isEmpty() && !Write(QStringLiteral("quintavel.json"), config)) return false;
    if (!WaitFor(journal_->LoadAsync(MainPath())).IsOk()) return false;
    WaitFor(view_model_->LoadAsync());
    return WaitUntilCounted();
  }
  // Saves `rules` through the repository, then loads the screen.
  bool LoadRules(std::vector<AutomationRule> rules) {
    if (!WaitFor(rules_->SaveAsync(std::move(rules))).IsOk()) return false;
    WaitFor(view_model_->LoadAsync());
    return WaitUntilCounted();
  }
  // Every row's count has arrived.
  bool WaitUntilCounted() {
    return WaitUntil([this] {
      for (const RuleListItemViewModel* row : view_model_->Rules().Typed()) {
        if (!row->HasMatchCount()) return false;
      }
      return true;
    });
  }
  // Lets started saves and their announcements run to their end.
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      DrainEvents();
      QTest::qWait(20);
    }
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }
  QString MainPath() const { return Path(QStringLiteral("main.journal")); }
  QString ConfigPath() const { return Path(QStringLiteral("quintavel.json")); }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool Write(const QString& name, const QByteArray& text) {
    QFile file(Path(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text) == text.size();
  }
  // The rules as stored now.
  std::vector<AutomationRule> Stored() {
    auto loaded = WaitFor(rules_->LoadAsync());
    return loaded.IsOk() ? loaded.Value() : std::vector<AutomationRule>();
  }
  QStringList StoredNames() {
    QStringList names;
    for (const AutomationRule& rule : Stored()) names.append(rule.Name);
    return names;
  }
  QStringList RowNames() {
    QStringList names;
    for (const RuleListItemViewModel* row : view_model_->Rules().Typed()) names.append(row->Name());
    return names;
  }
  RuleListItemViewModel* Row(const QString& name) {
    for (RuleListItemViewModel* row : view_model_->Rules().Typed()) {
      if (row->Name() == name) return row;
    }
    return nullptr;
  }
  QStringList Payees() const {
    QStringList payees;
    for (const Record& record : *journal_->Records()) payees.append(record.Payee);
    return payees;
  }

  RulesViewModel& Vm() { return *view_model_; }
  RulesViewModel* VmPtr() { return view_model_.get(); }
  RecordingFileSystem& Files() { return *files_; }
  const std::shared_ptr<LocalBus>& Bus() const { return bus_; }
  const std::shared_ptr<RulesRepo>& Repo() const { return rules_; }
  const std::shared_ptr<JournalRepo>& Journal() const { return journal_; }
  const QStringList& Commits() const { return commits_; }
  int RulesChanged() const { return rules_changed_; }
  const QStringList& Sections() const { return sections_; }
  void ClearEvents() {
    commits_.clear();
    rules_changed_ = 0;
  }

 private:
  QTemporaryDir folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<RecordingFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<RulesRepo> rules_;
  std::shared_ptr<RuleExecutionService> executor_;
  Subscriber commits_subscription_;
  Subscriber rules_changed_subscription_;
  Subscriber sections_subscription_;
  QStringList commits_;
  int rules_changed_ = 0;
  QStringList sections_;
  std::unique_ptr<RulesViewModel> view_model_;
};

}  // namespace quintavel::testing
