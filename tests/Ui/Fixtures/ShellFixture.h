#pragma once

#include <QDir>
#include <QString>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Demo/FileDemoJournalService.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Journal/JournalService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Platform/DesktopPlatformService.h"
#include "Infrastructure/Settings/NullJournalStore.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Ui/Fixtures/PlaceholderScreens.h"
#include "Ui/Services/CurrencyService.h"
#include "Ui/Services/JournalUiService.h"
#include "Ui/Services/ModalPickers.h"
#include "Ui/Services/ModalService.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel::testing {

// The shell's services over real files in `folder` (its "app" subfolder is the application
// folder), with the pickers the test installs on `dialogs`. Make() builds the main view model,
// once (the bus takes one receiver per command); another fixture over the same folder stands for
// the next start of the program.
struct ShellFixture {
  explicit ShellFixture(const QString& folder)
      : app_folder(QDir(folder).filePath(QStringLiteral("app"))),
        settings(std::make_shared<SettingsService>(app_folder)),
        git(std::make_shared<GitService>(settings, bus)),
        journal(std::make_shared<JournalRepo>(files, bus)),
        journals_service(std::make_shared<JournalService>(
            files, dialogs, journal, settings, git,
            std::make_shared<FileDemoJournalService>(app_folder), formatter, platform,
            std::make_shared<JournalLocationResolver>(QString(),
                                                      std::make_shared<NullJournalStore>()),
            std::make_shared<CurrentJournalScope>(), bus)) {
    // Folders are picked with the in-application picker, as in the program.
    dialogs->SetFolderPicker(ModalFolderPicker(bus, modals, {}));
  }
  ~ShellFixture() {
    main.reset();
    journal->Dispose();
  }

  std::shared_ptr<MainViewModel> Make() {
    auto navigator = std::make_shared<Navigator>();
    journal_commands = std::make_shared<JournalUiService>(journals_service, dialogs, platform, bus);
    auto currency = std::make_shared<CurrencyService>(
        std::make_shared<SyncConfigRepo>(
            [journal = journal] { return journal->MainJournalPath().value_or(QString()); }, files),
        formatter, bus);
    main = std::make_shared<MainViewModel>(platform, journal, settings, git, modals, screens,
                                           journal_commands, currency, navigator, bus);
    return main;
  }

  QString app_folder;
  std::shared_ptr<LocalBus> bus = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<DesktopDialogService> dialogs = std::make_shared<DesktopDialogService>();
  std::shared_ptr<DesktopPlatformService> platform =
      std::make_shared<DesktopPlatformService>(dialogs);
  std::shared_ptr<CurrencyFormatter> formatter = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<SettingsService> settings;
  std::shared_ptr<GitService> git;
  std::shared_ptr<JournalRepo> journal;
  std::shared_ptr<JournalService> journals_service;
  std::shared_ptr<ModalService> modals = std::make_shared<ModalService>(
      files, AttachmentViewModelFactory{}, nullptr, settings, journal, *bus);
  std::shared_ptr<ScreenRegistry> screens = std::make_shared<ScreenRegistry>(PlaceholderScreens());
  std::shared_ptr<JournalUiService> journal_commands;
  std::shared_ptr<MainViewModel> main;
};

}  // namespace quintavel::testing
