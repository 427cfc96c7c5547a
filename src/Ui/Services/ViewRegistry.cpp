#include "Ui/Services/ViewRegistry.h"

#include <QString>

#include "Ui/Charts/ChartTheme.h"
#include "Ui/Services/ViewLocator.h"

namespace quintavel {

namespace {

// By class name: the tables name every screen, including those whose view models live in
// libraries this one does not see, and a view model's class is matched exactly.
struct Pair {
  const char* view_model;
  const char* view;
};

constexpr Pair kDesktop[] = {
    {"PlanViewModel", "PlanView"},
    {"RecordsViewModel", "RecordsView"},
    {"BankFileImportViewModel", "BankFileImportView"},
    {"HledgerImportViewModel", "HledgerImportView"},
    {"SimpleFinViewModel", "SimpleFinView"},
    {"YnabApiViewModel", "YnabApiView"},
    {"AccountsViewModel", "AccountsView"},
    {"ReflectViewModel", "ReflectView"},
    {"HistoryViewModel", "HistoryView"},
    {"HarrowmintViewModel", "HarrowmintView"},
    {"AddBankWizardViewModel", "AddBankWizardView"},
    {"SyncViewModel", "SyncView"},
    {"SimpleFinViewModel", "SimpleFinView"},
    {"SettingsViewModel", "SettingsView"},
    {"RulesViewModel", "RulesView"},
    {"ImportReviewViewModel", "ImportReviewView"},
    {"YnabImportReviewViewModel", "YnabImportReviewView"},
    {"YnabImportWizardViewModel", "YnabImportWizardView"},
    {"YnabApiViewModel", "YnabApiView"},
    {"NewJournalAccountReviewViewModel", "NewJournalAccountReviewView"},
    {"AccountMappingStepViewModel", "AccountMappingStepView"},
    {"FilesystemViewModel", "FilesystemView"},
    {"AttachmentViewModel", "AttachmentView"},
    {"StorageChoiceViewModel", "StorageChoiceView"},
    {"PermissionRevokedViewModel", "PermissionRevokedView"},
    {"AddPriceViewModel", "AddPriceView"},
    {"NetWorthReportViewModel", "NetWorthReportView"},
    {"SpendingBreakdownViewModel", "SpendingBreakdownView"},
    {"SpendingTrendsViewModel", "SpendingTrendsView"},
    {"IncomeExpenseViewModel", "IncomeExpenseView"},
    {"CashFlowViewModel", "CashFlowView"},
    {"BufferDaysViewModel", "BufferDaysView"},
    {"GainLossReportViewModel", "GainLossReportView"},
};

constexpr Pair kPhone[] = {
    {"RecordsViewModel", "MobileRecordsView"},
    {"HistoryViewModel", "MobileHistoryView"},
    {"IncomeExpenseViewModel", "MobileIncomeExpenseView"},
};

QString ClassName(const char* view_model) {
  return QStringLiteral("quintavel::") + QLatin1String(view_model);
}

}  // namespace

void ViewRegistry::Register() {
  for (const Pair& pair : kDesktop) {
    ViewLocator::Register(ClassName(pair.view_model), QLatin1String(pair.view));
  }
  for (const Pair& pair : kPhone) {
    ViewLocator::RegisterMobile(ClassName(pair.view_model), QLatin1String(pair.view));
  }
  // Before the main window shows anything, so no chart draws without its colours.
  ChartTheme::Configure();
}

}  // namespace quintavel
