#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Application/ValueObjects/JournalLocation.h"
#include "Application/ValueObjects/Section.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Ui/Services/CurrencyService.h"
#include "Ui/Services/IModalService.h"
#include "Ui/Services/JournalUiService.h"
#include "Ui/Services/Navigator.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/LayoutMode.h"
#include "Ui/ViewModels/ShowSectionRequested.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IJournalRepo;

// The main window's view model: which screen is shown (through the navigator), the layout mode
// that the window's width selects, the sidebar, the welcome state, the terms, the error strip,
// the start-up that opens the last journal, and the reaction to every journal load (the journal
// folder's git repository is opened or created before the load counts as done).
class MainViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString title READ Title NOTIFY titleChanged FINAL)
  Q_PROPERTY(QObject* currentView READ CurrentView NOTIFY currentViewChanged FINAL)
  Q_PROPERTY(QString currentSection READ CurrentSectionTitle NOTIFY currentSectionChanged FINAL)
  Q_PROPERTY(bool showWelcome READ ShowWelcome NOTIFY showWelcomeChanged FINAL)
  Q_PROPERTY(bool isPlanActive READ IsPlanActive NOTIFY isPlanActiveChanged FINAL)
  Q_PROPERTY(bool isRecordsActive READ IsRecordsActive NOTIFY isRecordsActiveChanged FINAL)
  Q_PROPERTY(bool isAccountsActive READ IsAccountsActive NOTIFY isAccountsActiveChanged FINAL)
  Q_PROPERTY(bool isReflectActive READ IsReflectActive NOTIFY isReflectActiveChanged FINAL)
  Q_PROPERTY(bool isHistoryActive READ IsHistoryActive NOTIFY isHistoryActiveChanged FINAL)
  Q_PROPERTY(bool isRulesActive READ IsRulesActive NOTIFY isRulesActiveChanged FINAL)
  Q_PROPERTY(bool isHarrowmintActive READ IsHarrowmintActive NOTIFY isHarrowmintActiveChanged FINAL)
  Q_PROPERTY(bool isSyncActive READ IsSyncActive NOTIFY isSyncActiveChanged FINAL)
  Q_PROPERTY(bool isSettingsActive READ IsSettingsActive NOTIFY isSettingsActiveChanged FINAL)
  // The LayoutMode's number: 0 phone, 1 tablet, 2 desktop.
  Q_PROPERTY(
      int layoutMode READ LayoutModeValue WRITE SetLayoutModeValue NOTIFY layoutModeChanged FINAL)
  Q_PROPERTY(bool isPhoneLayout READ IsPhoneLayout NOTIFY isPhoneLayoutChanged FINAL)
  Q_PROPERTY(bool isTabletLayout READ IsTabletLayout NOTIFY isTabletLayoutChanged FINAL)
  Q_PROPERTY(bool isSidebarOpen READ IsSidebarOpen WRITE SetIsSidebarOpen NOTIFY
                 isSidebarOpenChanged FINAL)
  Q_PROPERTY(bool isJournalLoaded READ IsJournalLoaded NOTIFY isJournalLoadedChanged FINAL)
  Q_PROPERTY(QString journalPath READ JournalPath NOTIFY journalPathChanged FINAL)
  Q_PROPERTY(
      QString errorMessage READ ErrorMessage WRITE SetErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(
      bool showTermsAcceptance READ ShowTermsAcceptance NOTIFY showTermsAcceptanceChanged FINAL)
  Q_PROPERTY(bool isTermsAccepted READ IsTermsAccepted WRITE SetIsTermsAccepted NOTIFY
                 isTermsAcceptedChanged FINAL)
  Q_PROPERTY(bool canImport READ CanImport NOTIFY canImportChanged FINAL)
  Q_PROPERTY(QString canImportTooltip READ CanImportTooltip NOTIFY canImportTooltipChanged FINAL)
  Q_PROPERTY(bool isDesktop READ IsDesktop CONSTANT FINAL)
  Q_PROPERTY(bool isBrowser READ IsBrowser CONSTANT FINAL)
  Q_PROPERTY(quintavel::JournalUiService* journals READ Journals CONSTANT FINAL)
  Q_PROPERTY(quintavel::IModalService* modals READ Modals CONSTANT FINAL)
  // The import service (its new-journal and import commands), or null while the program has
  // none.
  Q_PROPERTY(QObject* importService READ ImportService NOTIFY importServiceChanged FINAL)
  Q_PROPERTY(quintavel::Command* navigateToPlanCommand READ NavigateToPlanCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToRecordsCommand READ NavigateToRecordsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToAccountsCommand READ NavigateToAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToReportsCommand READ NavigateToReportsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToHistoryCommand READ NavigateToHistoryCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateToHarrowmintCommand READ NavigateToHarrowmintCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateToSyncCommand READ NavigateToSyncCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateToCloneCommand READ NavigateToCloneCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToSettingsCommand READ NavigateToSettingsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateToRulesCommand READ NavigateToRulesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* toggleSidebarCommand READ ToggleSidebarCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(bool isHistoryRefusingEdits READ IsHistoryRefusingEdits NOTIFY
                 isHistoryRefusingEditsChanged FINAL)
  Q_PROPERTY(
      quintavel::Command* goOnWithoutHistoryCommand READ GoOnWithoutHistoryCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* acceptTermsCommand READ AcceptTermsCommand CONSTANT FINAL)

 public:
  static const Section kPlan;
  static const Section kRecords;
  static const Section kAccounts;
  static const Section kReflect;
  static const Section kHistory;
  static const Section kRules;
  static const Section kHarrowmint;
  static const Section kSync;
  static const Section kSettings;
  static constexpr const char* kCanImportTooltip = "Open or create a journal first";
  static constexpr const char* kTermsOfServiceUrl = "https://quintavel.app/terms";
  static constexpr const char* kPrivacyPolicyUrl = "https://quintavel.app/privacy";

  MainViewModel(std::shared_ptr<IPlatformService> platform, std::shared_ptr<IJournalRepo> journal,
                std::shared_ptr<ISettingsService> settings, std::shared_ptr<IGitService> git,
                std::shared_ptr<IModalService> modals, std::shared_ptr<ScreenRegistry> screens,
                std::shared_ptr<JournalUiService> journals,
                std::shared_ptr<CurrencyService> currency, std::shared_ptr<Navigator> navigator,
                std::shared_ptr<IBus> bus, QObject* parent = nullptr);
  ~MainViewModel() override;

  QString Title() const { return navigator_->Title(); }
  ViewModelBase* CurrentView() const { return navigator_->CurrentView(); }
  Section CurrentSection() const { return navigator_->CurrentSection(); }
  QString CurrentSectionTitle() const { return CurrentSection().Title; }
  bool ShowWelcome() const { return CurrentView() == nullptr; }
  bool IsPlanActive() const { return CurrentSection() == kPlan; }
  bool IsRecordsActive() const { return CurrentSection() == kRecords; }
  bool IsAccountsActive() const { return CurrentSection() == kAccounts; }
  bool IsReflectActive() const { return CurrentSection() == kReflect; }
  bool IsHistoryActive() const { return CurrentSection() == kHistory; }
  bool IsRulesActive() const { return CurrentSection() == kRules; }
  bool IsHarrowmintActive() const { return CurrentSection() == kHarrowmint; }
  bool IsSyncActive() const { return CurrentSection() == kSync; }
  bool IsSettingsActive() const { return CurrentSection() == kSettings; }

  quintavel::LayoutMode LayoutMode() const { return layout_mode_; }
  void SetLayoutMode(quintavel::LayoutMode mode);
  int LayoutModeValue() const { return static_cast<int>(layout_mode_); }
  void SetLayoutModeValue(int mode);
  // For the main view: the mode of a width (LayoutConstants::GetLayoutMode) as its number.
  Q_INVOKABLE int layoutModeForWidth(double width) const {
    return static_cast<int>(LayoutConstants::GetLayoutMode(width));
  }
  bool IsPhoneLayout() const { return layout_mode_ == LayoutMode::Mobile; }
  bool IsTabletLayout() const { return layout_mode_ == LayoutMode::Tablet; }

  bool IsSidebarOpen() const { return is_sidebar_open_; }
  void SetIsSidebarOpen(bool open);
  bool IsJournalLoaded() const { return is_journal_loaded_; }
  QString JournalPath() const { return journal_path_; }
  QString ErrorMessage() const { return error_message_; }
  void SetErrorMessage(QString message);
  bool ShowTermsAcceptance() const { return show_terms_acceptance_; }
  bool IsTermsAccepted() const { return is_terms_accepted_; }
  void SetIsTermsAccepted(bool accepted);
  bool CanImport() const { return is_journal_loaded_; }
  QString CanImportTooltip() const { return QString::fromLatin1(kCanImportTooltip); }
  // The journal's history cannot take its changes and the user has not chosen to go on without
  // it: every journal write is refused until it can (or the user chooses so).
  bool IsHistoryRefusingEdits() const { return is_history_refusing_edits_; }
  bool IsDesktop() const { return true; }
  bool IsBrowser() const { return false; }

  JournalUiService* Journals() const { return journals_.get(); }
  IModalService* Modals() const { return modals_.get(); }
  QObject* ImportService() const { return import_service_.get(); }
  // The import service, once; its error messages go to the error strip like the journal
  // commands' do.
  void SetImportService(std::shared_ptr<ViewModelBase> import_service);
  const ScreenRegistry& Screens() const { return *screens_; }
  Navigator* GetNavigator() const { return navigator_.get(); }

  Command* NavigateToPlanCommand();
  Command* NavigateToRecordsCommand();
  Command* NavigateToAccountsCommand();
  Command* NavigateToReportsCommand();
  Command* NavigateToHistoryCommand();
  Command* NavigateToHarrowmintCommand();
  Command* NavigateToSyncCommand();
  Command* NavigateToCloneCommand();
  Command* NavigateToSettingsCommand();
  Command* NavigateToRulesCommand();
  Command* ToggleSidebarCommand();
  Command* DismissErrorCommand();
  // Lets the open journal take edits though its changes cannot be committed.
  Command* GoOnWithoutHistoryCommand();
  AsyncCommand* AcceptTermsCommand();

  void NavigateToPlan();
  void NavigateToRecords();
  void NavigateToAccounts();
  void NavigateToReports();
  void NavigateToHistory();
  void NavigateToHarrowmint();
  void NavigateToSync();
  void NavigateToClone();
  void NavigateToSettings();
  void NavigateToRules();

  // The terms overlay's links, opened in the user's browser.
  Q_INVOKABLE void openTermsOfService();
  Q_INVOKABLE void openPrivacyPolicy();

  // The main view's Control+Z and Control+Y: the history screen's undo or redo of the last
  // journal change; nothing while the program has no history screen. A failure goes to the
  // error strip.
  QCoro::Task<> UndoAsync();
  QCoro::Task<> RedoAsync();
  Q_INVOKABLE void undo() { StartAsync(UndoAsync()); }
  Q_INVOKABLE void redo() { StartAsync(RedoAsync()); }

  // A journal to open at start-up in place of the most recently opened one (the journal folder
  // given on the command line or in QUINTAVEL_JOURNAL).
  void SetStartupJournal(std::optional<JournalLocation> location) {
    startup_journal_ = std::move(location);
  }

  // Begins reading the journal the start opens (the startup journal, else the one opened last)
  // on a thread of its own while the window is made, when the terms are accepted; the start's
  // open takes that reading. Reads nothing before the terms are accepted.
  void BeginStartupJournalRead();

  // Start-up: shows the terms until they are accepted, otherwise opens the journal.
  QCoro::Task<> InitializeAsync();
  QCoro::Task<> ContinueInitializationAsync();
  QCoro::Task<> AcceptTermsAsync();

  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);
  void OnShowSectionRequested(const ShowSectionRequested& request);
  QCoro::Task<> OnNavigateToRecordsAfterImport();

 signals:
  void titleChanged();
  void currentViewChanged();
  void currentSectionChanged();
  void showWelcomeChanged();
  void isPlanActiveChanged();
  void isRecordsActiveChanged();
  void isAccountsActiveChanged();
  void isReflectActiveChanged();
  void isHistoryActiveChanged();
  void isRulesActiveChanged();
  void isHarrowmintActiveChanged();
  void isSyncActiveChanged();
  void isSettingsActiveChanged();
  void layoutModeChanged();
  void isPhoneLayoutChanged();
  void isTabletLayoutChanged();
  void isSidebarOpenChanged();
  void isJournalLoadedChanged();
  void journalPathChanged();
  void errorMessageChanged();
  void isHistoryRefusingEditsChanged();
  void showTermsAcceptanceChanged();
  void isTermsAcceptedChanged();
  void canImportChanged();
  void canImportTooltipChanged();
  void importServiceChanged();

 private:
  void OpenLink(const QString& url);
  void Show(const Screen& screen, const Section& section, const QString& title);
  void SetIsJournalLoaded(bool loaded);
  void SetJournalPath(QString path);
  void SetShowTermsAcceptance(bool show);
  void OnNavigatorChanged(const QString& name);
  void OnCollaboratorError(const QString& name);
  void OnImportServiceChanged(const QString& name);
  void OnCommitState(const CommitStateEvent& event);
  // Refuses the journal's edits with `problem` (the history cannot take them), or lets them
  // through again when none.
  void SetHistoryProblem(std::optional<QString> problem);

  std::shared_ptr<IPlatformService> platform_;
  std::shared_ptr<IJournalRepo> journal_;
  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IModalService> modals_;
  std::shared_ptr<ScreenRegistry> screens_;
  std::shared_ptr<JournalUiService> journals_;
  std::shared_ptr<CurrencyService> currency_;
  std::shared_ptr<Navigator> navigator_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ViewModelBase> import_service_;
  Subscriber journal_loaded_subscription_;
  Subscriber show_section_subscription_;
  Subscriber records_after_import_registration_;
  Subscriber commit_state_subscription_;

  quintavel::LayoutMode layout_mode_ = LayoutMode::Desktop;
  bool is_sidebar_open_ = true;
  bool is_journal_loaded_ = false;
  QString journal_path_;
  QString error_message_;
  bool is_history_refusing_edits_ = false;
  // The user chose to go on without history for the journal open now.
  bool without_history_ = false;
  // The strip's text for the history problem shown now, so that its clearing clears only it.
  QString history_message_;
  QString opened_folder_;
  // The unread-lines notice last said, and the journal folder it was said for.
  QString unread_notice_;
  QString unread_notice_folder_;
  bool show_terms_acceptance_ = false;
  bool is_terms_accepted_ = false;
  std::optional<JournalLocation> startup_journal_;
  // The start's open is under way: the register is shown as soon as this shell has taken the
  // load (the history opened), not once every screen has; they finish theirs out of sight.
  bool show_register_on_load_ = false;
  // The folder whose repository the last load opened; empty while history is off.
  QString history_folder_;

  Command* navigate_to_plan_command_ = nullptr;
  Command* navigate_to_records_command_ = nullptr;
  Command* navigate_to_accounts_command_ = nullptr;
  Command* navigate_to_reports_command_ = nullptr;
  Command* navigate_to_history_command_ = nullptr;
  Command* navigate_to_harrowmint_command_ = nullptr;
  Command* navigate_to_sync_command_ = nullptr;
  Command* navigate_to_clone_command_ = nullptr;
  Command* navigate_to_settings_command_ = nullptr;
  Command* navigate_to_rules_command_ = nullptr;
  Command* toggle_sidebar_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
  Command* go_on_without_history_command_ = nullptr;
  AsyncCommand* accept_terms_command_ = nullptr;
};

}  // namespace quintavel
