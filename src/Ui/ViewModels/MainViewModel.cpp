#include "Ui/ViewModels/MainViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <utility>

#include "Application/Contracts/IJournalRepo.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"

Q_LOGGING_CATEGORY(lcShell, "quintavel.shell")

namespace quintavel {

namespace {
// The journal a start opens: the one it was given, else the one opened last.
std::optional<JournalLocation> StartupLocation(const Settings& settings,
                                               const std::optional<JournalLocation>& given) {
  if (given) return given;
  if (settings.RecentJournals && !settings.RecentJournals->empty()) {
    return settings.RecentJournals->front();
  }
  return std::nullopt;
}

// The journal to read ahead of the start's open: none until the terms are accepted, since the
// start shows them before any journal.
QCoro::Task<std::optional<JournalLocation>> EarlyStartupLocationAsync(
    std::shared_ptr<ISettingsService> settings, std::optional<JournalLocation> given) {
  const Settings loaded = co_await settings->LoadAsync();
  if (!loaded.TermsAccepted) co_return std::nullopt;
  co_return StartupLocation(loaded, given);
}

// The journal commands show a failure themselves.
QCoro::Task<Result<Unit>> OpenClonedJournalAsync(std::shared_ptr<JournalUiService> journals,
                                                 JournalLocation location) {
  co_await journals->OpenJournalLocationAsync(std::move(location));
  co_return Unit{};
}
}  // namespace

const Section MainViewModel::kPlan{QStringLiteral("Plan")};
const Section MainViewModel::kRecords{QStringLiteral("Records")};
const Section MainViewModel::kAccounts{QStringLiteral("Accounts")};
const Section MainViewModel::kReflect{QStringLiteral("Reflect")};
const Section MainViewModel::kHistory{QStringLiteral("History")};
const Section MainViewModel::kRules{QStringLiteral("Rules")};
const Section MainViewModel::kHarrowmint{QStringLiteral("Harrowmint")};
const Section MainViewModel::kSync{QStringLiteral("Sync")};
const Section MainViewModel::kSettings{QStringLiteral("Settings")};

MainViewModel::MainViewModel(
    std::shared_ptr<IPlatformService> platform, std::shared_ptr<IJournalRepo> journal,
    std::shared_ptr<ISettingsService> settings, std::shared_ptr<IGitService> git,
    std::shared_ptr<IModalService> modals, std::shared_ptr<ScreenRegistry> screens,
    std::shared_ptr<JournalUiService> journals, std::shared_ptr<CurrencyService> currency,
    std::shared_ptr<Navigator> navigator, std::shared_ptr<IBus> bus, QObject* parent)
    : ViewModelBase(parent),
      platform_(std::move(platform)),
      journal_(std::move(journal)),
      settings_(std::move(settings)),
      git_(std::move(git)),
      modals_(std::move(modals)),
      screens_(std::move(screens)),
      journals_(std::move(journals)),
      currency_(std::move(currency)),
      navigator_(std::move(navigator)),
      bus_(std::move(bus)) {
  connect(journals_.get(), &ViewModelBase::PropertyChanged, this,
          &MainViewModel::OnCollaboratorError);
  connect(navigator_.get(), &ViewModelBase::PropertyChanged, this,
          &MainViewModel::OnNavigatorChanged);
  journal_loaded_subscription_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
  show_section_subscription_ = bus_->Subscribe<ShowSectionRequested>(
      [this](ShowSectionRequested request) { OnShowSectionRequested(request); });
  records_after_import_registration_ = bus_->Register<NavigateToRecordsAfterImport>(
      [this](NavigateToRecordsAfterImport) { return OnNavigateToRecordsAfterImport(); });
  commit_state_subscription_ = bus_->Subscribe<CommitStateEvent>(
      [self = QPointer<MainViewModel>(this)](CommitStateEvent event) {
        // A commit may be made on a pool thread (a sync's); the strip changes on this one.
        if (!self) return;
        if (QThread::currentThread() == self->thread()) {
          self->OnCommitState(event);
          return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, event] {
              if (self) self->OnCommitState(event);
            },
            Qt::QueuedConnection);
      });
}

MainViewModel::~MainViewModel() {
  journal_loaded_subscription_.Dispose();
  show_section_subscription_.Dispose();
  records_after_import_registration_.Dispose();
  commit_state_subscription_.Dispose();
}

// Properties.

void MainViewModel::SetLayoutMode(quintavel::LayoutMode mode) {
  if (!SetProperty(layout_mode_, mode, QStringLiteral("LayoutMode"),
                   {QStringLiteral("IsPhoneLayout"), QStringLiteral("IsTabletLayout")})) {
    return;
  }
  navigator_->Rebuild();
}

void MainViewModel::SetLayoutModeValue(int mode) {
  if (mode < 0 || mode > 2) return;
  SetLayoutMode(static_cast<quintavel::LayoutMode>(mode));
}

void MainViewModel::SetIsSidebarOpen(bool open) {
  SetProperty(is_sidebar_open_, open, QStringLiteral("IsSidebarOpen"));
}

void MainViewModel::SetIsJournalLoaded(bool loaded) {
  SetProperty(is_journal_loaded_, loaded, QStringLiteral("IsJournalLoaded"),
              {QStringLiteral("CanImport"), QStringLiteral("CanImportTooltip")});
}

void MainViewModel::SetJournalPath(QString path) {
  SetProperty(journal_path_, std::move(path), QStringLiteral("JournalPath"));
}

void MainViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void MainViewModel::SetShowTermsAcceptance(bool show) {
  SetProperty(show_terms_acceptance_, show, QStringLiteral("ShowTermsAcceptance"));
}

void MainViewModel::SetIsTermsAccepted(bool accepted) {
  SetProperty(is_terms_accepted_, accepted, QStringLiteral("IsTermsAccepted"));
}

// Commands.

Command* MainViewModel::NavigateToPlanCommand() {
  return EnsureCommand(navigate_to_plan_command_, [this] { NavigateToPlan(); });
}
Command* MainViewModel::NavigateToRecordsCommand() {
  return EnsureCommand(navigate_to_records_command_, [this] { NavigateToRecords(); });
}
Command* MainViewModel::NavigateToAccountsCommand() {
  return EnsureCommand(navigate_to_accounts_command_, [this] { NavigateToAccounts(); });
}
Command* MainViewModel::NavigateToReportsCommand() {
  return EnsureCommand(navigate_to_reports_command_, [this] { NavigateToReports(); });
}
Command* MainViewModel::NavigateToHistoryCommand() {
  return EnsureCommand(navigate_to_history_command_, [this] { NavigateToHistory(); });
}
Command* MainViewModel::NavigateToHarrowmintCommand() {
  return EnsureCommand(navigate_to_harrowmint_command_, [this] { NavigateToHarrowmint(); });
}
Command* MainViewModel::NavigateToSyncCommand() {
  return EnsureCommand(navigate_to_sync_command_, [this] { NavigateToSync(); });
}
Command* MainViewModel::NavigateToCloneCommand() {
  return EnsureCommand(navigate_to_clone_command_, [this] { NavigateToClone(); });
}
Command* MainViewModel::NavigateToSettingsCommand() {
  return EnsureCommand(navigate_to_settings_command_, [this] { NavigateToSettings(); });
}
Command* MainViewModel::NavigateToRulesCommand() {
  return EnsureCommand(navigate_to_rules_command_, [this] { NavigateToRules(); });
}
Command* MainViewModel::ToggleSidebarCommand() {
  return EnsureCommand(toggle_sidebar_command_, [this] { SetIsSidebarOpen(!is_sidebar_open_); });
}
Command* MainViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}
Command* MainViewModel::GoOnWithoutHistoryCommand() {
  return EnsureCommand(go_on_without_history_command_, [this] {
    without_history_ = true;
    SetHistoryProblem(std::nullopt);
    SetErrorMessage({});
  });
}

void MainViewModel::OnCommitState(const CommitStateEvent& event) {
  if (!event.Problem) {
    if (!history_message_.isEmpty() && error_message_ == history_message_) SetErrorMessage({});
    history_message_.clear();
    SetHistoryProblem(std::nullopt);
    return;
  }
  const QString folder = QFileInfo(journal_->MainJournalPath().value_or(QString())).absolutePath();
  history_message_ =
      QStringLiteral(
          "Changes cannot be committed to the history of %1 (%2). Nothing more is saved until "
          "the repository is repaired and the journal opened again, or until you choose to go "
          "on without history.")
          .arg(folder, *event.Problem);
  SetErrorMessage(history_message_);
  qCInfo(lcShell).noquote() << history_message_;
  SetHistoryProblem(*event.Problem);
}

void MainViewModel::SetHistoryProblem(std::optional<QString> problem) {
  if (problem && without_history_) problem.reset();
  // Refused in the journal's write path, so that no screen can save past it.
  journal_->RefuseWrites(
      problem ? std::optional(QStringLiteral("Nothing was saved: changes cannot be committed to "
                                             "the journal's history (%1). Repair the repository "
                                             "and open the journal again, or choose \"Go on "
                                             "without history\" in the message bar.")
                                  .arg(*problem))
              : std::nullopt);
  SetProperty(is_history_refusing_edits_, problem.has_value(),
              QStringLiteral("IsHistoryRefusingEdits"));
}
AsyncCommand* MainViewModel::AcceptTermsCommand() {
  return EnsureAsyncCommand(accept_terms_command_, [this] { return AcceptTermsAsync(); });
}

// Navigation.

void MainViewModel::Show(const Screen& screen, const Section& section, const QString& title) {
  navigator_->SetCurrentView(screen.ViewModel.get());
  navigator_->SetTitle(title);
  navigator_->SetCurrentSection(section);
}

void MainViewModel::NavigateToPlan() {
  Show(screens_->Plan, kPlan, kPlan.Title);
  if (screens_->Plan.Refresh) StartAsync(screens_->Plan.Refresh());
}
void MainViewModel::NavigateToRecords() {
  Show(screens_->Records, kRecords, kRecords.Title);
  if (screens_->Records.Refresh) StartAsync(screens_->Records.Refresh());
}
void MainViewModel::NavigateToAccounts() {
  Show(screens_->Accounts, kAccounts, kAccounts.Title);
  if (screens_->Accounts.Refresh) StartAsync(screens_->Accounts.Refresh());
}
void MainViewModel::NavigateToReports() {
  Show(screens_->Reflect, kReflect, kReflect.Title);
  if (screens_->Reflect.Refresh) StartAsync(screens_->Reflect.Refresh());
}
void MainViewModel::NavigateToHistory() {
  Show(screens_->History, kHistory, kHistory.Title);
  if (screens_->History.Refresh) StartAsync(screens_->History.Refresh());
}
void MainViewModel::NavigateToHarrowmint() {
  Show(screens_->Harrowmint, kHarrowmint, kHarrowmint.Title);
  if (screens_->Harrowmint.Refresh) StartAsync(screens_->Harrowmint.Refresh());
}
void MainViewModel::NavigateToSync() {
  if (screens_->SetSyncCloneMode) screens_->SetSyncCloneMode(false, {});
  Show(screens_->Sync, kSync, kSync.Title);
  if (screens_->Sync.Refresh) StartAsync(screens_->Sync.Refresh());
}
void MainViewModel::NavigateToClone() {
  if (screens_->SetSyncCloneMode) {
    screens_->SetSyncCloneMode(true, [journals = journals_](JournalLocation location) {
      return OpenClonedJournalAsync(journals, std::move(location));
    });
  }
  Show(screens_->Sync, Navigator::kHome, QStringLiteral("Clone"));
  if (screens_->Sync.Refresh) StartAsync(screens_->Sync.Refresh());
}
void MainViewModel::NavigateToSettings() {
  Show(screens_->Settings, kSettings, kSettings.Title);
  if (screens_->Settings.Refresh) StartAsync(screens_->Settings.Refresh());
}
void MainViewModel::NavigateToRules() {
  Show(screens_->Rules, kRules, kRules.Title);
  if (screens_->Rules.Refresh) StartAsync(screens_->Rules.Refresh());
}

void MainViewModel::OnNavigatorChanged(const QString& name) {
  if (name == QLatin1String("CurrentView")) {
    OnPropertyChanged(QStringLiteral("CurrentView"));
    OnPropertyChanged(QStringLiteral("ShowWelcome"));
    // On a phone or a tablet the sidebar makes way for the screen.
    if (CurrentView() && layout_mode_ != LayoutMode::Desktop) SetIsSidebarOpen(false);
  } else if (name == QLatin1String("Title")) {
    OnPropertyChanged(QStringLiteral("Title"));
  } else if (name == QLatin1String("CurrentSection")) {
    for (const char* flag :
         {"CurrentSection", "IsPlanActive", "IsRecordsActive", "IsAccountsActive",
          "IsReflectActive", "IsHistoryActive", "IsRulesActive", "IsHarrowmintActive",
          "IsSyncActive", "IsSettingsActive"}) {
      OnPropertyChanged(QLatin1String(flag));
    }
  }
}

void MainViewModel::OnCollaboratorError(const QString& name) {
  if (name == QLatin1String("ErrorMessage")) SetErrorMessage(journals_->ErrorMessage());
}

void MainViewModel::SetImportService(std::shared_ptr<ViewModelBase> import_service) {
  if (import_service_) disconnect(import_service_.get(), nullptr, this, nullptr);
  import_service_ = std::move(import_service);
  if (import_service_) {
    connect(import_service_.get(), &ViewModelBase::PropertyChanged, this,
            &MainViewModel::OnImportServiceChanged);
  }
  OnPropertyChanged(QStringLiteral("ImportService"));
}

void MainViewModel::OnImportServiceChanged(const QString& name) {
  if (name != QLatin1String("ErrorMessage") || !import_service_) return;
  SetErrorMessage(import_service_->property("errorMessage").toString());
}

void MainViewModel::OpenLink(const QString& url) {
  // A machine without a URL opener gets the reason in the error strip; an exception must not
  // cross back into QML.
  try {
    platform_->OpenUrl(url);
  } catch (const std::exception& error) {
    SetErrorMessage(ExceptionMessage(error));
  }
}

void MainViewModel::openTermsOfService() { OpenLink(QString::fromLatin1(kTermsOfServiceUrl)); }

void MainViewModel::openPrivacyPolicy() { OpenLink(QString::fromLatin1(kPrivacyPolicyUrl)); }

QCoro::Task<> MainViewModel::UndoAsync() {
  if (!screens_->TryUndo) co_return;
  co_await WhileAlive(screens_->TryUndo());
}

QCoro::Task<> MainViewModel::RedoAsync() {
  if (!screens_->TryRedo) co_return;
  co_await WhileAlive(screens_->TryRedo());
}

void MainViewModel::OnShowSectionRequested(const ShowSectionRequested& request) {
  const Section& section = request.Section;
  if (section == kPlan) {
    NavigateToPlan();
  } else if (section == kRecords) {
    NavigateToRecords();
  } else if (section == kAccounts) {
    NavigateToAccounts();
  } else if (section == kReflect) {
    NavigateToReports();
  } else if (section == kHistory) {
    NavigateToHistory();
  } else if (section == kRules) {
    NavigateToRules();
  } else if (section == kHarrowmint) {
    NavigateToHarrowmint();
  } else if (section == kSync) {
    NavigateToSync();
  } else if (section == kSettings) {
    NavigateToSettings();
  }
}

QCoro::Task<> MainViewModel::OnNavigateToRecordsAfterImport() {
  if (screens_->LoadRecords) co_await WhileAlive(screens_->LoadRecords());
  NavigateToRecords();
}

// Start-up and journal loads.

void MainViewModel::BeginStartupJournalRead() {
  journals_->BeginEarlyOpen([settings = settings_, given = startup_journal_] {
    return EarlyStartupLocationAsync(settings, given);
  });
}

QCoro::Task<> MainViewModel::InitializeAsync() {
  const Settings settings = co_await WhileAlive(settings_->LoadAsync(LifetimeToken()));
  if (settings.TermsAccepted) {
    co_await ContinueInitializationAsync();
  } else {
    SetShowTermsAcceptance(true);
  }
  // A reading begun early that the start did not take (the terms are not accepted yet, or the
  // settings changed meanwhile) lets its memory go.
  journals_->EndEarlyOpen();
}

QCoro::Task<> MainViewModel::AcceptTermsAsync() {
  // Named, not a temporary of the co_await expression (g++ 12 destroys those twice).
  std::function<Settings(Settings)> accept = [](Settings settings) {
    settings.TermsAccepted = true;
    return settings;
  };
  co_await WhileAlive(settings_->UpdateAsync(std::move(accept), LifetimeToken()));
  SetShowTermsAcceptance(false);
  SetIsTermsAccepted(false);
  co_await ContinueInitializationAsync();
}

QCoro::Task<> MainViewModel::ContinueInitializationAsync() {
  co_await WhileAlive(journals_->RefreshStoredJournalsAsync());
  std::optional<JournalLocation> location = startup_journal_;
  if (!location) {
    const Settings settings = co_await WhileAlive(settings_->LoadAsync(LifetimeToken()));
    location = StartupLocation(settings, std::nullopt);
  }
  if (!location) co_return;
  show_register_on_load_ = true;
  co_await WhileAlive(journals_->OpenJournalLocationAsync(std::move(*location)));
  show_register_on_load_ = false;
}

QCoro::Task<> MainViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  if (!event.Result.IsOk()) {
    SetErrorMessage(event.Result.Error().Message);
    SetIsJournalLoaded(false);
    qCInfo(lcShell).noquote() << "Journal load failed:" << event.Result.Error().Message;
    co_return;
  }
  const QString path = journal_->MainJournalPath().value_or(QString());
  SetJournalPath(path);
  const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
  // Loaded without an included file that is gone or unreadable: the rest is shown, the gap said.
  QStringList problems = journal_->LoadProblems();
  // Lines left unread are said once per journal and whenever they change, not after every
  // reload an edit makes, so that a dismissed notice stays dismissed.
  if (folder != unread_notice_folder_) unread_notice_.clear();
  unread_notice_folder_ = folder;
  const QString unread = journal_->UnreadLinesNotice(folder);
  const bool unread_is_new = unread != unread_notice_;
  unread_notice_ = unread;
  if (unread_is_new && !unread.isEmpty()) {
    problems.append(unread);
    qCInfo(lcShell).noquote() << unread;
  }
  if (!problems.isEmpty()) SetErrorMessage(problems.join(u' '));
  // A write whose file had to be read again whole (it holds directives, or records alike) reloads
  // in the middle of its turn. It announces its own change once whole, and that commit carries
  // its message; reopening the repository here would commit it first as "Update journal".
  const bool reload_inside_write =
      !folder.isEmpty() && folder == history_folder_ && journal_->IsWriting();
  if (!folder.isEmpty() && !reload_inside_write) {
    // A sync's merge left open by a crash is undone when the repository opens, after the journal
    // was read from the merge's files: read again what it put back.
    const bool merge_left =
        QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git/quintavel-sync-merge")));
    const bool had_repository = QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".git")));
    // Another journal, or this one opened again: whether its history takes changes is said
    // afresh by the opening below.
    if (folder != opened_folder_) without_history_ = false;
    opened_folder_ = folder;
    SetHistoryProblem(std::nullopt);
    const Result<> history = co_await WhileAlive(git_->InitializeAsync(folder, LifetimeToken()));
    // A repository made beforehand with `git init` and never committed to has no history yet
    // either: without its own first step, the first edit's commit would carry the whole folder.
    bool had_history = had_repository;
    if (history.IsOk() && had_repository) {
      const auto first = co_await WhileAlive(git_->GetHistoryAsync(0, 1, LifetimeToken()));
      had_history = !first.IsOk() || !first.Value().empty();
    }
    // A repository that cannot be opened (a broken HEAD, index or objects) turns history and
    // commits off: the strip says so rather than letting edits go uncommitted without a word.
    history_folder_ = history.IsOk() ? folder : QString();
    if (!history.IsOk()) {
      const QString message =
          QStringLiteral(
              "History is off: the git repository of %1 could not be opened (%2). "
              "Nothing is saved until it is repaired and the journal opened again, or until "
              "you choose to go on without history.")
              .arg(folder, history.Error().Message);
      history_message_ = message;
      SetErrorMessage(problems.isEmpty() ? message : problems.join(u' ') + u' ' + message);
      qCInfo(lcShell).noquote() << message;
      SetHistoryProblem(QStringLiteral("the repository could not be opened: ") +
                        history.Error().Message);
    }
    // A folder opened without a repository: the folder as it was found is the history's first
    // step, so that the first change the program makes can be undone on its own.
    if (history.IsOk() && !had_history) {
      const Result<> started =
          co_await WhileAlive(git_->CommitAsync(QStringLiteral("Start history"), LifetimeToken()));
      if (!started.IsOk()) OnCommitState(CommitStateEvent(started.Error().Message));
    }
    if (merge_left) co_await WhileAlive(journal_->ReloadAsync(LifetimeToken()));
  }
  // The journal takes edits once its history has started, so that the folder as it was found is
  // a step of its own, before the first change.
  SetIsJournalLoaded(true);
  qCInfo(lcShell).noquote() << "Journal loaded:" << path;
  if (std::exchange(show_register_on_load_, false)) NavigateToRecords();
}

}  // namespace quintavel
