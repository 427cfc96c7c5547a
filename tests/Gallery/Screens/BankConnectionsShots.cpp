// The bank connections screen over the demo journal: without the companion tool, with the tool
// and three links (one with a stored login), the link form, and a run of the tool in progress
// with its output open. A small shell script plays the tool.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Application/Contracts/IHarrowmintService.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Harrowmint/HarrowmintViewModel.h"

namespace quintavel::gallery {
namespace {

// Answers the version and credential commands; a run prints a few lines and keeps going until
// it is stopped.
constexpr char kTool[] =
    "#!/bin/sh\n"
    "case \"$1\" in\n"
    "  --version) echo v1.4.0 ;;\n"
    "  credential) echo '{\"credentials\": [{\"bankId\": \"first-national\"}]}' ;;\n"
    "  run) echo 'Starting First National...'; echo 'Logging in as r***n'; "
    "echo 'Found 2 accounts: CHECKING 1234, SAVINGS 5678'; echo 'Fetching CHECKING 1234...'; "
    "exec sleep 60 ;;\n"
    "esac\n";

// This is the application's own service, unlike in the wizard's shots; only the program it starts
// is replaced, by the script above.
std::shared_ptr<IHarrowmintService> Tool(ShotContext& shot) {
  return shot.Root.Resolve<IHarrowmintService>();
}

// Stops a run an earlier shot left going.
void StopRun(ShotContext& shot) {
  const auto tool = Tool(shot);
  // Called whether or not a run is going. The script would otherwise sleep for up to 60 seconds;
  // the wait ends as soon as the state is no longer Syncing, which is at once when nothing ran.
  tool->CancelSync();
  testing::WaitUntil([&] { return !tool->State().Is<HarrowmintState::Syncing>(); },
                     std::chrono::seconds(15));
}

// Any run is ended first, so the tool's file is not rewritten or removed while a process started
// from it is still going.
void SetInstalled(ShotContext& shot, bool installed) {
  StopRun(shot);
  const auto tool = Tool(shot);
  const QString path = tool->DefaultExecutablePath();
  if (installed) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(kTool);
    file.close();
    // A newly written file is not executable, and the system would refuse to start the script
    // without this bit. The other permissions are kept.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
  } else {
    QFile::remove(path);
  }
  // The file was changed without the service's knowledge, so it is told to look again.
  tool->CheckInstallation();
}

// Two links name "first-national.csx", so that file is written twice with the same text.
QString ScriptFile(ShotContext& shot, const QString& name) {
  const QString path = Tool(shot)->InstallDirectory() + QStringLiteral("/scripts/") + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write("// bank script\n");
  return path;
}

void StoreLinks(ShotContext& shot) {
  const auto link = [&](const char* id, std::optional<QString> account, const char* script,
                        std::optional<QString> filter) {
    AccountMap::Harrowmint map;
    map.SourceAccountKey = QString::fromLatin1(id);
    map.DisplayName = map.SourceAccountKey;
    map.QuintavelAccount = std::move(account);
    map.AccountFilter = std::move(filter);
    map.ScriptPath = ScriptFile(shot, QString::fromLatin1(script));
    return map;
  };
  // Two links share one bank id and differ in filter and target account, while the third has no
  // filter. The id "first-national" is also the one the script's credential command prints.
  std::vector<AccountMap::Harrowmint> links{
      link("first-national", QStringLiteral("Assets:Checking"), "first-national.csx",
           QStringLiteral("Checking")),
      link("first-national", QStringLiteral("Assets:Savings"), "first-national.csx",
           QStringLiteral("Savings")),
      link("coastal-credit-union", QStringLiteral("Liabilities:Credit Card"),
           "coastal-credit-union.csx", std::nullopt)};
  testing::WaitFor(
      shot.Root.Resolve<IJournalConfigService>()->SaveAccountMapsAsync(std::move(links)));
}

HarrowmintViewModel* ShowScreen(ShotContext& shot, bool installed) {
  SetInstalled(shot, installed);
  if (installed) {
    StoreLinks(shot);
  } else {
    // Shots share one root and journal, so links stored by an earlier shot, or in the previous
    // theme's round, would still be there without this.
    testing::WaitFor(shot.Root.Resolve<IJournalConfigService>()->SaveAccountMapsAsync(
        std::vector<AccountMap::Harrowmint>()));
  }
  // The shared pointer is dropped at once, so the returned pointer relies on the root keeping the
  // view model.
  HarrowmintViewModel* screen = shot.Root.Resolve<HarrowmintViewModel>().get();
  // The view model outlives the shot's view, so a form opened by the form shot has to be closed
  // here.
  screen->CancelForm();
  shot.Main.NavigateToHarrowmint();
  testing::WaitFor(screen->LoadAsync());
  // Without the tool there is nothing to wait for. With it, all three rows must be there and the
  // first must show its login; the size is tested first, so At(0) is not reached on an empty list.
  testing::WaitUntil([&] {
    return !installed ||
           (screen->Accounts().Items().size() == 3 && screen->Accounts().At(0)->HasCredentials());
  });
  shot.Settle();
  return screen;
}

QUINTAVEL_GALLERY_SHOTS(BankConnectionsShots) {
  return {{QStringLiteral("bank-connections-not-installed"),
           [](ShotContext& shot) { ShowScreen(shot, false); }},
          {QStringLiteral("bank-connections"), [](ShotContext& shot) { ShowScreen(shot, true); }},
          {QStringLiteral("bank-connections-form"),
           [](ShotContext& shot) {
             HarrowmintViewModel* screen = ShowScreen(shot, true);
             screen->EditAccount(screen->Accounts().At(0));
             screen->SetFormUsername(QStringLiteral("robin"));
             shot.Settle();
           }},
          {QStringLiteral("bank-connections-run"), [](ShotContext& shot) {
             HarrowmintViewModel* screen = ShowScreen(shot, true);
             // Clears whatever selection there was, so that only the first link is run.
             screen->UnselectAllAccounts();
             screen->Accounts().At(0)->SetIsSelected(true);
             // The run is still going when the picture is taken; the next shot of this screen
             // stops it, or else the gallery does at its end.
             screen->SyncSelectedCommand()->Execute();
             testing::WaitUntil([&] {
               // "Fetching" begins the last line the script prints before it sleeps, so all four
               // lines are in the output by then.
               return screen->IsSyncing() &&
                      screen->SyncOutputText().contains(QStringLiteral("Fetching"));
             });
             screen->ToggleSyncOutputCommand()->Execute();
             shot.Settle();
           }}};
}

}  // namespace
}  // namespace quintavel::gallery
