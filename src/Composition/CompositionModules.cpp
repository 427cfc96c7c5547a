/*
 * Registers the factories from which the application's object graph is built, from the file system
 * and event bus up to the main view model. A factory gets the composition back and resolves its
 * own dependencies from it, so the graph follows from the Resolve calls and not from a
 * hand-ordered construction list. Some factories name services that a later function registers, so
 * all modules have to be added before the first Resolve. The screens are joined to the shell by
 * callbacks that hold weak pointers and do nothing once their screen is gone. Stateful services
 * such as the journal repository and the bus must be resolved, not made anew, wherever they are
 * needed.
 */
#include "Composition/CompositionModules.h"

#include <QDir>

#include "Application/Contracts/IJournalService.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/JournalLocationResolver.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/EventWrapper.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Composition/CompositionDefaults.h"
#include "Composition/UiComposition.h"
#include "Infrastructure/Attachments/AttachmentEditor.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/DesktopAttachmentOpener.h"
#include "Infrastructure/Attachments/DesktopFileRevealer.h"
#include "Infrastructure/Attachments/NoCamera.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/Demo/FileDemoJournalService.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Harrowmint/HarrowmintService.h"
#include "Infrastructure/Import/CsvImporter.h"
#include "Infrastructure/Import/HledgerImportService.h"
#include "Infrastructure/Import/OfxImporter.h"
#include "Infrastructure/Import/SimpleFin/SimpleFinService.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Import/Ynab/YnabImporter.h"
#include "Infrastructure/Import/Ynab4/Ynab4Importer.h"
#include "Infrastructure/Import/YnabApi/YnabApiService.h"
#include "Infrastructure/Journal/JournalService.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RuleExecutionService.h"
#include "Infrastructure/Persistence/RulesRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Platform/DesktopPlatformService.h"
#include "Infrastructure/Pricing/AutoPriceFetcher.h"
#include "Infrastructure/Pricing/FrankfurterFetcher.h"
#include "Infrastructure/Pricing/PriceFetchService.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Infrastructure/Pricing/TwelveDataFetcher.h"
#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Infrastructure/Security/HarrowmintExecutablePath.h"
#include "Infrastructure/Security/PlatformKeychain.h"
#include "Infrastructure/Settings/CurrentJournalScope.h"
#include "Infrastructure/Settings/NullJournalStore.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Infrastructure/Sync/Auth/DesktopOAuthCallbackListener.h"
#include "Infrastructure/Sync/Auth/DropboxOAuth.h"
#include "Infrastructure/Sync/Auth/GitForgeOAuthService.h"
#include "Infrastructure/Sync/SyncRemoteFactory.h"
#include "Infrastructure/Sync/SyncService.h"
#include "Infrastructure/Updates/ReleaseFolderUpdater.h"
#include "Infrastructure/Updates/UpdateService.h"
#include "Ui/Services/CurrencyService.h"
#include "Ui/Services/JournalUiService.h"
#include "Ui/Services/ModalService.h"
#include "Ui/Services/Navigator.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"
#include "Ui/ViewModels/Harrowmint/HarrowmintViewModel.h"
#include "Ui/ViewModels/History/HistoryViewModel.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/Import/ImportService.h"
#include "Ui/ViewModels/Import/SimpleFinViewModel.h"
#include "Ui/ViewModels/Import/YnabApiViewModel.h"
#include "Ui/ViewModels/MainViewModel.h"
#include "Ui/ViewModels/Modals/ModalDialogFactories.h"
#include "Ui/ViewModels/Plan/PlanViewModel.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"
#include "Ui/ViewModels/Reports/IncomeExpenseViewModel.h"
#include "Ui/ViewModels/Reports/NetWorthReportViewModel.h"
#include "Ui/ViewModels/Reports/ReflectViewModel.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingBreakdownViewModel.h"
#include "Ui/ViewModels/Reports/SpendingTrendsViewModel.h"
#include "Ui/ViewModels/Rules/RulesViewModel.h"
#include "Ui/ViewModels/Settings/SettingsViewModel.h"
#include "Ui/ViewModels/Sync/SyncViewModel.h"

namespace quintavel {

namespace {

// The screen's load, started while the screen exists; the load itself stops when the screen
// goes away.
template <class T>
QCoro::Task<> LoadScreenAsync(const std::weak_ptr<T>& weak_screen) {
  // This is not a coroutine: it passes on the task that LoadAsync returns, and its strong pointer
  // is dropped on return, so it does not keep the screen alive during the load. The weak pointer
  // comes in by reference, which works because it is read before the function returns. Turned into
  // a coroutine, it could be left with a dangling reference after its first suspension.
  if (std::shared_ptr<T> screen = weak_screen.lock()) return screen->LoadAsync();
  // A screen that is already gone still yields a task, so callers can await the result without a
  // check of their own.
  return CompletedTask();
}

// Takes the place of the undo and redo tasks when the history screen is gone; awaiting it gives
// false, so the key press counts as not handled by the history.
QCoro::Task<bool> Nothing() { co_return false; }

// What every import screen hands on to the reviews it opens.
ImportReviewServices ResolveImportReviewServices(UiComposition& r) {
  // The bank-file, hledger, SimpleFIN and companion tool screens all get their pack here, so a
  // service added to it reaches the four of them at once. The designated initializers have to
  // follow the order in which the struct declares its members, or the code does not compile.
  return ImportReviewServices{.Records = r.Resolve<IRecordRepo>(),
                              .Accounts = r.Resolve<IAccountRepo>(),
                              .Bus = r.Resolve<IBus>(),
                              .Formatter = r.Resolve<ICurrencyFormatter>(),
                              .Rules = r.Resolve<IRulesRepo>(),
                              .Config = r.Resolve<IJournalConfigService>(),
                              .Files = r.Resolve<IFileSystem>()};
}

// A change of the journal folder made outside the journal's own files; the git service commits
// it with `message`.
QCoro::Task<> AnnounceJournalChangeAsync(std::shared_ptr<IBus> bus, QString message) {
  // Bus and message are taken by value so that the coroutine's frame owns them; the caller's
  // lambda may be gone before publishing ends. The event is a local of the same frame and
  // therefore stays alive until the awaited PublishCore has finished, even if a handler suspends.
  const JournalChangedEvent changed(std::move(message));
  co_await bus->PublishCore(changed);
}

}  // namespace

// This module does not stand alone. The budget repository needs IPriceRepo from AddPriceModule,
// and the journal service needs the git service from AddGitSyncModule and the dialog and platform
// services from AddShellServices. Those factories work only because they run after every module
// has been added.
void AddJournalModule(UiComposition& root) {
  // The path is wrapped in a type of its own so that it can be resolved by type like a service.
  // Settings, the demo journal, the companion tool and the credential store all read it from here,
  // so they agree on one folder under the user's home.
  root.Add<ApplicationFolder>([](UiComposition&) {
    return std::make_shared<ApplicationFolder>(
        ApplicationFolder{SettingsService::ApplicationFolderIn(QDir::homePath())});
  });
  root.Add<IBus>([](UiComposition&) { return std::make_shared<LocalBus>(); });
  root.Add<IFileSystem>([](UiComposition&) { return std::make_shared<DesktopFileSystem>(); });
  // Registered under the concrete class because the other repositories and the bulk services ask
  // for JournalRepo itself, while the modal layer, the history and the main view model ask for the
  // interface through the alias. The second lambda is the clean-up step for this object; a plain
  // destructor call would not run Dispose by way of the composition.
  root.Add<JournalRepo>(
      [](UiComposition& r) {
        return std::make_shared<JournalRepo>(r.Resolve<IFileSystem>(), r.Resolve<IBus>());
      },
      [](JournalRepo& journal) { journal.Dispose(); });
  root.AddAlias<IJournalRepo, JournalRepo>();
  root.Add<ISettingsService>([](UiComposition& r) {
    return std::make_shared<SettingsService>(r.Resolve<ApplicationFolder>()->Path);
  });
  root.Add<ICurrencyFormatter>(
      [](UiComposition&) { return std::make_shared<CurrencyFormatter>(); });
  root.Add<JournalSerializer>([](UiComposition& r) {
    return std::make_shared<JournalSerializer>(r.Resolve<ICurrencyFormatter>());
  });
  // AccountRepo, BudgetRepo, the price fetch service and the attachment editor take the concrete
  // class, and the view models take IRecordRepo. Both names have to lead to the same repository,
  // or a record written through one would not be known to the other.
  root.Add<RecordRepo>([](UiComposition& r) {
    return std::make_shared<RecordRepo>(r.Resolve<JournalRepo>(), r.Resolve<IFileSystem>(),
                                        r.Resolve<JournalSerializer>(), r.Resolve<IBus>());
  });
  root.AddAlias<IRecordRepo, RecordRepo>();
  // Dependencies among the repositories run one way: records build on the journal, accounts on
  // records, and budgets on both. A Resolve in the opposite direction would make the factories
  // call each other in a circle. C++ also leaves the order of evaluating these arguments open, so
  // no factory may count on one of its arguments being resolved before another.
  root.Add<IAccountRepo>([](UiComposition& r) {
    return std::make_shared<AccountRepo>(r.Resolve<JournalRepo>(), r.Resolve<IFileSystem>(),
                                         r.Resolve<JournalSerializer>(), r.Resolve<RecordRepo>(),
                                         r.Resolve<IBus>());
  });
  root.Add<IBudgetRepo>([](UiComposition& r) {
    return std::make_shared<BudgetRepo>(r.Resolve<JournalRepo>(), r.Resolve<IAccountRepo>(),
                                        r.Resolve<RecordRepo>(), r.Resolve<IFileSystem>(),
                                        r.Resolve<JournalSerializer>(), r.Resolve<IBus>(),
                                        r.Resolve<ICurrencyFormatter>(), r.Resolve<IPriceRepo>());
  });
  // Three names lead to this repository: the concrete class for the sync service and the rules,
  // IJournalConfigService for readers of the journal's configuration, and ISyncConfigRepo for the
  // sync screen. A second instance would have its own lock, and saves from the two could then
  // overlap.
  root.Add<SyncConfigRepo>([](UiComposition& r) {
    // Only a weak pointer goes into the path callback, so the configuration repository does not
    // prolong the life of the journal repository through it.
    std::weak_ptr<JournalRepo> journal = r.Resolve<JournalRepo>();
    return std::make_shared<SyncConfigRepo>(
        [journal] {
          // The main journal path is read on each call and not stored, so after another journal is
          // opened the next call already gives the new path. A repository that is gone and a
          // journal without a main path both come out as a default QString, so the caller has just
          // one case for no journal.
          const auto loaded = journal.lock();
          return loaded ? loaded->MainJournalPath().value_or(QString()) : QString();
        },
        r.Resolve<IFileSystem>(),
        [bus = r.Resolve<IBus>()](QString message) {
          // The lambda only forwards. Its captured bus is copied into the coroutine's parameters,
          // so the publishing task does not depend on this closure staying alive.
          return AnnounceJournalChangeAsync(bus, std::move(message));
        });
  });
  root.AddAlias<IJournalConfigService, SyncConfigRepo>();
  root.AddAlias<ISyncConfigRepo, SyncConfigRepo>();
  root.Add<IResizesImage>([](UiComposition&) {
    // Both limits are fixed here and do not come from the settings, so changing them takes a
    // rebuild. The argument comments matter, since two bare integers would be easy to swap
    // unnoticed.
    return std::make_shared<SkiaImageResizer>(/*max_edge=*/2048, /*jpeg_quality=*/82);
  });
  root.Add<IAttachmentService>([](UiComposition& r) {
    return std::make_shared<AttachmentService>(r.Resolve<IFileSystem>(), r.Resolve<JournalRepo>(),
                                               r.Resolve<IResizesImage>());
  });
  root.Add<IDemoJournalService>([](UiComposition& r) {
    return std::make_shared<FileDemoJournalService>(r.Resolve<ApplicationFolder>()->Path);
  });
  // The journal service is the one factory that asks for this scope; it is registered on its own
  // so that the same object can also be resolved by type.
  root.Add<CurrentJournalScope>(
      [](UiComposition&) { return std::make_shared<CurrentJournalScope>(); });
  root.Add<JournalLocationResolver>([](UiComposition&) {
    // The journal service and the sync screen both resolve this registration, so a location is
    // worked out by one resolver on either path.
    return std::make_shared<JournalLocationResolver>(QString(),
                                                     std::make_shared<NullJournalStore>());
  });
  root.Add<IJournalService>([](UiComposition& r) {
    // The longest dependency chain of the module starts here: resolving the journal service also
    // brings in settings, git, dialogs, platform, and the demo journal. None of these may resolve
    // IJournalService in return, or making either one would never end.
    return std::make_shared<JournalService>(
        r.Resolve<IFileSystem>(), r.Resolve<IDialogService>(), r.Resolve<JournalRepo>(),
        r.Resolve<ISettingsService>(), r.Resolve<IGitService>(), r.Resolve<IDemoJournalService>(),
        r.Resolve<ICurrencyFormatter>(), r.Resolve<IPlatformService>(),
        r.Resolve<JournalLocationResolver>(), r.Resolve<CurrentJournalScope>(), r.Resolve<IBus>());
  });
}

// Holds the git service alone. The service that syncs with remotes, its sign-in helpers and its
// screen are registered by AddScreenModule.
void AddGitSyncModule(UiComposition& root) {
  root.Add<IGitService>([](UiComposition& r) {
    return std::make_shared<GitService>(r.Resolve<ISettingsService>(), r.Resolve<IBus>());
  });
}

// More than prices depends on this module: the HTTP client factory is also used by updates, sync,
// sign-in and the online imports, and the credential store by the settings, sync and import
// screens.
void AddPriceModule(UiComposition& root) {
  // No base address is passed, so the two named clients carry none, and callers have to supply
  // complete addresses with their requests.
  root.Add<IHttpClientFactory>(
      [](UiComposition&) { return CompositionDefaults::DefaultHttpClientFactory(); });
  root.Add<IHarrowmintService>([](UiComposition& r) {
    return std::make_shared<HarrowmintService>(r.Resolve<ISettingsService>(),
                                               r.Resolve<IHttpClientFactory>(),
                                               r.Resolve<ApplicationFolder>()->Path);
  });
  root.Add<ICredentialStore>([](UiComposition& r) {
    // Bank logins go through the companion tool wherever the user has put it.
    std::weak_ptr<IHarrowmintService> weak_tool = r.Resolve<IHarrowmintService>();
    // The folder is copied into a local so that the lambda below can own it. Capturing the
    // composition reference instead would tie a long-lived callback to a parameter of this
    // factory.
    const QString folder = r.Resolve<ApplicationFolder>()->Path;
    return std::make_shared<HarrowmintCredentialStore>(
        [weak_tool, folder] {
          // The path is asked for inside the callback and not captured as a value, so each call
          // gets the path the service holds at that moment, including one changed since start-up.
          // If the service is gone, the path is worked out from the application folder alone, with
          // no user choice (std::nullopt).
          const auto tool = weak_tool.lock();
          return tool ? tool->EffectiveExecutablePath()
                      : HarrowmintExecutablePath(std::nullopt, folder);
        },
        CreatePlatformKeychain());
  });
  root.Add<IPriceRepo>([](UiComposition& r) {
    // The prices file is written as every journal file is, through the journal's write path.
    std::shared_ptr<JournalRepo> journal = r.Resolve<JournalRepo>();
    // Guard returns a file system that goes through the journal repository, and the writer below
    // receives only that one. Passing it the plain IFileSystem would compile just as well, but
    // price writes would then miss the steps the other journal writes go through.
    std::shared_ptr<IFileSystem> files = journal->Guard(r.Resolve<IFileSystem>());
    return std::make_shared<PriceRepo>(journal, r.Resolve<IBus>(),
                                       std::make_shared<PricesJournalWriter>(std::move(files)));
  });
  // One context for every report: each load asks it for a fresh currency and rate source.
  root.Add<ReportCurrencyContext>([](UiComposition& r) {
    // The seven reports take this context and not the price repository and formatter one by one,
    // so how a report obtains its rates can be changed in this one place.
    return std::make_shared<ReportCurrencyContext>(r.Resolve<IPriceRepo>(),
                                                   r.Resolve<ICurrencyFormatter>());
  });
  root.Add<IPriceFetchService>([](UiComposition& r) {
    // A new price source is added to this list. The two concrete pointers are converted to the
    // common interface here, which is why the vector's element type is spelled out. Frankfurter
    // gets just the HTTP clients, while Twelve Data also gets the credential store.
    std::vector<std::shared_ptr<IPriceFetcher>> fetchers{
        std::make_shared<FrankfurterPriceFetcher>(r.Resolve<IHttpClientFactory>()),
        std::make_shared<TwelveDataPriceFetcher>(r.Resolve<IHttpClientFactory>(),
                                                 r.Resolve<ICredentialStore>())};
    return std::make_shared<PriceFetchService>(std::move(fetchers), r.Resolve<RecordRepo>(),
                                               r.Resolve<IPriceRepo>(),
                                               r.Resolve<ICurrencyFormatter>());
  });
  // No other factory takes the automatic fetcher as a dependency, so building the screens does not
  // bring it into being; it has to be resolved by its own type. Like the journal repository it
  // comes with a clean-up lambda, so that Dispose can be called on it at the end.
  root.Add<AutoPriceFetcher>(
      [](UiComposition& r) {
        return std::make_shared<AutoPriceFetcher>(
            r.Resolve<IPriceFetchService>(), r.Resolve<IJournalConfigService>(), r.Resolve<IBus>());
      },
      [](AutoPriceFetcher& fetcher) { fetcher.Dispose(); });
}

void AddUpdateModule(UiComposition& root) {
  // The updater runs on its default options. The update service sees it only through
  // IApplicationUpdater, so another way of updating can be put in by changing the alias and this
  // registration, without touching the service or the settings screen.
  root.Add<ReleaseFolderUpdater>([](UiComposition& r) {
    return std::make_shared<ReleaseFolderUpdater>(r.Resolve<IHttpClientFactory>(),
                                                  ReleaseFolderUpdater::Options{});
  });
  root.AddAlias<IApplicationUpdater, ReleaseFolderUpdater>();
  root.Add<IUpdateService>([](UiComposition& r) {
    return std::make_shared<UpdateService>(r.Resolve<IApplicationUpdater>());
  });
}

namespace {

// The dialogs, the platform, the modal layer and the navigator every screen uses.
void AddShellServices(UiComposition& root) {
  // The factories ask for dialogs through the interface; the concrete name stays resolvable for
  // code that needs the desktop class itself.
  root.Add<DesktopDialogService>(
      [](UiComposition&) { return std::make_shared<DesktopDialogService>(); });
  root.AddAlias<IDialogService, DesktopDialogService>();
  root.Add<IPlatformService>([](UiComposition& r) {
    return std::make_shared<DesktopPlatformService>(r.Resolve<IDialogService>());
  });
  root.Add<IModalService>([](UiComposition& r) {
    // One attachment service is resolved once and given to the factory, the opener, the revealer
    // and the editor, so an attachment added in the editor is looked up by the same service that
    // later opens or reveals it.
    auto attachments = r.Resolve<IAttachmentService>();
    // The members are filled by position, so their order must match the struct. The first one
    // takes the record repository as an interface and the editor takes the concrete class; through
    // the alias the two are meant to be the same object.
    AttachmentViewModelFactory factory{
        r.Resolve<IRecordRepo>(),
        attachments,
        std::make_shared<DesktopAttachmentOpener>(attachments),
        std::make_shared<DesktopFileRevealer>(attachments),
        r.Resolve<IBus>(),
        std::make_shared<AttachmentEditor>(attachments, r.Resolve<RecordRepo>(),
                                           r.Resolve<IDialogService>(),
                                           std::make_shared<NoCamera>())};
    // The bus is passed dereferenced, not as a shared pointer, so this argument gives the modal
    // service no share in owning it. The composition has to keep the bus alive for as long as the
    // modal service exists. The other services are passed as shared pointers.
    return std::make_shared<ModalService>(r.Resolve<IFileSystem>(), std::move(factory),
                                          r.Resolve<IPriceRepo>(), r.Resolve<ISettingsService>(),
                                          r.Resolve<IJournalRepo>(), *r.Resolve<IBus>(),
                                          MakeModalDialogs());
  });
  // The import service and the main view model both resolve the navigator. They have to get the
  // same object, or a navigation begun by an import would not reach the main view.
  root.Add<Navigator>([](UiComposition&) { return std::make_shared<Navigator>(); });
}

// The register and the services it writes through.
void AddRegisterScreen(UiComposition& root) {
  // Bulk writes are used from two sides: the rename service below and the rule runner in
  // AddRulesScreen. That screen therefore depends on this function having been called too.
  root.Add<BulkWriteService>([](UiComposition& r) {
    return std::make_shared<BulkWriteService>(r.Resolve<JournalRepo>(), r.Resolve<IFileSystem>(),
                                              r.Resolve<JournalSerializer>(), r.Resolve<IBus>());
  });
  root.Add<BulkRenameService>([](UiComposition& r) {
    return std::make_shared<BulkRenameService>(r.Resolve<JournalRepo>(),
                                               r.Resolve<BulkWriteService>());
  });
  root.AddAlias<IBulkRenameService, BulkRenameService>();
  root.Add<RecordsViewModel>([](UiComposition& r) {
    return std::make_shared<RecordsViewModel>(r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(),
                                              r.Resolve<IBulkRenameService>(),
                                              r.Resolve<IAttachmentService>(), r.Resolve<IBus>());
  });
}

// The plan and the accounts screens.
void AddPlanAndAccountsScreens(UiComposition& root) {
  root.Add<PlanViewModel>([](UiComposition& r) {
    return std::make_shared<PlanViewModel>(r.Resolve<IBudgetRepo>(), r.Resolve<IAccountRepo>(),
                                           r.Resolve<IBus>(), r.Resolve<IPriceFetchService>());
  });
  root.Add<AccountsViewModel>([](UiComposition& r) {
    return std::make_shared<AccountsViewModel>(r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(),
                                               r.Resolve<IBus>());
  });
}

// The rules screen, its repository and the runner of the rules.
void AddRulesScreen(UiComposition& root) {
  root.Add<RulesRepo>([](UiComposition& r) {
    // The one configuration repository, so its lock covers the rules' saves too.
    auto config = r.Resolve<SyncConfigRepo>();
    // The configuration pointer is moved because this is its last use; the repository goes on
    // sharing the object with the sync service and the configuration readers.
    return std::make_shared<RulesRepo>(r.Resolve<JournalRepo>(), r.Resolve<IFileSystem>(),
                                       std::move(config));
  });
  root.AddAlias<IRulesRepo, RulesRepo>();
  // The runner gets the bulk write service and not the record repository, so records changed by
  // rules are written along the same path as a bulk rename.
  root.Add<RuleExecutionService>([](UiComposition& r) {
    return std::make_shared<RuleExecutionService>(r.Resolve<JournalRepo>(),
                                                  r.Resolve<BulkWriteService>());
  });
  root.AddAlias<IRuleExecutionService, RuleExecutionService>();
  root.Add<RulesViewModel>([](UiComposition& r) {
    return std::make_shared<RulesViewModel>(r.Resolve<IRulesRepo>(),
                                            r.Resolve<IRuleExecutionService>(),
                                            r.Resolve<IRecordRepo>(), r.Resolve<IBus>());
  });
}

// The history and the settings screens.
void AddHistoryAndSettingsScreens(UiComposition& root) {
  root.Add<HistoryViewModel>([](UiComposition& r) {
    return std::make_shared<HistoryViewModel>(r.Resolve<IGitService>(), r.Resolve<IJournalRepo>(),
                                              r.Resolve<IBus>());
  });
  root.Add<SettingsViewModel>([](UiComposition& r) {
    // The theme is applied through a callback, which keeps the view model free of a direct tie to
    // ThemeService. The lambda captures nothing and asks for the current theme service when it is
    // called, so it can be created before any theme has been applied.
    return std::make_shared<SettingsViewModel>(
        r.Resolve<IDialogService>(), r.Resolve<IPlatformService>(), r.Resolve<ISettingsService>(),
        r.Resolve<IUpdateService>(), r.Resolve<IHarrowmintService>(),
        r.Resolve<ICurrencyFormatter>(), r.Resolve<IJournalConfigService>(),
        r.Resolve<IGitService>(), r.Resolve<IBus>(), r.Resolve<ICredentialStore>(),
        JournalStorageModel{},
        [](const QString& theme) { ThemeService::Current().ApplyTheme(theme); });
  });
}

// The spending breakdown, spending trends and income-versus-expense reports.
void AddSpendingReportScreens(UiComposition& root) {
  root.Add<SpendingBreakdownViewModel>([](UiComposition& r) {
    return std::make_shared<SpendingBreakdownViewModel>(
        r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(), r.Resolve<IBus>(),
        r.Resolve<ReportCurrencyContext>());
  });
  // Unlike its two neighbours, this report is given no bus, so it is not handed the means to
  // subscribe to journal events. The cash flow and buffer reports are built the same way.
  root.Add<SpendingTrendsViewModel>([](UiComposition& r) {
    return std::make_shared<SpendingTrendsViewModel>(
        r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(), r.Resolve<ReportCurrencyContext>());
  });
  root.Add<IncomeExpenseViewModel>([](UiComposition& r) {
    return std::make_shared<IncomeExpenseViewModel>(r.Resolve<IRecordRepo>(),
                                                    r.Resolve<IAccountRepo>(), r.Resolve<IBus>(),
                                                    r.Resolve<ReportCurrencyContext>());
  });
}

// The cash flow report and the Reflect section over every report (net worth, gains and buffering
// come from AddBalanceReportsModule).
void AddReflectScreen(UiComposition& root) {
  root.Add<CashFlowViewModel>([](UiComposition& r) {
    return std::make_shared<CashFlowViewModel>(r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(),
                                               r.Resolve<ReportCurrencyContext>());
  });
  // The Reflect section: the seven reports in the order of its selector.
  root.Add<ReflectViewModel>([](UiComposition& r) {
    // The arguments are matched by type, so a wrong order fails to compile instead of showing the
    // wrong report. Three of the seven come from AddBalanceReportsModule, which is added after
    // this one; without that module this factory cannot get its arguments.
    return std::make_shared<ReflectViewModel>(
        r.Resolve<NetWorthReportViewModel>(), r.Resolve<SpendingBreakdownViewModel>(),
        r.Resolve<SpendingTrendsViewModel>(), r.Resolve<IncomeExpenseViewModel>(),
        r.Resolve<CashFlowViewModel>(), r.Resolve<BufferDaysViewModel>(),
        r.Resolve<GainLossReportViewModel>(), r.Resolve<IBus>());
  });
}

// The companion bank tool's screen.
void AddBankToolScreen(UiComposition& root) {
  root.Add<HarrowmintViewModel>([](UiComposition& r) {
    return std::make_shared<HarrowmintViewModel>(
        r.Resolve<IHarrowmintService>(), r.Resolve<ICredentialStore>(),
        ResolveImportReviewServices(r), r.Resolve<IDialogService>());
  });
}

void AddSyncService(UiComposition& root) {
  // The sync service takes the same configuration repository as the rules, so the remotes it reads
  // and the rules' saves are kept behind one lock. The remote factory, its ConfigService and the
  // conflict analysis are made here for this service alone and cannot be resolved by anyone else.
  root.Add<SyncService>([](UiComposition& r) {
    auto config = r.Resolve<SyncConfigRepo>();
    auto factory = std::make_shared<SyncRemoteFactory>(
        r.Resolve<IHttpClientFactory>(), r.Resolve<ICredentialStore>(),
        std::make_shared<ConfigService>(r.Resolve<IBus>()));
    return std::make_shared<SyncService>(
        r.Resolve<ICredentialStore>(), std::move(config), r.Resolve<IGitService>(),
        r.Resolve<IFileSystem>(), std::move(factory), std::make_shared<ConflictAnalysisService>());
  });
}

// Sign-in: the loopback listener is shared by every redirect flow (one at a time); the
// exchanges go straight to the forge or Dropbox, never through the CORS proxy.
void AddSignInServices(UiComposition& root) {
  // The listener is a registration of its own, and not made inside the forge service, so that a
  // flow which needs a redirect resolves this one and does not open a second listener beside it.
  root.Add<IOAuthCallbackListener>(
      [](UiComposition&) { return std::make_shared<DesktopOAuthCallbackListener>(); });
  root.Add<IGitForgeOAuthService>([](UiComposition& r) {
    return std::make_shared<GitForgeOAuthService>(r.Resolve<IHttpClientFactory>(),
                                                  r.Resolve<IOAuthCallbackListener>());
  });
  root.Add<IDropboxOAuthService>([](UiComposition& r) {
    // Just the HTTP clients go in: unlike the forge service, this one is handed no callback
    // listener.
    return std::make_shared<DropboxOAuthService>(r.Resolve<IHttpClientFactory>());
  });
}

void AddSyncScreen(UiComposition& root) {
  root.Add<SyncViewModel>([](UiComposition& r) {
    // The services are assigned by name and not passed in a long argument list, so two of them
    // cannot change places unnoticed. The compiler does not check that the list is complete,
    // though: a member added to the struct keeps its default value until it is also assigned here.
    SyncViewModel::Services services;
    services.ForgeOAuth = r.Resolve<IGitForgeOAuthService>();
    services.DropboxOAuth = r.Resolve<IDropboxOAuthService>();
    services.Sync = r.Resolve<SyncService>();
    services.Secrets = r.Resolve<ICredentialStore>();
    services.Dialogs = r.Resolve<IDialogService>();
    services.Platform = r.Resolve<IPlatformService>();
    // This is a second ConfigService, separate from the one in the sync service's remote factory;
    // what the two are given in common is the bus.
    services.Config = std::make_shared<ConfigService>(r.Resolve<IBus>());
    services.Locations = r.Resolve<JournalLocationResolver>();
    services.Journals = r.Resolve<IJournalService>();
    services.Files = r.Resolve<IFileSystem>();
    services.Bus = r.Resolve<IBus>();
    // ISyncConfigRepo is an alias of SyncConfigRepo, so the remotes handled on this screen are the
    // ones the sync service works with.
    services.Remotes = r.Resolve<ISyncConfigRepo>();
    return std::make_shared<SyncViewModel>(std::move(services));
  });
}

// The register's screen (showing it loads again only when the journal changed) and its full load,
// which an import asks for.
void SetRegisterScreen(UiComposition& r, ScreenRegistry& screens) {
  std::shared_ptr<RecordsViewModel> records = r.Resolve<RecordsViewModel>();
  std::weak_ptr<RecordsViewModel> weak_records = records;
  // The Screen owns the view model through its strong pointer, while the callback next to it holds
  // a weak one. With a strong capture, any copy of the callback would keep the register alive
  // after its Screen is gone.
  screens.Records =
      Screen{records, [weak_records]() -> QCoro::Task<> {
               const auto register_screen = weak_records.lock();
               return register_screen ? register_screen->ShowAsync() : CompletedTask();
             }};
  // Calls LoadAsync where the screen's own callback calls ShowAsync. An import needs the full
  // load, because ShowAsync may decide that there is nothing to reload.
  screens.LoadRecords = [weak_records]() -> QCoro::Task<> {
    const auto register_screen = weak_records.lock();
    return register_screen ? register_screen->LoadAsync() : CompletedTask();
  };
}

// A section whose screen loads each time it is shown.
template <class T>
Screen LoadingScreen(UiComposition& r) {
  // T needs a LoadAsync that returns QCoro::Task<>. The history and sync screens do not use this
  // helper because they need the weak pointer again for further callbacks, and the register does
  // not because showing it calls ShowAsync.
  std::shared_ptr<T> screen = r.Resolve<T>();
  std::weak_ptr<T> weak_screen = screen;
  return Screen{screen, [weak_screen] { return LoadScreenAsync(weak_screen); }};
}

// The history's screen and the undo and redo keys of every section.
void SetHistoryScreen(UiComposition& r, ScreenRegistry& screens) {
  std::shared_ptr<HistoryViewModel> history = r.Resolve<HistoryViewModel>();
  std::weak_ptr<HistoryViewModel> weak_history = history;
  screens.History = Screen{history, [weak_history] { return LoadScreenAsync(weak_history); }};
  // The keys work from any section because the callback goes to the history view model directly,
  // whether or not its screen is showing. If that view model is gone the task gives false, the
  // same type of answer as an undo that was not carried out.
  screens.TryUndo = [weak_history]() -> QCoro::Task<bool> {
    const auto screen = weak_history.lock();
    return screen ? screen->TryUndoAsync() : Nothing();
  };
  screens.TryRedo = [weak_history]() -> QCoro::Task<bool> {
    const auto screen = weak_history.lock();
    return screen ? screen->TryRedoAsync() : Nothing();
  };
}

// The sync screen and its clone mode, which the journal menus start.
void SetSyncScreen(UiComposition& r, ScreenRegistry& screens) {
  std::shared_ptr<SyncViewModel> sync = r.Resolve<SyncViewModel>();
  std::weak_ptr<SyncViewModel> weak_sync = sync;
  screens.Sync = Screen{sync, [weak_sync] { return LoadScreenAsync(weak_sync); }};
  // The completion is taken by value because it is copied into a handler that runs long after this
  // call has returned, when the clone is done.
  screens.SetSyncCloneMode = [weak_sync](bool clone_mode,
                                         ScreenRegistry::CloneCompletion on_cloned) {
    const auto screen = weak_sync.lock();
    if (!screen) return;
    // The handler is set before clone mode is switched on, so the mode never starts without it.
    // When no completion is given, for example on leaving clone mode, a handler set earlier stays
    // in place.
    if (on_cloned) {
      // A chosen entry file is opened as the journal's location itself.
      screen->SetOnJournalCloned(
          [on_cloned](JournalLocation location, std::optional<QString> entry) {
            // With an entry of /home/me/books/main.journal, the location becomes LocalPath with
            // exactly that path, and whatever location the clone reported is dropped. With
            // std::nullopt the reported location is passed on unchanged.
            if (entry) location = JournalLocation::LocalPath{*entry};
            return on_cloned(std::move(location));
          });
    }
    screen->SetIsCloneMode(clone_mode);
  };
}

// The nine screens of the sections.
void AddScreenRegistry(UiComposition& root) {
  // Making the registry resolves all nine section view models and, through the Reflect section,
  // the seven reports as well. A fault in any of their factories therefore shows up here, and not
  // when the user first opens that section. Their loads do not start yet; they wait in the
  // callbacks.
  root.Add<ScreenRegistry>([](UiComposition& r) {
    ScreenRegistry screens;
    SetRegisterScreen(r, screens);
    screens.Plan = LoadingScreen<PlanViewModel>(r);
    screens.Accounts = LoadingScreen<AccountsViewModel>(r);
    screens.Reflect = LoadingScreen<ReflectViewModel>(r);
    screens.Rules = LoadingScreen<RulesViewModel>(r);
    SetHistoryScreen(r, screens);
    screens.Harrowmint = LoadingScreen<HarrowmintViewModel>(r);
    screens.Settings = LoadingScreen<SettingsViewModel>(r);
    SetSyncScreen(r, screens);
    // The callbacks capture weak pointers to view models and nothing that points into the local
    // registry, which is why it can be moved into the shared one. A callback that captured screens
    // by reference would dangle from here on.
    return std::make_shared<ScreenRegistry>(std::move(screens));
  });
}

// The services of the main view's journal menus and currency.
void AddShellUiServices(UiComposition& root) {
  root.Add<JournalUiService>([](UiComposition& r) {
    return std::make_shared<JournalUiService>(r.Resolve<IJournalService>(),
                                              r.Resolve<IDialogService>(),
                                              r.Resolve<IPlatformService>(), r.Resolve<IBus>());
  });
  // Takes the formatter that the serializer, the importers and the price services also resolve,
  // and so must not be given one of its own.
  root.Add<CurrencyService>([](UiComposition& r) {
    return std::make_shared<CurrencyService>(r.Resolve<IJournalConfigService>(),
                                             r.Resolve<ICurrencyFormatter>(), r.Resolve<IBus>());
  });
}

// The bank-file import.
void AddBankFileImport(UiComposition& root) {
  root.Add<ICsvImporter>(
      [](UiComposition& r) { return std::make_shared<CsvImporter>(r.Resolve<IFileSystem>()); });
  root.Add<IOfxImporter>(
      [](UiComposition& r) { return std::make_shared<OfxImporter>(r.Resolve<IFileSystem>()); });
  // The view model is resolved by the import service, not by the screen registry, because an
  // import page is opened from the menus and is not one of the nine sections.
  root.Add<BankFileImportViewModel>([](UiComposition& r) {
    return std::make_shared<BankFileImportViewModel>(
        r.Resolve<ICsvImporter>(), r.Resolve<IOfxImporter>(), r.Resolve<IDialogService>(),
        ResolveImportReviewServices(r));
  });
}

// The hledger import.
void AddHledgerImport(UiComposition& root) {
  root.Add<IHledgerImportService>([](UiComposition& r) {
    // The service gets a parser of its own by value, so parsing a foreign hledger file shares no
    // parser object with the open journal.
    return std::make_shared<HledgerImportService>(r.Resolve<IFileSystem>(), JournalParser());
  });
  root.Add<HledgerImportViewModel>([](UiComposition& r) {
    return std::make_shared<HledgerImportViewModel>(r.Resolve<IHledgerImportService>(),
                                                    r.Resolve<IDialogService>(),
                                                    ResolveImportReviewServices(r));
  });
}

// The YNAB importers and the diff of a repeated YNAB import.
void AddYnabImport(UiComposition& root) {
  root.Add<IYnabImporter>([](UiComposition& r) {
    return std::make_shared<YnabImporter>(r.Resolve<IFileSystem>(),
                                          r.Resolve<ICurrencyFormatter>());
  });
  root.Add<IYnab4Importer>([](UiComposition& r) {
    return std::make_shared<Ynab4Importer>(r.Resolve<IFileSystem>(),
                                           r.Resolve<ICurrencyFormatter>());
  });
  // The diff gets the serializer with which the repositories write the journal, so both sides of a
  // comparison can be put into the same text form.
  root.Add<YnabDiffService>([](UiComposition& r) {
    return std::make_shared<YnabDiffService>(r.Resolve<JournalSerializer>());
  });
  root.AddAlias<IYnabDiffService, YnabDiffService>();
}

// The SimpleFIN and YNAB web-API pages.
void AddOnlineImportScreens(UiComposition& root) {
  root.Add<ISimpleFinService>([](UiComposition& r) {
    return std::make_shared<SimpleFinService>(r.Resolve<IHttpClientFactory>());
  });
  root.Add<SimpleFinViewModel>([](UiComposition& r) {
    return std::make_shared<SimpleFinViewModel>(r.Resolve<ISimpleFinService>(),
                                                r.Resolve<ICredentialStore>(),
                                                ResolveImportReviewServices(r));
  });
  root.Add<IYnabApiService>([](UiComposition& r) {
    return std::make_shared<YnabApiService>(r.Resolve<IHttpClientFactory>(),
                                            r.Resolve<ICurrencyFormatter>());
  });
  // Takes the record repository alone and not the review pack of the SimpleFIN page, so a service
  // added to that pack does not arrive here.
  root.Add<YnabApiViewModel>([](UiComposition& r) {
    return std::make_shared<YnabApiViewModel>(
        r.Resolve<IYnabApiService>(), r.Resolve<ICredentialStore>(), r.Resolve<IRecordRepo>());
  });
}

// The import service behind the import menus.
void AddImportService(UiComposition& root) {
  root.Add<ImportService>([](UiComposition& r) {
    // The service is completed in steps: the constructor takes what the file imports need, and the
    // setters below add YNAB and the online pages. All of them run before the pointer is returned,
    // so whoever resolves the service gets it fully wired.
    auto service = std::make_shared<ImportService>(
        r.Resolve<Navigator>(), r.Resolve<IBus>(), r.Resolve<IJournalService>(),
        r.Resolve<ICurrencyFormatter>(), r.Resolve<BankFileImportViewModel>(),
        r.Resolve<IDialogService>(), r.Resolve<IHledgerImportService>(),
        r.Resolve<HledgerImportViewModel>());
    // The YNAB importers are passed as services, with the repositories needed to review their
    // result, and not as a ready view model like the bank-file and hledger imports.
    service->SetYnabServices(
        ImportService::YnabServices{.CsvImporter = r.Resolve<IYnabImporter>(),
                                    .Ynab4Importer = r.Resolve<IYnab4Importer>(),
                                    .Diff = r.Resolve<IYnabDiffService>(),
                                    .Records = r.Resolve<IRecordRepo>(),
                                    .Accounts = r.Resolve<IAccountRepo>(),
                                    .Rules = r.Resolve<IRulesRepo>(),
                                    .Config = r.Resolve<IJournalConfigService>(),
                                    .Files = r.Resolve<IFileSystem>()});
    service->SetSimpleFinScreen(r.Resolve<SimpleFinViewModel>());
    service->SetYnabApiScreen(r.Resolve<YnabApiViewModel>());
    return service;
  });
}

// The main view model, over everything above.
void AddMainViewModel(UiComposition& root) {
  root.Add<MainViewModel>([](UiComposition& r) {
    // This is the top of the graph: resolving the main view model pulls in the registry and with
    // it every section. Nothing below may resolve MainViewModel, since that would close a circle.
    auto main = std::make_shared<MainViewModel>(
        r.Resolve<IPlatformService>(), r.Resolve<IJournalRepo>(), r.Resolve<ISettingsService>(),
        r.Resolve<IGitService>(), r.Resolve<IModalService>(), r.Resolve<ScreenRegistry>(),
        r.Resolve<JournalUiService>(), r.Resolve<CurrencyService>(), r.Resolve<Navigator>(),
        r.Resolve<IBus>());
    // The import service is set after construction and before the pointer is returned, so no
    // caller sees a main view model without it.
    main->SetImportService(r.Resolve<ImportService>());
    return main;
  });
}

}  // namespace

// The calls only register factories, so their sequence follows the layers for the reader and not a
// need of the code. The registry's Reflect section, for instance, relies on reports that are
// registered only after this function has returned.
void AddScreenModule(UiComposition& root) {
  AddShellServices(root);
  AddRegisterScreen(root);
  AddPlanAndAccountsScreens(root);
  AddRulesScreen(root);
  AddHistoryAndSettingsScreens(root);
  AddSpendingReportScreens(root);
  AddReflectScreen(root);
  AddBankToolScreen(root);
  AddSyncService(root);
  AddSignInServices(root);
  AddSyncScreen(root);
  AddScreenRegistry(root);
  AddShellUiServices(root);
  AddBankFileImport(root);
  AddHledgerImport(root);
  AddYnabImport(root);
  AddOnlineImportScreens(root);
  AddImportService(root);
  AddMainViewModel(root);
}

// Has to be added together with AddScreenModule, because the Reflect section there resolves all
// three of these reports.
void AddBalanceReportsModule(UiComposition& root) {
  root.Add<NetWorthReportViewModel>([](UiComposition& r) {
    return std::make_shared<NetWorthReportViewModel>(
        r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(), r.Resolve<ReportCurrencyContext>(),
        r.Resolve<IPriceFetchService>(), r.Resolve<IBus>());
  });
  root.Add<GainLossReportViewModel>([](UiComposition& r) {
    // The filter bar is made here as a unique pointer, so this report alone owns it. Filters
    // chosen in it therefore do not carry over to other reports.
    auto filter_bar = std::make_unique<ReportFilterBarViewModel>(r.Resolve<IRecordRepo>(),
                                                                 r.Resolve<IAccountRepo>());
    return std::make_shared<GainLossReportViewModel>(
        r.Resolve<IRecordRepo>(), r.Resolve<IJournalConfigService>(),
        r.Resolve<ReportCurrencyContext>(), r.Resolve<IPriceFetchService>(), std::move(filter_bar),
        r.Resolve<IBus>());
  });
  root.Add<BufferDaysViewModel>([](UiComposition& r) {
    return std::make_shared<BufferDaysViewModel>(
        r.Resolve<IRecordRepo>(), r.Resolve<IAccountRepo>(), r.Resolve<ISettingsService>(),
        r.Resolve<ReportCurrencyContext>());
  });
}

// Adds the complete set, and each module leans on others, so leaving one out breaks more than its
// own services. Without the price module, for instance, the budget repository has no IPriceRepo
// and the updater has no HTTP clients. Resolve only after this function has returned.
void AddApplicationModules(UiComposition& root) {
  AddJournalModule(root);
  AddGitSyncModule(root);
  AddPriceModule(root);
  AddUpdateModule(root);
  AddScreenModule(root);
  AddBalanceReportsModule(root);
}

}  // namespace quintavel
