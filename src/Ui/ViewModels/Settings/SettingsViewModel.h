#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Application/Contracts/IUpdateService.h"
#include "Application/ValueObjects/CurrencyConfig.h"
#include "Application/ValueObjects/JournalStorageModel.h"
#include "Application/ValueObjects/Settings.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The Settings section: the user's name, the colour theme, the journal folder's currency and
// price fetching, the price provider's key, the application's updates, the companion tool's
// installation and location, and the journals' storage. Every change is written back at once;
// there is no Save button.
//
// Writes go through one queue and are applied in the order the user made the changes, so a
// quick second change never loses to a slower first one. The name is saved once typing pauses
// (kNameSavePause), not per keystroke. The companion tool's installation check reads the tool's
// version by running it, so it always runs on the thread pool.
class SettingsViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString successMessage READ SuccessMessage NOTIFY successMessageChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString userName READ UserNameText WRITE SetUserNameText NOTIFY userNameChanged FINAL)
  Q_PROPERTY(QStringList availableThemes READ AvailableThemes CONSTANT FINAL)
  Q_PROPERTY(QString selectedTheme READ SelectedTheme WRITE SetSelectedTheme NOTIFY
                 selectedThemeChanged FINAL)
  Q_PROPERTY(QStringList currencyPresetLabels READ CurrencyPresetLabels CONSTANT FINAL)
  Q_PROPERTY(int selectedCurrencyPresetIndex READ SelectedCurrencyPresetIndex WRITE
                 SetSelectedCurrencyPresetIndex NOTIFY selectedCurrencyPresetIndexChanged FINAL)
  Q_PROPERTY(QString currencySymbol READ CurrencySymbol WRITE SetCurrencySymbol NOTIFY
                 currencySymbolChanged FINAL)
  Q_PROPERTY(QStringList availablePositions READ AvailablePositions CONSTANT FINAL)
  Q_PROPERTY(int selectedPositionIndex READ SelectedPositionIndex WRITE SetSelectedPositionIndex
                 NOTIFY selectedPositionIndexChanged FINAL)
  Q_PROPERTY(QStringList autoFetchIntervals READ AutoFetchIntervals CONSTANT FINAL)
  Q_PROPERTY(
      int selectedAutoFetchIntervalIndex READ SelectedAutoFetchIntervalIndex WRITE
          SetSelectedAutoFetchIntervalIndex NOTIFY selectedAutoFetchIntervalIndexChanged FINAL)
  Q_PROPERTY(bool hasTwelveDataKey READ HasTwelveDataKey NOTIFY hasTwelveDataKeyChanged FINAL)
  Q_PROPERTY(QString twelveDataApiKeyInput READ TwelveDataApiKeyInputText WRITE
                 SetTwelveDataApiKeyInputText NOTIFY twelveDataApiKeyInputChanged FINAL)
  Q_PROPERTY(bool isDesktop READ IsDesktop CONSTANT FINAL)
  Q_PROPERTY(QString currentVersion READ CurrentVersion CONSTANT FINAL)
  Q_PROPERTY(bool autoUpdateEnabled READ AutoUpdateEnabled WRITE SetAutoUpdateEnabled NOTIFY
                 autoUpdateEnabledChanged FINAL)
  Q_PROPERTY(bool isUpdateAvailable READ IsUpdateAvailable NOTIFY isUpdateAvailableChanged FINAL)
  Q_PROPERTY(
      QString availableVersion READ AvailableVersionText NOTIFY availableVersionChanged FINAL)
  Q_PROPERTY(bool isUpdateReady READ IsUpdateReady NOTIFY isUpdateReadyChanged FINAL)
  Q_PROPERTY(
      bool isCheckingForUpdates READ IsCheckingForUpdates NOTIFY isCheckingForUpdatesChanged FINAL)
  Q_PROPERTY(QString harrowmintState READ HarrowmintStateText NOTIFY harrowmintStateChanged FINAL)
  Q_PROPERTY(bool isHarrowmintInstalled READ IsHarrowmintInstalled NOTIFY
                 isHarrowmintInstalledChanged FINAL)
  Q_PROPERTY(
      QString harrowmintVersion READ HarrowmintVersionText NOTIFY harrowmintVersionChanged FINAL)
  Q_PROPERTY(bool isHarrowmintUpdateAvailable READ IsHarrowmintUpdateAvailable NOTIFY
                 isHarrowmintUpdateAvailableChanged FINAL)
  Q_PROPERTY(QString harrowmintStatusText READ HarrowmintStatusText NOTIFY
                 harrowmintStatusTextChanged FINAL)
  Q_PROPERTY(bool isHarrowmintDownloading READ IsHarrowmintDownloading NOTIFY
                 isHarrowmintDownloadingChanged FINAL)
  Q_PROPERTY(double harrowmintDownloadProgress READ HarrowmintDownloadProgress NOTIFY
                 harrowmintDownloadProgressChanged FINAL)
  Q_PROPERTY(
      QString harrowmintLocation READ HarrowmintLocationText NOTIFY harrowmintLocationChanged FINAL)
  Q_PROPERTY(bool isUsingCustomHarrowmintLocation READ IsUsingCustomHarrowmintLocation NOTIFY
                 isUsingCustomHarrowmintLocationChanged FINAL)
  Q_PROPERTY(
      bool highlightHarrowmint READ HighlightHarrowmint NOTIFY highlightHarrowmintChanged FINAL)
  Q_PROPERTY(bool showStorageSection READ ShowStorageSection CONSTANT FINAL)
  Q_PROPERTY(QString androidStorageLocationDisplay READ AndroidStorageLocationDisplay NOTIFY
                 androidStorageLocationDisplayChanged FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissSuccessCommand READ DismissSuccessCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* saveTwelveDataKeyCommand READ SaveTwelveDataKeyCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* clearTwelveDataKeyCommand READ ClearTwelveDataKeyCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* toggleAutoUpdateCommand READ ToggleAutoUpdateCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* checkForUpdatesCommand READ CheckForUpdatesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* applyUpdateCommand READ ApplyUpdateCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* installHarrowmintCommand READ InstallHarrowmintCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* checkHarrowmintUpdatesCommand READ CheckHarrowmintUpdatesCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* browseHarrowmintLocationCommand READ
                 BrowseHarrowmintLocationCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* resetHarrowmintLocationCommand READ ResetHarrowmintLocationCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* changeStorageLocationCommand READ ChangeStorageLocationCommand
                 CONSTANT FINAL)

 public:
  // How long typing in the name box must pause before the name is saved.
  static constexpr std::chrono::milliseconds kNameSavePause{600};
  // How long the companion tool's card stays highlighted after a navigation request.
  static constexpr std::chrono::milliseconds kHighlightTime{3000};
  static constexpr char16_t kTwelveDataKeyName[] = u"twelvedata_api_secret_key";

  // `apply_theme` applies a theme by name at once (the application's theme service).
  SettingsViewModel(std::shared_ptr<IDialogService> dialogs,
                    std::shared_ptr<IPlatformService> platform,
                    std::shared_ptr<ISettingsService> settings,
                    std::shared_ptr<IUpdateService> updates,
                    std::shared_ptr<IHarrowmintService> harrowmint,
                    std::shared_ptr<ICurrencyFormatter> formatter,
                    std::shared_ptr<IJournalConfigService> config, std::shared_ptr<IGitService> git,
                    std::shared_ptr<IBus> bus, std::shared_ptr<ICredentialStore> secrets,
                    JournalStorageModel storage, std::function<void(const QString&)> apply_theme,
                    QObject* parent = nullptr);
  ~SettingsViewModel() override;

  const QString& ErrorMessage() const { return error_message_; }
  const QString& SuccessMessage() const { return success_message_; }
  bool IsLoading() const { return is_loading_; }
  const std::optional<QString>& UserName() const { return user_name_; }
  void SetUserName(std::optional<QString> name);
  QString UserNameText() const { return user_name_.value_or(QString()); }
  void SetUserNameText(const QString& name) { SetUserName(name); }
  const QStringList& AvailableThemes() const { return available_themes_; }
  const QString& SelectedTheme() const { return selected_theme_; }
  void SetSelectedTheme(const QString& theme);
  const QStringList& CurrencyPresetLabels() const { return currency_preset_labels_; }
  int SelectedCurrencyPresetIndex() const { return selected_currency_preset_index_; }
  void SetSelectedCurrencyPresetIndex(int index);
  const QString& CurrencySymbol() const { return currency_symbol_; }
  void SetCurrencySymbol(const QString& symbol);
  const QStringList& AvailablePositions() const { return available_positions_; }
  int SelectedPositionIndex() const { return selected_position_index_; }
  void SetSelectedPositionIndex(int index);
  const QStringList& AutoFetchIntervals() const { return auto_fetch_intervals_; }
  int SelectedAutoFetchIntervalIndex() const { return selected_auto_fetch_interval_index_; }
  void SetSelectedAutoFetchIntervalIndex(int index);
  bool HasTwelveDataKey() const { return has_twelve_data_key_; }
  const std::optional<QString>& TwelveDataApiKeyInput() const { return twelve_data_key_input_; }
  void SetTwelveDataApiKeyInput(std::optional<QString> key);
  QString TwelveDataApiKeyInputText() const { return twelve_data_key_input_.value_or(QString()); }
  void SetTwelveDataApiKeyInputText(const QString& key) { SetTwelveDataApiKeyInput(key); }

  bool IsDesktop() const { return true; }
  QString CurrentVersion() const { return updates_->CurrentVersion(); }
  bool AutoUpdateEnabled() const { return auto_update_enabled_; }
  void SetAutoUpdateEnabled(bool enabled);
  bool IsUpdateAvailable() const { return is_update_available_; }
  const std::optional<QString>& AvailableVersion() const { return available_version_; }
  QString AvailableVersionText() const { return available_version_.value_or(QString()); }
  bool IsUpdateReady() const { return is_update_ready_; }
  bool IsCheckingForUpdates() const { return is_checking_for_updates_; }

  HarrowmintState CurrentHarrowmintState() const { return harrowmint_->State(); }
  QString HarrowmintStateText() const { return harrowmint_->State().ToString(); }
  bool IsHarrowmintInstalled() const;
  std::optional<QString> HarrowmintVersion() const;
  QString HarrowmintVersionText() const { return HarrowmintVersion().value_or(QString()); }
  bool IsHarrowmintUpdateAvailable() const;
  QString HarrowmintStatusText() const;
  bool IsHarrowmintDownloading() const { return is_harrowmint_downloading_; }
  double HarrowmintDownloadProgress() const { return harrowmint_download_progress_; }
  const std::optional<QString>& HarrowmintLocation() const { return harrowmint_location_; }
  QString HarrowmintLocationText() const { return harrowmint_location_.value_or(QString()); }
  bool IsUsingCustomHarrowmintLocation() const;
  bool HighlightHarrowmint() const { return highlight_harrowmint_; }

  bool ShowStorageSection() const { return storage_.RootIsRelocatable; }
  const QString& AndroidStorageLocationDisplay() const { return storage_display_; }

  // Reads every value again and clears both banners; starts no save.
  QCoro::Task<> LoadAsync();
  // Resolves when every write queued so far has been applied (a pending name save included).
  QCoro::Task<> FlushAsync();

  QCoro::Task<> SaveAutoFetchIntervalAsync();
  QCoro::Task<> SaveTwelveDataKeyAsync();
  QCoro::Task<> ClearTwelveDataKeyAsync();
  QCoro::Task<> ToggleAutoUpdateAsync();
  QCoro::Task<> CheckForUpdatesAsync();
  void ApplyUpdate();
  QCoro::Task<> InstallHarrowmintAsync();
  QCoro::Task<> CheckHarrowmintUpdatesAsync();
  QCoro::Task<> BrowseHarrowmintLocationAsync();
  QCoro::Task<> ResetHarrowmintLocationAsync();
  QCoro::Task<> ChangeStorageLocationAsync();
  QCoro::Task<> OnNavigateToHarrowmint();

  Command* DismissErrorCommand();
  Command* DismissSuccessCommand();
  Command* SaveTwelveDataKeyCommand();
  Command* ClearTwelveDataKeyCommand();
  Command* ToggleAutoUpdateCommand();
  Command* CheckForUpdatesCommand();
  Command* ApplyUpdateCommand();
  Command* InstallHarrowmintCommand();
  Command* CheckHarrowmintUpdatesCommand();
  Command* BrowseHarrowmintLocationCommand();
  Command* ResetHarrowmintLocationCommand();
  Command* ChangeStorageLocationCommand();

 signals:
  void errorMessageChanged();
  void successMessageChanged();
  void isLoadingChanged();
  void userNameChanged();
  void selectedThemeChanged();
  void selectedCurrencyPresetIndexChanged();
  void currencySymbolChanged();
  void selectedPositionIndexChanged();
  void selectedAutoFetchIntervalIndexChanged();
  void hasTwelveDataKeyChanged();
  void twelveDataApiKeyInputChanged();
  void autoUpdateEnabledChanged();
  void isUpdateAvailableChanged();
  void availableVersionChanged();
  void isUpdateReadyChanged();
  void isCheckingForUpdatesChanged();
  void harrowmintStateChanged();
  void isHarrowmintInstalledChanged();
  void harrowmintVersionChanged();
  void isHarrowmintUpdateAvailableChanged();
  void harrowmintStatusTextChanged();
  void isHarrowmintDownloadingChanged();
  void harrowmintDownloadProgressChanged();
  void harrowmintLocationChanged();
  void isUsingCustomHarrowmintLocationChanged();
  void highlightHarrowmintChanged();
  void androidStorageLocationDisplayChanged();

 private:
  void SetErrorMessage(QString message);
  void SetSuccessMessage(QString message);
  void SetIsLoading(bool loading);
  void SetHasTwelveDataKey(bool has_key);
  void SetIsUpdateAvailable(bool available);
  void SetAvailableVersion(std::optional<QString> version);
  void SetIsUpdateReady(bool ready);
  void SetIsCheckingForUpdates(bool checking);
  void SetIsHarrowmintDownloading(bool downloading);
  void SetHarrowmintDownloadProgress(double progress);
  void SetHarrowmintLocation(std::optional<QString> location);
  void SetHighlightHarrowmint(bool highlight);
  void SetStorageDisplay(QString display);

  // Runs `write` after every write queued before it; a failure of the write is dropped (the
  // writes that report do so themselves).
  void Enqueue(std::function<QCoro::Task<>()> write);
  QCoro::Task<> RunQueuedAsync(std::function<QCoro::Task<>()> write);
  // Loads the settings, applies `change` and saves the copy, in the queue.
  void EnqueueSettingsChange(std::function<Settings(Settings)> change);
  // Queues the save of the name typed so far, when one is waiting for the pause.
  void FlushPendingName();
  void UpdateFormatterAndSave();
  QCoro::Task<> SaveCurrencyAsync(CurrencyConfig config);
  // Points the companion tool at `path` (none: the default) and checks the installation again,
  // on the thread pool.
  QCoro::Task<> SetToolLocationAsync(std::optional<QString> path);
  // Queues pointing the companion tool at `path` (none: the default), its installation check on
  // the thread pool, and storing the location in the settings, as one write.
  void EnqueueToolLocation(std::optional<QString> path);
  void OnUpdateStateChanged();
  void OnHarrowmintStateChanged();

  std::shared_ptr<IDialogService> dialogs_;
  std::shared_ptr<IPlatformService> platform_;
  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IUpdateService> updates_;
  std::shared_ptr<IHarrowmintService> harrowmint_;
  std::shared_ptr<ICurrencyFormatter> formatter_;
  std::shared_ptr<IJournalConfigService> config_;
  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ICredentialStore> secrets_;
  JournalStorageModel storage_;
  std::function<void(const QString&)> apply_theme_;

  // Shared with the queued writes, so a write still waiting outlives this screen safely.
  std::shared_ptr<AsyncLock> write_queue_ = std::make_shared<AsyncLock>();
  QTimer* name_save_timer_;
  bool name_save_pending_ = false;
  Subscriber navigate_to_harrowmint_;
  IUpdateService::Subscription update_subscription_;
  IHarrowmintService::Subscription harrowmint_subscription_;
  int highlight_generation_ = 0;

  QString error_message_;
  QString success_message_;
  bool is_loading_ = false;
  std::optional<QString> user_name_;
  QStringList available_themes_;
  QString selected_theme_;
  QStringList currency_preset_labels_;
  int selected_currency_preset_index_ = -1;
  QString currency_symbol_ = QStringLiteral("$");
  QStringList available_positions_;
  int selected_position_index_ = 0;
  QStringList auto_fetch_intervals_;
  int selected_auto_fetch_interval_index_ = 0;
  bool has_twelve_data_key_ = false;
  std::optional<QString> twelve_data_key_input_;
  bool auto_update_enabled_ = false;
  bool is_update_available_ = false;
  std::optional<QString> available_version_;
  bool is_update_ready_ = false;
  bool is_checking_for_updates_ = false;
  bool is_harrowmint_downloading_ = false;
  double harrowmint_download_progress_ = 0;
  std::optional<QString> harrowmint_location_;
  bool highlight_harrowmint_ = false;
  QString storage_display_;

  Command* dismiss_error_command_ = nullptr;
  Command* dismiss_success_command_ = nullptr;
  AsyncCommand* save_twelve_data_key_command_ = nullptr;
  AsyncCommand* clear_twelve_data_key_command_ = nullptr;
  AsyncCommand* toggle_auto_update_command_ = nullptr;
  AsyncCommand* check_for_updates_command_ = nullptr;
  Command* apply_update_command_ = nullptr;
  AsyncCommand* install_harrowmint_command_ = nullptr;
  AsyncCommand* check_harrowmint_updates_command_ = nullptr;
  AsyncCommand* browse_harrowmint_location_command_ = nullptr;
  AsyncCommand* reset_harrowmint_location_command_ = nullptr;
  AsyncCommand* change_storage_location_command_ = nullptr;
};

}  // namespace quintavel
