// Renders the shared controls, the report filter bar and the conflict card in a dark and a light
// theme to PNG files, for looking at them: `quintavel_gallery <output folder>` (offscreen). Exits
// non-zero when a scene fails to load or anything logs a Qt warning.
#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QVariantMap>
#include <QtQml/QQmlExtensionPlugin>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "Support/FakeClock.h"
#include "Support/QtMessageCapture.h"
#include "Support/TestEnvironment.h"
#include "Support/WaitFor.h"
#include "Ui/Assets/ApplicationFonts.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/Themes/ThemeService.h"
#include "Ui/ViewModels/AutoCompleteRow.h"
#include "Ui/ViewModels/ConflictHunkViewModel.h"
#include "Ui/ViewModels/DiffLine.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

Q_IMPORT_QML_PLUGIN(Quintavel_UiPlugin)

namespace quintavel::gallery {
namespace {

int g_warnings = 0;
QtMessageHandler g_previous = nullptr;

void CountWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
      !quintavel::testing::IsQtTimingNote(message)) {
    ++g_warnings;
  }
  if (g_previous != nullptr) g_previous(type, context, message);
}

struct Scene {
  const char* name;
  QSize size;
  QByteArray qml;
  // Runs after the scene is shown, before the picture is taken.
  std::function<void(QQuickItem& root, QQuickWindow& window)> interact;
};

QByteArray Page(const QByteArray& background, const QByteArray& body) {
  return "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Quintavel.Ui\n"
         "Rectangle {\n  id: root\n  property QtObject viewModel\n  property QtObject cardA\n"
         "  property QtObject cardB\n  property QtObject diffLines\n  property QtObject filterBar\n"
         "  color: Theme." +
         background + "\n" + body + "\n}\n";
}

QQuickItem* Named(QQuickItem& root, const char* name) {
  return root.findChild<QQuickItem*>(QString::fromLatin1(name));
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    QTest::qWait(30);
    QCoreApplication::processEvents();
  }
}

// A filter bar across the top of a report, with a grouping, the table switch and an action.
QByteArray FilterBarScene() {
  return "  ReportFilterBar {\n    width: parent.width\n    viewModel: root.filterBar\n"
         "    Button { text: \"Export\" }\n  }";
}

std::vector<Scene> Scenes() {
  return {
      {"error-bar",
       QSize(560, 150),
       Page("surfaceBg",
            "  ColumnLayout {\n    anchors.fill: parent\n    anchors.margins: 16\n    spacing: 12\n"
            "    ErrorBar {\n      Layout.fillWidth: true\n"
            "      message: root.viewModel.errorMessage\n"
            "      dismissCommand: root.viewModel.dismissErrorCommand\n    }\n"
            "    ErrorBar {\n      Layout.fillWidth: true\n"
            "      message: \"Unable to save changes: could not find the record for writing. "
            "Please try again. If the problem continues, please contact support.\"\n    }\n"
            "    Item { Layout.fillHeight: true }\n  }"),
       {}},
      {"saving-indicator",
       QSize(420, 220),
       Page("surfaceBg",
            "  Column {\n    width: parent.width\n    Repeater {\n      model: 6\n"
            "      Rectangle {\n        required property int index\n        width: root.width\n"
            "        height: Theme.listRowHeight\n"
            "        color: index % 2 ? Theme.rowAlt : \"transparent\"\n"
            "        Text { x: 12; anchors.verticalCenter: parent.verticalCenter;"
            " text: \"2025-03-0\" + (index + 1) + \"   Grocer   $12.50\";"
            " color: Theme.contentPrimary }\n      }\n    }\n  }\n"
            "  SavingIndicator {\n    anchors.fill: parent\n    isSaving: true\n  }"),
       {}},
      {"month-picker", QSize(360, 300),
       Page("surfaceBg",
            "  ViewHeader {\n    width: parent.width\n    height: 52\n"
            "    RowLayout {\n      anchors.fill: parent\n      anchors.leftMargin: 12\n"
            "      anchors.rightMargin: 12\n      MonthPicker {\n        objectName: \"picker\"\n"
            "        selectedMonth: root.viewModel.selectedMonth\n      }\n"
            "      Item { Layout.fillWidth: true }\n"
            "      Button { text: \"Today\" }\n    }\n  }"),
       [](QQuickItem& root, QQuickWindow&) {
         QQuickItem* picker = Named(root, "picker");
         picker->property("flyout").value<QObject*>()->setProperty("visible", true);
       }},
      {"payee-box", QSize(380, 330),
       Page("surfaceBg",
            "  PayeeAutoCompleteBox {\n    objectName: \"box\"\n    x: 16\n    y: 16\n"
            "    width: 300\n    minimumPrefixLength: 0\n"
            "    placeholderText: \"Type payee or select transfer...\"\n"
            "    populator: root.viewModel.payeePopulator\n"
            "    itemDelegate: Component { AutoCompleteRowTemplate {} }\n  }"),
       [](QQuickItem& root, QQuickWindow& window) {
         QQuickItem* box = Named(root, "box");
         box->findChild<QQuickItem*>(QStringLiteral("TextBox"))->forceActiveFocus();
         box->setProperty("isDropDownOpen", true);
         Settle();
         QTest::keyClick(&window, Qt::Key_Down);
         QTest::keyClick(&window, Qt::Key_Down);
       }},
      {"conflict-card",
       QSize(640, 520),
       Page("surfaceRaised",
            "  ColumnLayout {\n    anchors.fill: parent\n    anchors.margins: 12\n    spacing: 4\n"
            "    ConflictHunkCard {\n      Layout.fillWidth: true\n      framePadding: 8\n"
            "      viewModel: root.cardA\n    }\n"
            "    ConflictHunkCard {\n      Layout.fillWidth: true\n      framePadding: 8\n"
            "      leftHeader: \"Current Journal\"\n      rightHeader: \"YNAB\"\n"
            "      viewModel: root.cardB\n    }\n    Item { Layout.fillHeight: true }\n  }"),
       {}},
      {"diff-text",
       QSize(460, 200),
       Page("surfaceBg",
            "  Text {\n    x: 12\n    y: 12\n    font.family: \"monospace\"\n"
            "    DiffTextHelper.lines: root.diffLines\n"
            "    DiffTextHelper.additionBrush: Theme.brush(\"Positive\")\n"
            "    DiffTextHelper.removalBrush: Theme.brush(\"Destructive\")\n"
            "    DiffTextHelper.headerBrush: Theme.brush(\"AccentPrimary\")\n"
            "    DiffTextHelper.contextBrush: Theme.brush(\"ContentSecondary\")\n  }"),
       {}},
      {"blurred-area",
       QSize(420, 240),
       Page("surfaceBg",
            "  BoolToBlurEffectConverter { id: blur; radius: 10 }\n"
            "  BlurredArea {\n    anchors.fill: parent\n    effect: blur.convert(true)\n"
            "    Column {\n      x: 16; y: 16; spacing: 8\n"
            "      Text { text: \"Ready to Assign\"; color: Theme.contentPrimary; font.pixelSize: "
            "22 }\n"
            "      Rectangle { width: 240; height: 40; radius: 6; color: Theme.accentPrimary }\n"
            "      Rectangle { width: 320; height: 40; radius: 6; color: Theme.surfaceRaised }\n"
            "    }\n  }\n"
            "  Rectangle { anchors.fill: parent; color: Theme.modalOverlay }\n"
            "  Rectangle {\n    anchors.centerIn: parent\n    width: 220; height: 90; radius: 8\n"
            "    color: Theme.surfaceRaised\n"
            "    Text { anchors.centerIn: parent; text: \"A modal dialog\"; color: "
            "Theme.contentPrimary }\n"
            "  }"),
       {}},
      {"filter-bar", QSize(980, 120), Page("surfaceBg", FilterBarScene()), {}},
      {"filter-bar-presets", QSize(980, 560), Page("surfaceBg", FilterBarScene()),
       [](QQuickItem& root, QQuickWindow&) {
         QQuickItem* range = Named(root, "RangeButton");
         range->findChild<QObject*>(QStringLiteral("PresetMenu"))->setProperty("visible", true);
       }},
      {"filter-bar-accounts", QSize(980, 420), Page("surfaceBg", FilterBarScene()),
       [](QQuickItem& root, QQuickWindow&) {
         QQuickItem* accounts = Named(root, "AccountsButton");
         accounts->findChild<QObject*>(QStringLiteral("Flyout"))->setProperty("visible", true);
       }},
  };
}

ParsedBlock Transaction(const char* date, const char* payee,
                        std::vector<std::pair<const char*, const char*>> postings) {
  ParsedBlock block;
  block.Kind = ParsedBlockKind::Transaction;
  std::vector<ParsedPosting> parsed;
  for (const auto& [account, amount] : postings) {
    parsed.push_back({QString::fromUtf8(account), amount ? QString::fromUtf8(amount) : QString()});
  }
  block.Transaction =
      ParsedTransaction{QString::fromUtf8(date), QString(), QString::fromUtf8(payee),
                        std::make_shared<const std::vector<ParsedPosting>>(std::move(parsed))};
  return block;
}

std::unique_ptr<QStandardItemModel> DiffLines() {
  auto model = std::make_unique<QStandardItemModel>();
  model->setItemRoleNames({{Qt::UserRole + 1, "text"}, {Qt::UserRole + 2, "lineType"}});
  const std::pair<const char*, DiffLineType> lines[] = {
      {"includes/2025.journal", DiffLineType::Header},
      {" 2025-03-04 Grocer", DiffLineType::Context},
      {"-    Expenses:Food              $12.50", DiffLineType::Removal},
      {"+    Expenses:Food              $13.00", DiffLineType::Addition},
      {"     Assets:Checking", DiffLineType::Context},
      {"...", DiffLineType::Header},
  };
  for (const auto& [text, type] : lines) {
    auto* item = new QStandardItem;
    item->setData(QString::fromUtf8(text), Qt::UserRole + 1);
    item->setData(static_cast<int>(type), Qt::UserRole + 2);
    model->appendRow(item);
  }
  return model;
}

int Run(const QString& output) {
  if (!QDir().mkpath(output)) {
    std::cerr << "Cannot create " << output.toStdString() << "\n";
    return 1;
  }
  testing::ControlHostViewModel view_model;
  view_model.SetErrorMessage(
      QStringLiteral("Failed to save record: the journal file is read-only"));
  view_model.SetRows(AutoCompleteRow::ToVariantList({
      PayeeGroup(QStringLiteral("Payments and Transfers")),
      TransferPayee(QStringLiteral("Transfer To: Savings"),
                    Account{AccountPath(QStringLiteral("Assets:Savings"))}, TransferDirection::To),
      TransferPayee(QStringLiteral("Payment To: Visa"),
                    Account{AccountPath(QStringLiteral("Liabilities:CreditCard:Visa"))},
                    TransferDirection::To),
      PayeeGroup(QStringLiteral("Known Payees")),
      KnownPayee(QStringLiteral("Grocer")),
      KnownPayee(QStringLiteral("Bakery")),
      KnownPayee(QStringLiteral("Coffee Corner")),
      PayeeGroup(QStringLiteral("Type to search all payees...")),
  }));

  ConflictHunk edited;
  edited.Type = ConflictHunkType::EditEdit;
  edited.OursParsed = Transaction("2025-03-04", "Grocer",
                                  {{"Expenses:Food", "$12.50"}, {"Assets:Checking", nullptr}});
  edited.OursText = QStringLiteral(
      "2025-03-04 Grocer\n    Expenses:Food              $12.50\n"
      "    Assets:Checking");
  edited.TheirsParsed = Transaction("2025-03-04", "Grocer Market",
                                    {{"Expenses:Food", "$13.00"}, {"Assets:Savings", nullptr}});
  edited.TheirsText = QStringLiteral(
      "2025-03-04 Grocer Market\n    Expenses:Food              "
      "$13.00\n    Assets:Savings");
  ConflictHunkViewModel card_a(edited, FieldDiff::Compute(edited.OursParsed, edited.TheirsParsed));
  card_a.SetIsDetailExpanded(true);
  ConflictHunk deleted;
  deleted.Type = ConflictHunkType::DeleteEdit;
  deleted.TheirsParsed = Transaction("2025-03-09", "Bakery", {{"Expenses:Food", "$4.20"}});
  deleted.TheirsText = QStringLiteral("2025-03-09 Bakery\n    Expenses:Food     $4.20");
  ConflictHunkViewModel card_b(deleted, {}, QStringLiteral("Modified in YNAB"));
  card_b.SetUseLocal(false);
  const auto diff_lines = DiffLines();

  // A household's accounts and categories, on 15 December 2026.
  testing::LoadedJournal journal;
  if (!journal.Load("account Budget:Food:Groceries\n"
                    "account Budget:Fun\n"
                    "\n"
                    "2026-11-02 Grocer\n"
                    "    Expenses:Food:Groceries    $40.00\n"
                    "    Assets:Checking\n"
                    "\n"
                    "2026-11-10 Card payment\n"
                    "    Liabilities:CreditCard:Visa    $100.00\n"
                    "    Assets:Checking\n"
                    "\n"
                    "2026-12-01 Salary\n"
                    "    Assets:Savings    $500.00\n"
                    "    Income:Salary\n"
                    "\n"
                    "2026-12-03 Landlord\n"
                    "    Expenses:Home:Rent    $900.00\n"
                    "    Assets:Checking\n")) {
    std::cerr << "The gallery's journal did not load\n";
    return 1;
  }
  ReportFilterBarViewModel filter_bar(
      journal.Records(), journal.Accounts(), {},
      std::make_shared<testing::FakeClock>(
          DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0))));
  filter_bar.SetGroupModeOptions({QStringLiteral("By Category"), QStringLiteral("By Group")});
  filter_bar.SetShowTableViewToggle(true);
  testing::WaitFor(filter_bar.LoadFilterOptionsAsync());
  filter_bar.AvailableAccounts().At(1)->SetIsSelected(false);

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  int failures = 0;
  for (const char* theme : {"Roastwood", "Breeze"}) {
    ThemeService::Current().ApplyTheme(QString::fromLatin1(theme));
    for (const Scene& scene : Scenes()) {
      QQmlComponent component(&engine);
      component.setData(
          scene.qml,
          QUrl(QStringLiteral("qrc:/gallery/%1.qml").arg(QString::fromLatin1(scene.name))));
      std::unique_ptr<QObject> object(component.createWithInitialProperties(
          {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&view_model)},
           {QStringLiteral("cardA"), QVariant::fromValue<QObject*>(&card_a)},
           {QStringLiteral("cardB"), QVariant::fromValue<QObject*>(&card_b)},
           {QStringLiteral("diffLines"), QVariant::fromValue<QObject*>(diff_lines.get())},
           {QStringLiteral("filterBar"), QVariant::fromValue<QObject*>(&filter_bar)}}));
      auto* root = qobject_cast<QQuickItem*>(object.get());
      if (root == nullptr) {
        std::cerr << scene.name << ": " << component.errorString().toStdString() << "\n";
        ++failures;
        continue;
      }
      QQuickWindow window;
      window.resize(scene.size);
      root->setParentItem(window.contentItem());
      root->setSize(scene.size);
      window.show();
      if (!QTest::qWaitForWindowExposed(&window)) ++failures;
      window.requestActivate();
      QTest::qWaitForWindowActive(&window);
      Settle();
      if (scene.interact) scene.interact(*root, window);
      Settle();
      const QString file =
          QStringLiteral("%1/%2-%3.png")
              .arg(output, QString::fromLatin1(scene.name), QString::fromLatin1(theme).toLower());
      if (!window.grabWindow().save(file)) {
        std::cerr << "Cannot write " << file.toStdString() << "\n";
        ++failures;
      }
      object.reset();
    }
  }
  ThemeService::Current().ApplyTheme(QStringLiteral("Roastwood"));
  if (g_warnings > 0) std::cerr << g_warnings << " Qt warning(s)\n";
  return failures > 0 || g_warnings > 0 ? 1 : 0;
}

}  // namespace
}  // namespace quintavel::gallery

int main(int argc, char** argv) {
  quintavel::testing::PrepareTestEnvironment();
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: quintavel_gallery <output folder>\n";
    return 2;
  }
  quintavel::gallery::g_previous = qInstallMessageHandler(quintavel::gallery::CountWarnings);
  if (!quintavel::LoadApplicationFonts()) return 1;
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  return quintavel::gallery::Run(QString::fromLocal8Bit(argv[1]));
}
