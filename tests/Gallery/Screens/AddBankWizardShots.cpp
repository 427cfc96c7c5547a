// The add-bank wizard, one picture per step, as the bank connections screen shows it: an overlay
// below the screen's 70-high header strip. The wizard runs over a stand-in companion tool that
// answers at once, so the pictures do not depend on an installed tool.
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

#include "Application/Contracts/IHarrowmintService.h"
#include "Common/Exceptions.h"
#include "Common/Tasks.h"
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/BankConnections/AddBankWizardViewModel.h"

namespace quintavel::gallery {
namespace {

// A companion tool that records nothing and answers every run at once.
class GalleryTool final : public IHarrowmintService {
 public:
  // The tool counts as installed from the first call on, so no shot has to install anything before
  // a step can be drawn.
  HarrowmintState State() const override {
    return HarrowmintState::InstalledState{QStringLiteral("1.4.0")};
  }
  // State() gives the same value for the tool's whole life, so there is no change to report: the
  // callback is dropped and an empty subscription returned.
  Subscription SubscribeStateChanged(std::function<void()>) override { return {}; }
  QCoro::Task<> InitAsync(CancellationToken) override { co_return; }
  void CheckInstallation() override {}
  QCoro::Task<> CheckForUpdatesAsync(CancellationToken) override { co_return; }
  QCoro::Task<> InstallOrUpdateAsync(CancellationToken) override { co_return; }
  QCoro::Task<SyncResult> SyncAsync(std::vector<BankAccount>, LineSink,
                                    CancellationToken) override {
    co_return SyncResult{};
  }
  void CancelSync() override {}
  QCoro::Task<TeachResult> TeachAsync(QString, QString, bool, LineSink,
                                      CancellationToken) override {
    co_return TeachResult{};
  }
  // Every run fails on purpose: four lines go to the sink, then a failed result with an error text
  // comes back. That gives the test step both output and an error to show.
  QCoro::Task<RunScriptResult> RunScriptAsync(QString, QString, LineSink sink,
                                              std::optional<QList<QPair<QString, QString>>>,
                                              CancellationToken) override {
    for (const char* line : {"Opening https://online.examplebank.test/login",
                             "Filled the login form", "Waiting for the accounts page...",
                             "Error: selector '#accounts-table' not found after 30 s"}) {
      sink(QString::fromLatin1(line));
    }
    co_return RunScriptResult{false, {}, QStringLiteral("Script failed with exit code 1")};
  }
  // Writes nothing and only builds the path a saved script would have: the name "example-bank"
  // gives a path ending in "scripts/example-bank.csx".
  QCoro::Task<QString> SaveScriptAsync(QString name, QString, CancellationToken) override {
    co_return QStringLiteral("/home/robin/.config/quintavel/harrowmint/scripts/") + name +
        QStringLiteral(".csx");
  }
  QString EffectiveExecutablePath() const override { return DefaultExecutablePath(); }
  std::optional<QString> CustomExecutablePath() const override { return std::nullopt; }
  void SetCustomExecutablePath(std::optional<QString>) override {}
  QString DefaultExecutablePath() const override {
    return QStringLiteral("/home/robin/.config/quintavel/harrowmint/harrowmint");
  }
  QString InstallDirectory() const override {
    return QStringLiteral("/home/robin/.config/quintavel/harrowmint");
  }
};

// Reads the user variable first and the password variable second. The add-bank-test shot fills its
// variables by index in that same order, so a change here has to be matched there.
const QString kScript = QStringLiteral(
    "#r \"nuget: Harrowmint.Sdk\"\n"
    "var page = await Browser.OpenAsync(\"https://online.examplebank.test/login\");\n"
    "await page.FillAsync(\"#user\", Env(\"EXAMPLEBANK_USER\"));\n"
    "await page.FillAsync(\"#password\", Env(\"EXAMPLEBANK_PASSWORD\"));\n"
    "await page.ClickAsync(\"button[type=submit]\");\n");

const QString kPrompt = QStringLiteral(
    "Write a Harrowmint script for Example Bank.\n\n"
    "1. Open https://online.examplebank.test/login\n"
    "2. Fill the user field (#user) and the password field (#password)\n"
    "3. Press the submit button, then open Accounts > Transactions");

// Shows the wizard over the main view, below a 70-high strip, and hands its model to `prepare`.
void ShowWizard(ShotContext& shot, const std::function<void(AddBankWizardViewModel&)>& prepare) {
  // The overlay is built with the main view's own engine, because that one has the import path
  // through which "import Quintavel.Ui" below is found. An exception thrown here is caught by the
  // gallery, which counts a failure and still takes the picture.
  QQmlEngine* engine = qmlEngine(&shot.View);
  if (engine == nullptr) throw Exception(QStringLiteral("the main view has no engine"));
  auto* wizard = new AddBankWizardViewModel(std::make_shared<GalleryTool>());
  // The model's lifetime is settled by the parent set further down, so the QML garbage collector
  // must not claim it.
  QQmlEngine::setObjectOwnership(wizard, QQmlEngine::CppOwnership);
  // The model reaches its target step before any view is bound to it, so the view is created
  // directly in the state to be drawn.
  prepare(*wizard);
  QQmlComponent component(engine);
  // The alias passes the model on to the inner view, so that it can be given as an initial
  // property, before the bindings are first evaluated. The URL identifies this inline source in
  // error messages.
  component.setData(
      "import QtQuick\nimport Quintavel.Ui\n"
      "Rectangle {\n"
      "  property alias viewModel: wizardView.viewModel\n"
      "  color: Theme.surfaceBg\n"
      "  AddBankWizardView { id: wizardView; anchors.fill: parent }\n"
      "}\n",
      QUrl(QStringLiteral("qrc:/gallery/AddBankWizardOverlay.qml")));
  QObject* created = component.createWithInitialProperties(
      {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(wizard)}});
  auto* overlay = qobject_cast<QQuickItem*>(created);
  if (overlay == nullptr) {
    // The object may be null or something other than an item; deleting null does nothing. It goes
    // before the model because it may still refer to it.
    delete created;
    delete wizard;
    throw Exception(QStringLiteral("the wizard overlay did not load: ") + component.errorString());
  }
  // Both go with the main view; the model after its view.
  overlay->setParent(&shot.View);
  wizard->setParent(overlay);
  // The object parent set above only decides who deletes the overlay. Without an item parent as
  // well it would belong to no scene and never be drawn.
  overlay->setParentItem(&shot.View);
  overlay->setPosition(QPointF(0, 70));
  // At the phone width, 390 by 844, this gives 390 by 774. The size is set once, not bound, which
  // is enough as the window keeps its size during a shot.
  overlay->setSize(QSizeF(shot.View.width(), shot.View.height() - 70));
  overlay->setZ(1000);
  shot.Settle();
}

// Turns an asynchronous wizard call into a plain step, so that one step has ended before the next
// line changes the model.
void Wait(QCoro::Task<> task) { testing::WaitFor(std::move(task)); }

QUINTAVEL_GALLERY_SHOTS(AddBankWizardShots) {
  // Each shot gets a new wizard and replays the earlier steps itself. It cannot build on the shot
  // before it, which a name filter or a shard may have left out.
  return {
      {QStringLiteral("add-bank-name"),
       [](ShotContext& shot) {
         ShowWizard(shot, [](AddBankWizardViewModel& wizard) {
           wizard.SetBankName(QStringLiteral("Example Bank"));
         });
       }},
      {QStringLiteral("add-bank-record"),
       [](ShotContext& shot) {
         ShowWizard(shot, [](AddBankWizardViewModel& wizard) {
           wizard.SetBankName(QStringLiteral("Example Bank"));
           Wait(wizard.GoNextAsync());
           wizard.SetPromptContent(kPrompt);
         });
       }},
      {QStringLiteral("add-bank-script"),
       [](ShotContext& shot) {
         ShowWizard(shot, [](AddBankWizardViewModel& wizard) {
           wizard.SetBankName(QStringLiteral("Example Bank"));
           Wait(wizard.GoNextAsync());
           wizard.SetPromptContent(kPrompt);
           Wait(wizard.GoNextAsync());
           wizard.SetShowAdvancedLlmOptions(true);
           wizard.SetLlmResponse(kScript);
         });
       }},
      {QStringLiteral("add-bank-test"),
       [](ShotContext& shot) {
         ShowWizard(shot, [](AddBankWizardViewModel& wizard) {
           wizard.SetBankName(QStringLiteral("Example Bank"));
           // Stands in for the move through the recording step, so the single GoNextAsync below is
           // enough to go past the script.
           wizard.SkipRecording();
           wizard.SetPromptContent(kPrompt);
           // The script goes in before the step change: entries 0 and 1 are filled by index right
           // after it and must exist by then.
           wizard.SetLlmResponse(kScript);
           Wait(wizard.GoNextAsync());
           wizard.EnvironmentVariables().At(0)->SetValue(QStringLiteral("robin"));
           wizard.EnvironmentVariables().At(1)->SetValue(QStringLiteral("correct horse"));
           Wait(wizard.RunTestAsync());
           wizard.SetFeedbackNotes(QStringLiteral("The accounts table is now #account-list."));
         });
       }},
      {QStringLiteral("add-bank-complete"),
       [](ShotContext& shot) {
         ShowWizard(shot, [](AddBankWizardViewModel& wizard) {
           wizard.SetBankName(QStringLiteral("Example Bank"));
           wizard.SetLlmResponse(kScript);
           Wait(wizard.InstallScriptAsync());
         });
       }},
  };
}

}  // namespace
}  // namespace quintavel::gallery
