/*
 * Backs the settings screen: it loads stored values into bound properties and turns property
 * changes and commands into writes. Writes to the settings, the currency, the fetch interval and
 * the tool location pass through one lock, so they finish in the order they were made, while the
 * API key goes straight to the credential store. LoadAsync waits for that queue first and then
 * sets properties by paths that do not save again. The update and Harrowmint services announce
 * changes through subscriptions, whose handlers run on this object's thread and read the services'
 * current state.
 */
#include "Ui/ViewModels/Settings/SettingsViewModel.h"

#include <QThread>
#include <utility>

#include "Application/CurrencyChangedEvent.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/EventWrapper.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Common/Tasks.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {
namespace {

const QString kSettingsSection = QStringLiteral("Settings");

// Gives the word that is stored in the journal config. Before leaves the switch instead of
// returning, so it shares the last return with a value outside the enum and the function returns
// text in every case.
QString PositionText(SymbolPosition position) {
  switch (position) {
    case SymbolPosition::After:
      return QStringLiteral("after");
    case SymbolPosition::None:
      return QStringLiteral("none");
    case SymbolPosition::Before:
      break;
  }
  return QStringLiteral("before");
}

}  // namespace

// Nothing is loaded here; stored values arrive with LoadAsync. The starting theme is the same one
// LoadAsync falls back to, so a first load without a stored theme finds no difference and does not
// call apply_theme_.
SettingsViewModel::SettingsViewModel(
    std::shared_ptr<IDialogService> dialogs, std::shared_ptr<IPlatformService> platform,
    std::shared_ptr<ISettingsService> settings, std::shared_ptr<IUpdateService> updates,
    std::shared_ptr<IHarrowmintService> harrowmint, std::shared_ptr<ICurrencyFormatter> formatter,
    std::shared_ptr<IJournalConfigService> config, std::shared_ptr<IGitService> git,
    std::shared_ptr<IBus> bus, std::shared_ptr<ICredentialStore> secrets,
    JournalStorageModel storage, std::function<void(const QString&)> apply_theme, QObject* parent)
    : ViewModelBase(parent),
      dialogs_(std::move(dialogs)),
      platform_(std::move(platform)),
      settings_(std::move(settings)),
      updates_(std::move(updates)),
      harrowmint_(std::move(harrowmint)),
      formatter_(std::move(formatter)),
      config_(std::move(config)),
      git_(std::move(git)),
      bus_(std::move(bus)),
      secrets_(std::move(secrets)),
      storage_(storage),
      apply_theme_(std::move(apply_theme)),
      name_save_timer_(new QTimer(this)),
      selected_theme_(QString::fromUtf16(u"Roastwood")) {
  available_themes_ = {"Breeze",   "Roastwood", "Cotton", "Harvest",  "HoHoHo",
                       "Midnight", "Slate",     "Stone",  "Tropical", "Valentine"};
  // The labels keep the order of Presets(), because the selected index is used directly as an
  // index into that list. "Custom" comes last and so has the index Presets().size(): with four
  // presets it is 4.
  for (const CurrencyConfig::Preset& preset : CurrencyConfig::Presets()) {
    currency_preset_labels_.append(preset.Label);
  }
  currency_preset_labels_.append(QStringLiteral("Custom"));
  // Index 0 is Before, 1 is After and 2 is None. LoadAsync and UpdateFormatterAndSave each spell
  // out this mapping, so a change of order must be made in all three places.
  available_positions_ = {QStringLiteral("Before amount"), QStringLiteral("After amount"),
                          QStringLiteral("Don't show")};
  // The selected index is cast to and from PriceFetchInterval without a table, so this order must
  // match the enum's values.
  auto_fetch_intervals_ = {QStringLiteral("Off"), QStringLiteral("Hourly"),
                           QStringLiteral("Daily")};

  name_save_timer_->setSingleShot(true);
  name_save_timer_->setInterval(kNameSavePause);
  connect(name_save_timer_, &QTimer::timeout, this, [this] { FlushPendingName(); });

  // Both services announce on the thread that changed their state; bound properties change on
  // this object's thread only.
  QPointer<SettingsViewModel> self(this);
  // Takes a member function so that both subscriptions share the thread check. The queued call
  // tests self a second time because it runs later, when the screen may already be gone.
  const auto on_own_thread = [self](void (SettingsViewModel::*handler)()) {
    if (!self) return;
    // On the right thread the handler runs before the announcement returns, so the properties are
    // already up to date when the service goes on.
    if (QThread::currentThread() == self->thread()) {
      (self.data()->*handler)();
      return;
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, handler] {
          if (self) (self.data()->*handler)();
        },
        Qt::QueuedConnection);
  };
  update_subscription_ = updates_->SubscribeUpdateStateChanged(
      [on_own_thread] { on_own_thread(&SettingsViewModel::OnUpdateStateChanged); });
  harrowmint_subscription_ = harrowmint_->SubscribeStateChanged(
      [on_own_thread] { on_own_thread(&SettingsViewModel::OnHarrowmintStateChanged); });
  // This handler holds a plain this, unlike the two subscriptions above, which go through a
  // QPointer. The registration must therefore end before the object does.
  navigate_to_harrowmint_ = bus_->Register<NavigateToSettingsHarrowmint>(
      [this](NavigateToSettingsHarrowmint) { return OnNavigateToHarrowmint(); });
}

// The bus and the services may outlive this screen (in tests they do).
SettingsViewModel::~SettingsViewModel() {
  navigate_to_harrowmint_.Dispose();
  update_subscription_.reset();
  harrowmint_subscription_.reset();
}

// ---- the write queue ----

void SettingsViewModel::Enqueue(std::function<QCoro::Task<>()> write) {
  // Nobody awaits the started task here. A caller that needs the write to be finished awaits
  // FlushAsync afterwards.
  StartAsync(RunQueuedAsync(std::move(write)));
}

// Runs one write while holding the queue's lock. It takes a function and not a task because
// calling the function already starts the work: with writes A and B queued, B's function is not
// called until A has ended.
QCoro::Task<> SettingsViewModel::RunQueuedAsync(std::function<QCoro::Task<>()> write) {
  // QCoro tasks start at once, so the lock is asked for in the order the writes were queued.
  const std::shared_ptr<AsyncLock> queue = write_queue_;
  // The lock is held until the coroutine ends, by return or by exception. held is declared after
  // queue, so it is released before the local reference that keeps the lock object in existence is
  // dropped.
  AsyncLock::Releaser held = co_await WhileAlive(queue->LockAsync());
  try {
    QCoro::Task<> writing = write();
    co_await WhileAlive(std::move(writing));
  } catch (const OperationCancelled&) {
    // This handler has to stand before the catch-all, which would otherwise turn a cancelled write
    // into one that ended normally.
    throw;
  } catch (...) {
    // The writes that report their failure catch it themselves; the others report nothing.
  }
}

// Waits for the queued writes by asking for the same lock and giving it up at once. The pending
// name is queued first, so it is ahead of this wait. A write that failed counts as finished too,
// so returning from here does not mean that everything was stored. Do not await this from inside a
// queued write, which already holds the lock.
QCoro::Task<> SettingsViewModel::FlushAsync() {
  FlushPendingName();
  const std::shared_ptr<AsyncLock> queue = write_queue_;
  AsyncLock::Releaser held = co_await WhileAlive(queue->LockAsync());
}

// Loads, edits and saves as one queued step, so an edit needs to touch only its own field. If the
// theme and then the name change quickly, the second load already sees the saved theme and neither
// change is lost.
void SettingsViewModel::EnqueueSettingsChange(std::function<Settings(Settings)> change) {
  std::shared_ptr<ISettingsService> settings = settings_;
  Enqueue([settings, change = std::move(change)]() -> QCoro::Task<> {
    // The inner lambda is the coroutine and captures nothing. Parameters are copied into the
    // coroutine frame, whereas captures stay in the lambda object and would dangle if that object
    // were destroyed while the coroutine is suspended.
    return [](std::shared_ptr<ISettingsService> service,
              std::function<Settings(Settings)> edit) -> QCoro::Task<> {
      Settings current = co_await service->LoadAsync();
      Settings changed = edit(std::move(current));
      co_await service->SaveAsync(std::move(changed));
    }(settings, change);
  });
}

// Reached from the timer and from FlushAsync. Stopping the timer and clearing the flag make sure
// that one edit is queued once, whichever of the two comes first.
void SettingsViewModel::FlushPendingName() {
  name_save_timer_->stop();
  if (!name_save_pending_) return;
  name_save_pending_ = false;
  // The name is copied now. Typing that goes on while this write waits sets the flag again and
  // gets a write of its own.
  const std::optional<QString> name = user_name_;
  EnqueueSettingsChange([name](Settings settings) {
    settings.UserName = name;
    return settings;
  });
}

// ---- loading ----

QCoro::Task<> SettingsViewModel::LoadAsync() {
  SetIsLoading(true);
  SetErrorMessage({});
  SetSuccessMessage({});
  try {
    // A name still waiting for its pause is stored first, so the load reads it back.
    co_await FlushAsync();
    const Settings settings = co_await WhileAlive(settings_->LoadAsync(LifetimeToken()));
    // This setter does not save, so it can be used for loading as well.
    SetAutoUpdateEnabled(settings.AutoUpdateEnabled);
    // Set directly, because SetUserName would mark the loaded name as pending and start the timer
    // to write it back.
    SetProperty(user_name_, settings.UserName, QStringLiteral("UserName"));
    const QString theme = settings.Theme.value_or(QString::fromUtf16(u"Roastwood"));
    if (selected_theme_ != theme) {
      // Applied, but not saved again: it is what the file holds.
      SetProperty(selected_theme_, theme, QStringLiteral("SelectedTheme"));
      // The callback may be empty, and calling an empty std::function throws.
      if (apply_theme_) apply_theme_(theme);
    }

    const auto stored = co_await WhileAlive(config_->LoadCurrencyAsync(LifetimeToken()));
    const CurrencyConfig currency = CurrencyConfig::FromJournalConfig(stored.first, stored.second);
    // The symbol and the position bypass their public setters, which would push a new config to
    // the formatter and queue a save with a commit for values that were only read.
    SetProperty(currency_symbol_, currency.Symbol, QStringLiteral("CurrencySymbol"));
    const int position = currency.Position == SymbolPosition::After  ? 1
                         : currency.Position == SymbolPosition::None ? 2
                                                                     : 0;
    SetProperty(selected_position_index_, position, QStringLiteral("SelectedPositionIndex"));
    const auto& presets = CurrencyConfig::Presets();
    // Starts at the index of "Custom" and stays there if no preset has the stored symbol. With
    // four presets, a symbol equal to the third one's gives 2 and an unknown symbol gives 4. If
    // two presets share a symbol, the first one is selected.
    int preset = static_cast<int>(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
      if (presets[i].Symbol == currency.Symbol) {
        preset = static_cast<int>(i);
        break;
      }
    }
    SetProperty(selected_currency_preset_index_, preset,
                QStringLiteral("SelectedCurrencyPresetIndex"));

    // Without a stored location the field shows the default path, while the comparison below still
    // uses the empty optional.
    SetHarrowmintLocation(
        settings.HarrowmintLocation.value_or(harrowmint_->DefaultExecutablePath()));
    // Setting the path makes the service run the tool, so it is done only when the service holds a
    // different value. Two empty optionals are equal and skip it. Nothing is saved, because the
    // value has just come from the settings.
    if (harrowmint_->CustomExecutablePath() != settings.HarrowmintLocation) {
      co_await SetToolLocationAsync(settings.HarrowmintLocation);
    }
    // A missing root, the marker "app-private" and an ordinary path each have their own display;
    // only the last is shown as stored.
    if (!settings.StorageRoot) {
      SetStorageDisplay(QStringLiteral("Not set"));
    } else if (*settings.StorageRoot == QLatin1String("app-private")) {
      SetStorageDisplay(QStringLiteral("(managed by the OS)"));
    } else {
      SetStorageDisplay(*settings.StorageRoot);
    }

    const QString key_name = QString::fromUtf16(kTwelveDataKeyName);
    const std::optional<QString> key =
        co_await WhileAlive(secrets_->GetSecretAsync(key_name, LifetimeToken()));
    // Only the presence of a key is published, not the key itself. A stored text made up of spaces
    // counts as no key.
    SetHasTwelveDataKey(key.has_value() && !key->trimmed().isEmpty());
    const PriceFetchInterval interval =
        co_await WhileAlive(config_->LoadAutoFetchIntervalAsync(LifetimeToken()));
    SetProperty(selected_auto_fetch_interval_index_, static_cast<int>(interval),
                QStringLiteral("SelectedAutoFetchIntervalIndex"));

    // The subscription reports later changes only, so the state the service is in now is read
    // here.
    OnUpdateStateChanged();
  } catch (const OperationCancelled&) {
    throw;
  } catch (...) {
    // The flag is reset before the exception goes on to the caller, or the screen would stay in
    // its loading state.
    SetIsLoading(false);
    throw;
  }
  SetIsLoading(false);
}

// ---- user, theme and currency ----

void SettingsViewModel::SetUserName(std::optional<QString> name) {
  // An unchanged name stops here, so it neither restarts the pause nor causes a write.
  if (!SetProperty(user_name_, std::move(name), QStringLiteral("UserName"))) return;
  name_save_pending_ = true;
  // Starting a running timer begins the pause again. "A", "An" and "Ann" typed in quick succession
  // lead to one write, with "Ann".
  name_save_timer_->start();
}

// The theme takes effect at once and the save follows through the queue, so a failed save does not
// undo what the user sees.
void SettingsViewModel::SetSelectedTheme(const QString& theme) {
  if (!SetProperty(selected_theme_, theme, QStringLiteral("SelectedTheme"))) return;
  if (apply_theme_) apply_theme_(theme);
  EnqueueSettingsChange([theme](Settings settings) {
    settings.Theme = theme;
    return settings;
  });
}

void SettingsViewModel::SetSelectedCurrencyPresetIndex(int index) {
  if (!SetProperty(selected_currency_preset_index_, index,
                   QStringLiteral("SelectedCurrencyPresetIndex"))) {
    return;
  }
  const auto& presets = CurrencyConfig::Presets();
  // "Custom" and a negative index fall outside this range and leave the symbol as it is. A real
  // preset goes on through SetCurrencySymbol, which updates the formatter and saves.
  if (index >= 0 && index < static_cast<int>(presets.size())) {
    SetCurrencySymbol(presets[static_cast<std::size_t>(index)].Symbol);
  }
}

void SettingsViewModel::SetCurrencySymbol(const QString& symbol) {
  if (SetProperty(currency_symbol_, symbol, QStringLiteral("CurrencySymbol"))) {
    UpdateFormatterAndSave();
  }
}

void SettingsViewModel::SetSelectedPositionIndex(int index) {
  if (SetProperty(selected_position_index_, index, QStringLiteral("SelectedPositionIndex"))) {
    UpdateFormatterAndSave();
  }
}

// Symbol and position are saved as a pair, whichever of them changed. The formatter gets the new
// config at once, before the queued save has run.
void SettingsViewModel::UpdateFormatterAndSave() {
  CurrencyConfig config;
  config.Symbol = currency_symbol_;
  config.Position = selected_position_index_ == 1   ? SymbolPosition::After
                    : selected_position_index_ == 2 ? SymbolPosition::None
                                                    : SymbolPosition::Before;
  formatter_->SetConfig(config);
  QPointer<SettingsViewModel> self(this);
  // The config is copied, so each queued save writes the pair as it was at the time of its own
  // change. self is tested when the write's turn comes, which may be after other writes have
  // ended.
  Enqueue([self, config]() -> QCoro::Task<> {
    if (!self) return CompletedTask();
    return self->SaveCurrencyAsync(config);
  });
}

// Stores the config, publishes the change and then commits. A failed Result and an exception both
// end up in ErrorMessage with the same prefix.
QCoro::Task<> SettingsViewModel::SaveCurrencyAsync(CurrencyConfig config) {
  const QString prefix = QStringLiteral("Failed to save currency: ");
  std::optional<QString> failure;
  try {
    const QString position = PositionText(config.Position);
    const Result<Unit> saved =
        co_await WhileAlive(config_->SaveCurrencyAsync(config.Symbol, position, LifetimeToken()));
    // If the config was not stored, nothing is published and nothing is committed.
    if (!saved.IsOk()) {
      SetErrorMessage(prefix + saved.Error().Message);
      co_return;
    }
    // The event rewrites the commodity directive: the one commit holds it with the settings,
    // also when the rewrite failed part-way.
    const CurrencyChangedEvent changed(config, /*changed_by_user=*/true);
    // Holds a subscriber's failure so that the commit below still runs. Cancellation is not held
    // back and skips the commit.
    std::exception_ptr published;
    try {
      co_await WhileAlive(bus_->PublishCore(changed));
    } catch (const OperationCancelled&) {
      throw;
    } catch (...) {
      published = std::current_exception();
    }
    const QString message = QStringLiteral("Update currency settings");
    co_await WhileAlive(git_->CommitAsync(message));
    // Rethrown inside the outer try, so the catch below turns it into the message and the success
    // text is not reached. If the commit itself throws, its failure is the one reported.
    if (published) std::rethrow_exception(published);
    SetSuccessMessage(QStringLiteral("Currency settings saved"));
  } catch (...) {
    failure = CaughtFailureMessage();
  }
  if (failure) SetErrorMessage(prefix + *failure);
}

// ---- price fetching ----

void SettingsViewModel::SetSelectedAutoFetchIntervalIndex(int index) {
  if (!SetProperty(selected_auto_fetch_interval_index_, index,
                   QStringLiteral("SelectedAutoFetchIntervalIndex"))) {
    return;
  }
  StartAsync(SaveAutoFetchIntervalAsync());
}

QCoro::Task<> SettingsViewModel::SaveAutoFetchIntervalAsync() {
  std::shared_ptr<IJournalConfigService> config = config_;
  // Read before the first suspension, so the write carries the index that belongs to this change
  // even if the user picks another one meanwhile.
  const auto interval = static_cast<PriceFetchInterval>(selected_auto_fetch_interval_index_);
  Enqueue([config, interval]() -> QCoro::Task<> {
    return [](std::shared_ptr<IJournalConfigService> service,
              PriceFetchInterval value) -> QCoro::Task<> {
      // A failed write is silent; the next load shows what is stored.
      co_await service->SaveAutoFetchIntervalAsync(value);
    }(config, interval);
  });
  co_await FlushAsync();
}

void SettingsViewModel::SetTwelveDataApiKeyInput(std::optional<QString> key) {
  // Keeps the typed text only; it reaches the credential store when SaveTwelveDataKeyAsync runs.
  SetProperty(twelve_data_key_input_, std::move(key), QStringLiteral("TwelveDataApiKeyInput"));
}

QCoro::Task<> SettingsViewModel::SaveTwelveDataKeyAsync() {
  // Surrounding spaces are removed, so " abc " is stored as "abc", and a missing or blank input
  // ends with the message below without touching the store.
  const QString key = twelve_data_key_input_.value_or(QString()).trimmed();
  if (key.isEmpty()) {
    SetErrorMessage(QStringLiteral("Please enter a Twelve Data API key."));
    co_return;
  }
  const QString key_name = QString::fromUtf16(kTwelveDataKeyName);
  const bool stored = co_await WhileAlive(secrets_->SetSecretAsync(key_name, key, LifetimeToken()));
  if (!stored) {
    // The typed key stays, so the user can try again.
    SetErrorMessage(QStringLiteral("Failed to save the Twelve Data API key."));
    co_return;
  }
  SetHasTwelveDataKey(true);
  SetTwelveDataApiKeyInput(std::nullopt);
  SetSuccessMessage(QStringLiteral("Twelve Data API key saved."));
}

QCoro::Task<> SettingsViewModel::ClearTwelveDataKeyAsync() {
  const QString key_name = QString::fromUtf16(kTwelveDataKeyName);
  const bool stored =
      co_await WhileAlive(secrets_->SetSecretAsync(key_name, QString(), LifetimeToken()));
  // The flag and the typed text change only after the store has confirmed; on a refusal both stay
  // as they were.
  if (!stored) {
    SetErrorMessage(QStringLiteral("Failed to clear the Twelve Data API key."));
    co_return;
  }
  SetHasTwelveDataKey(false);
  SetTwelveDataApiKeyInput(std::nullopt);
  SetSuccessMessage(QStringLiteral("Twelve Data API key cleared."));
}

// ---- application updates ----

void SettingsViewModel::SetAutoUpdateEnabled(bool enabled) {
  SetProperty(auto_update_enabled_, enabled, QStringLiteral("AutoUpdateEnabled"));
}

// Saves the value the property already has and does not flip it, so the property must be set
// before the command runs. It returns once the queued write has ended.
QCoro::Task<> SettingsViewModel::ToggleAutoUpdateAsync() {
  const bool enabled = auto_update_enabled_;
  EnqueueSettingsChange([enabled](Settings settings) {
    settings.AutoUpdateEnabled = enabled;
    return settings;
  });
  co_await FlushAsync();
}

// The announcement carries no data, so everything is read from the service again. Running this
// twice, or after several announcements, gives the same result as one run in the current state.
void SettingsViewModel::OnUpdateStateChanged() {
  SetIsUpdateAvailable(updates_->IsUpdateAvailable());
  SetIsUpdateReady(updates_->IsUpdateReady());
  SetAvailableVersion(updates_->AvailableVersion());
  SetIsCheckingForUpdates(updates_->IsDownloading());
}

QCoro::Task<> SettingsViewModel::CheckForUpdatesAsync() {
  // Tested before the flag is raised, so this early return has nothing to reset.
  if (!updates_->IsInstalled()) {
    SetErrorMessage(QStringLiteral("Updates are not supported in this installation."));
    co_return;
  }
  SetIsCheckingForUpdates(true);
  SetErrorMessage({});
  std::optional<QString> failure;
  try {
    co_await WhileAlive(updates_->CheckForUpdatesAsync(LifetimeToken()));
    if (!updates_->IsUpdateAvailable()) {
      SetSuccessMessage(QStringLiteral("You're running the latest version."));
    }
  } catch (...) {
    failure = CaughtFailureMessage();
  }
  if (failure) SetErrorMessage(QStringLiteral("Failed to check for updates: ") + *failure);
  SetIsCheckingForUpdates(false);
  // The service's own announcements may have arrived queued before the check ended.
  OnUpdateStateChanged();
  // OnUpdateStateChanged sets this flag from IsDownloading(), so it has to be lowered again after
  // that call to show that the check has ended.
  SetIsCheckingForUpdates(false);
}

void SettingsViewModel::ApplyUpdate() {
  if (updates_->IsUpdateReady()) updates_->ApplyUpdateAndRestart();
}

// ---- the companion tool ----

bool SettingsViewModel::IsHarrowmintInstalled() const {
  // One local copy serves both tests, so they judge the same state even if the service moves on in
  // between. A tool with an update waiting counts as installed; one that is downloading or in
  // error does not.
  const HarrowmintState state = harrowmint_->State();
  return state.Is<HarrowmintState::InstalledState>() ||
         state.Is<HarrowmintState::UpdateAvailable>();
}

std::optional<QString> SettingsViewModel::HarrowmintVersion() const {
  const HarrowmintState state = harrowmint_->State();
  if (const auto* installed = state.As<HarrowmintState::InstalledState>()) {
    return installed->Version;
  }
  if (const auto* update = state.As<HarrowmintState::UpdateAvailable>()) {
    return update->CurrentVersion;
  }
  return std::nullopt;
}

bool SettingsViewModel::IsHarrowmintUpdateAvailable() const {
  return harrowmint_->State().Is<HarrowmintState::UpdateAvailable>();
}

// With version 1.2 in place and 1.3 on offer the text is "1.2 (Update available: 1.3)". A state
// that none of the tests matches gives "Unknown".
QString SettingsViewModel::HarrowmintStatusText() const {
  const HarrowmintState state = harrowmint_->State();
  if (state.Is<HarrowmintState::NotInstalledState>()) return QStringLiteral("Not Installed");
  if (state.Is<HarrowmintState::InstalledState>()) return QStringLiteral("Installed");
  if (const auto* update = state.As<HarrowmintState::UpdateAvailable>()) {
    return update->CurrentVersion + QStringLiteral(" (Update available: ") +
           update->AvailableVersion + u')';
  }
  if (state.Is<HarrowmintState::Downloading>()) return QStringLiteral("Downloading...");
  if (const auto* error = state.As<HarrowmintState::Error>()) {
    // The error state alone does not tell which step failed, so the state before it decides the
    // wording. It may be absent, and an error that followed an installed state shows the plain
    // "Error".
    const auto& previous = error->PreviousState;
    if (previous && previous->Is<HarrowmintState::NotInstalledState>()) {
      return QStringLiteral("Install failed");
    }
    if (previous && previous->Is<HarrowmintState::Downloading>()) {
      return QStringLiteral("Download failed");
    }
    return QStringLiteral("Error");
  }
  return QStringLiteral("Unknown");
}

bool SettingsViewModel::IsUsingCustomHarrowmintLocation() const {
  // A missing or blank location means the default one. The paths are compared as text without
  // regard to case, so "/opt/Tool" and "/opt/tool" count as the same.
  if (!harrowmint_location_ || harrowmint_location_->trimmed().isEmpty()) return false;
  return harrowmint_location_->compare(harrowmint_->DefaultExecutablePath(), Qt::CaseInsensitive) !=
         0;
}

void SettingsViewModel::OnHarrowmintStateChanged() {
  // These properties have no field here that SetProperty could compare; the getters read the
  // service each time. Each name must therefore be announced by hand, and a new property derived
  // from the state belongs in this list.
  for (const char* name : {"HarrowmintState", "IsHarrowmintInstalled", "HarrowmintVersion",
                           "HarrowmintStatusText", "IsHarrowmintUpdateAvailable"}) {
    OnPropertyChanged(QLatin1String(name));
  }
  const HarrowmintState state = harrowmint_->State();
  const auto* downloading = state.As<HarrowmintState::Downloading>();
  SetIsHarrowmintDownloading(downloading != nullptr);
  SetHarrowmintDownloadProgress(downloading ? downloading->Progress : 0);
  // ErrorMessage is shared by the whole screen: an error state replaces its text, and any other
  // state clears it.
  if (const auto* error = state.As<HarrowmintState::Error>()) {
    SetErrorMessage(error->Message);
  } else if (!error_message_.isEmpty()) {
    SetErrorMessage({});
  }
}

// Tells the service about a path without saving it, which is what LoadAsync needs. The work holds
// its own reference to the service, so the service outlasts the check even if this screen is
// closed.
QCoro::Task<> SettingsViewModel::SetToolLocationAsync(std::optional<QString> path) {
  // The installation check runs the tool to read its version: never on the UI thread.
  std::shared_ptr<IHarrowmintService> tool = harrowmint_;
  std::function<void()> work = [tool, path] { tool->SetCustomExecutablePath(path); };
  co_await WhileAlive(RunOnPoolAsync(std::move(work)));
}

void SettingsViewModel::EnqueueToolLocation(std::optional<QString> path) {
  // One queued write: a Reset clicked while a Browse is still checking the tool lands after it.
  std::shared_ptr<IHarrowmintService> tool = harrowmint_;
  std::shared_ptr<ISettingsService> settings = settings_;
  Enqueue([tool, settings, path]() -> QCoro::Task<> {
    return [](std::shared_ptr<IHarrowmintService> service, std::shared_ptr<ISettingsService> store,
              std::optional<QString> location) -> QCoro::Task<> {
      // Compared when the write's turn comes, so it sees what earlier queued writes have set. An
      // equal path skips the check but is still saved; if the check throws, the settings stay
      // unchanged.
      if (service->CustomExecutablePath() != location) {
        // The installation check runs the tool to read its version: never on the UI thread.
        std::function<void()> work = [service, location] {
          service->SetCustomExecutablePath(location);
        };
        QCoro::Task<> checking = RunOnPoolAsync(std::move(work));
        co_await std::move(checking);
      }
      Settings current = co_await store->LoadAsync();
      current.HarrowmintLocation = location;
      co_await store->SaveAsync(std::move(current));
    }(tool, settings, path);
  });
}

QCoro::Task<> SettingsViewModel::InstallHarrowmintAsync() {
  SetErrorMessage({});
  std::optional<QString> failure;
  try {
    // Progress and the new state arrive through OnHarrowmintStateChanged; only a thrown failure is
    // reported from here.
    co_await WhileAlive(harrowmint_->InstallOrUpdateAsync(LifetimeToken()));
  } catch (...) {
    failure = CaughtFailureMessage();
  }
  if (failure) SetErrorMessage(QStringLiteral("Installation failed: ") + *failure);
}

QCoro::Task<> SettingsViewModel::CheckHarrowmintUpdatesAsync() {
  SetErrorMessage({});
  std::optional<QString> failure;
  try {
    co_await WhileAlive(harrowmint_->CheckForUpdatesAsync(LifetimeToken()));
    if (!harrowmint_->State().Is<HarrowmintState::UpdateAvailable>()) {
      SetSuccessMessage(QStringLiteral("Harrowmint is up to date."));
    }
  } catch (...) {
    failure = CaughtFailureMessage();
  }
  if (failure) SetErrorMessage(QStringLiteral("Failed to check for updates: ") + *failure);
}

QCoro::Task<> SettingsViewModel::BrowseHarrowmintLocationAsync() {
  const QStringList patterns{QStringLiteral("*")};
  const QString title = QStringLiteral("Select Harrowmint Executable");
  const std::optional<QString> no_folder;
  const Result<std::optional<PickedLocation>> picked =
      co_await WhileAlive(dialogs_->PickFileAsync(title, patterns, no_folder, LifetimeToken()));
  // A failed dialog and a closed one both end quietly. Value() is read only after IsOk() has held.
  if (!picked.IsOk() || !picked.Value()) co_return;
  const QString path = picked.Value()->Path;
  SetHarrowmintLocation(path);
  EnqueueToolLocation(path);
  co_await FlushAsync();
  // Announced again after the queued write has ended, so that bindings read the property once more
  // when the service has dealt with the new path.
  OnPropertyChanged(QStringLiteral("IsUsingCustomHarrowmintLocation"));
}

QCoro::Task<> SettingsViewModel::ResetHarrowmintLocationAsync() {
  // The field shows the default path, but an empty location is stored. A later load then asks the
  // service for its default instead of finding a fixed copy of today's path.
  SetHarrowmintLocation(harrowmint_->DefaultExecutablePath());
  EnqueueToolLocation(std::nullopt);
  co_await FlushAsync();
  OnPropertyChanged(QStringLiteral("IsUsingCustomHarrowmintLocation"));
}

QCoro::Task<> SettingsViewModel::OnNavigateToHarrowmint() {
  const ShowSectionRequested request{Section{kSettingsSection}};
  co_await WhileAlive(bus_->PublishCore(request));
  // Each request takes a new number. If a second one arrives during the first one's wait, the
  // counter is 2 when the first wakes with 1, so the first leaves the highlight on and the second
  // turns it off.
  const int generation = ++highlight_generation_;
  SetHighlightHarrowmint(true);
  co_await WhileAlive(Delay(kHighlightTime, LifetimeToken()));
  // A later request holds the highlight for its own full time.
  if (generation == highlight_generation_) SetHighlightHarrowmint(false);
}

// ---- storage ----

QCoro::Task<> SettingsViewModel::ChangeStorageLocationAsync() {
  std::optional<QString> failure;
  try {
    const Result<Unit> changed =
        co_await WhileAlive(platform_->ChangeStorageRootAsync(LifetimeToken()));
    // A change the user cancelled is not a failure and leaves no message.
    if (!changed.IsOk() && changed.Error().Code != ErrorCode::Cancelled) {
      failure = changed.Error().Message;
    }
  } catch (...) {
    failure = CaughtFailureMessage(QStringLiteral("Failed to change storage: "));
  }
  // The message is set after the reload because LoadAsync clears ErrorMessage at its start. The
  // reload also runs after a failed change, so the screen shows what is stored now.
  co_await LoadAsync();
  if (failure) SetErrorMessage(*failure);
}

// ---- plain setters ----

void SettingsViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}
void SettingsViewModel::SetSuccessMessage(QString message) {
  SetProperty(success_message_, std::move(message), QStringLiteral("SuccessMessage"));
}
void SettingsViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}
void SettingsViewModel::SetHasTwelveDataKey(bool has_key) {
  SetProperty(has_twelve_data_key_, has_key, QStringLiteral("HasTwelveDataKey"));
}
void SettingsViewModel::SetIsUpdateAvailable(bool available) {
  SetProperty(is_update_available_, available, QStringLiteral("IsUpdateAvailable"));
}
void SettingsViewModel::SetAvailableVersion(std::optional<QString> version) {
  SetProperty(available_version_, std::move(version), QStringLiteral("AvailableVersion"));
}
void SettingsViewModel::SetIsUpdateReady(bool ready) {
  SetProperty(is_update_ready_, ready, QStringLiteral("IsUpdateReady"));
}
void SettingsViewModel::SetIsCheckingForUpdates(bool checking) {
  SetProperty(is_checking_for_updates_, checking, QStringLiteral("IsCheckingForUpdates"));
}
void SettingsViewModel::SetIsHarrowmintDownloading(bool downloading) {
  SetProperty(is_harrowmint_downloading_, downloading, QStringLiteral("IsHarrowmintDownloading"));
}
void SettingsViewModel::SetHarrowmintDownloadProgress(double progress) {
  SetProperty(harrowmint_download_progress_, progress,
              QStringLiteral("HarrowmintDownloadProgress"));
}
void SettingsViewModel::SetHarrowmintLocation(std::optional<QString> location) {
  // IsUsingCustomHarrowmintLocation is computed from this field, so its change is announced
  // together with it.
  SetProperty(harrowmint_location_, std::move(location), QStringLiteral("HarrowmintLocation"),
              {QStringLiteral("IsUsingCustomHarrowmintLocation")});
}
void SettingsViewModel::SetHighlightHarrowmint(bool highlight) {
  SetProperty(highlight_harrowmint_, highlight, QStringLiteral("HighlightHarrowmint"));
}
void SettingsViewModel::SetStorageDisplay(QString display) {
  // The announced property name differs from the setter's and the field's; a binding has to use
  // this one.
  SetProperty(storage_display_, std::move(display),
              QStringLiteral("AndroidStorageLocationDisplay"));
}

// ---- commands ----

Command* SettingsViewModel::DismissErrorCommand() {
  // Each getter passes the field for its command together with the method to run. Work that awaits
  // something uses EnsureAsyncCommand and returns its task; the two dismissals and ApplyUpdate
  // finish at once and use EnsureCommand.
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}
Command* SettingsViewModel::DismissSuccessCommand() {
  return EnsureCommand(dismiss_success_command_, [this] { SetSuccessMessage({}); });
}
Command* SettingsViewModel::SaveTwelveDataKeyCommand() {
  return EnsureAsyncCommand(save_twelve_data_key_command_,
                            [this] { return SaveTwelveDataKeyAsync(); });
}
Command* SettingsViewModel::ClearTwelveDataKeyCommand() {
  return EnsureAsyncCommand(clear_twelve_data_key_command_,
                            [this] { return ClearTwelveDataKeyAsync(); });
}
Command* SettingsViewModel::ToggleAutoUpdateCommand() {
  return EnsureAsyncCommand(toggle_auto_update_command_,
                            [this] { return ToggleAutoUpdateAsync(); });
}
Command* SettingsViewModel::CheckForUpdatesCommand() {
  return EnsureAsyncCommand(check_for_updates_command_, [this] { return CheckForUpdatesAsync(); });
}
Command* SettingsViewModel::ApplyUpdateCommand() {
  return EnsureCommand(apply_update_command_, [this] { ApplyUpdate(); });
}
Command* SettingsViewModel::InstallHarrowmintCommand() {
  return EnsureAsyncCommand(install_harrowmint_command_,
                            [this] { return InstallHarrowmintAsync(); });
}
Command* SettingsViewModel::CheckHarrowmintUpdatesCommand() {
  return EnsureAsyncCommand(check_harrowmint_updates_command_,
                            [this] { return CheckHarrowmintUpdatesAsync(); });
}
Command* SettingsViewModel::BrowseHarrowmintLocationCommand() {
  return EnsureAsyncCommand(browse_harrowmint_location_command_,
                            [this] { return BrowseHarrowmintLocationAsync(); });
}
Command* SettingsViewModel::ResetHarrowmintLocationCommand() {
  return EnsureAsyncCommand(reset_harrowmint_location_command_,
                            [this] { return ResetHarrowmintLocationAsync(); });
}
Command* SettingsViewModel::ChangeStorageLocationCommand() {
  return EnsureAsyncCommand(change_storage_location_command_,
                            [this] { return ChangeStorageLocationAsync(); });
}

}  // namespace quintavel
