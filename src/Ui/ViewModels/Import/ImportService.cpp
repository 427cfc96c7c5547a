#include "Ui/ViewModels/Import/ImportService.h"

#include <utility>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IJournalService.h"
#include "Common/Bus/IBus.h"
#include "Infrastructure/Import/ImportRecordBuilder.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

ImportService::ImportService(std::shared_ptr<Navigator> navigator, std::shared_ptr<IBus> bus,
                             std::shared_ptr<IJournalService> journals,
                             std::shared_ptr<ICurrencyFormatter> currency_formatter,
                             std::shared_ptr<BankFileImportViewModel> bank_file_import,
                             QObject* parent)
    : ViewModelBase(parent),
      navigator_(std::move(navigator)),
      bus_(std::move(bus)),
      journals_(std::move(journals)),
      currency_formatter_(std::move(currency_formatter)),
      bank_file_import_(std::move(bank_file_import)) {}

ImportService::~ImportService() = default;

AsyncCommand* ImportService::NavigateToImportCommand() {
  return EnsureAsyncCommand(navigate_to_import_command_, [this] { return NavigateToImportAsync(); });
}

AsyncCommand* ImportService::NewJournalFromFileCommand() {
  return EnsureAsyncCommand(new_journal_from_file_command_,
                            [this] { return NewJournalFromFileAsync(); });
}

void ImportService::ShowBankFileScreen() {
  navigator_->SetCurrentView(bank_file_import_.get());
  navigator_->SetTitle(QString::fromLatin1(kImportTitle));
  navigator_->SetCurrentSection(Navigator::kHome);
}

QCoro::Task<> ImportService::ShowRecordsAsync() {
  if (!bus_) co_return;
  const ShowSectionRequested request(Section{QStringLiteral("Records")});
  QCoro::Task<> publish = WhileAlive(bus_->PublishCore(request));
  co_await std::move(publish);
}

QCoro::Task<> ImportService::NavigateToImportAsync() {
  bank_file_import_->ResetCommand()->Execute();
  ShowBankFileScreen();
  QCoro::Task<> select = WhileAlive(bank_file_import_->SelectFileCommand()->ExecuteAsync());
  co_await std::move(select);
  const std::optional<QString>& path = bank_file_import_->FilePath();
  if (!path || path->isEmpty()) {
    QCoro::Task<> records = ShowRecordsAsync();
    co_await std::move(records);
  }
}

QCoro::Task<> ImportService::NewJournalFromFileAsync() {
  SetErrorMessage(std::nullopt);
  bank_file_import_->Reset();
  bank_file_import_->SetNewJournalHandler(
      [this](std::vector<BankRecord> rows, QString account, QString source) -> QCoro::Task<> {
        return CreateJournalFromBankFileAsync(std::move(rows), std::move(account),
                                              std::move(source));
      });
  ShowBankFileScreen();
  QCoro::Task<> select = WhileAlive(bank_file_import_->SelectFileCommand()->ExecuteAsync());
  co_await std::move(select);
}

QCoro::Task<> ImportService::CreateJournalFromBankFileAsync(std::vector<BankRecord> rows,
                                                            QString account,
                                                            QString source_label) {
  SetIsLoading(true);
  try {
    std::vector<std::pair<QString, std::vector<BankRecord>>> accounts;
    accounts.emplace_back(account, std::move(rows));
    ImportRecordBuilder::NewJournal journal =
        ImportRecordBuilder::ConvertBankRecordsForNewJournal(accounts, *currency_formatter_);
    const QString commit_message = QStringLiteral("Import from ") + source_label;
    QCoro::Task<Result<Unit>> create = WhileAlive(journals_->CreateNewJournalFromImportAsync(
        std::move(journal.Records), journal.Accounts, journal.Categories, source_label,
        commit_message, LifetimeToken()));
    const Result<Unit> created = co_await std::move(create);
    if (!created.IsOk()) {
      SetErrorMessage(created.Error().Message);
    } else {
      QCoro::Task<> records = ShowRecordsAsync();
      co_await std::move(records);
    }
  } catch (const OperationCancelledException&) {
    throw;
  } catch (...) {
    SetErrorMessage(QStringLiteral("Failed to create journal: ") +
                    ExceptionMessage(std::current_exception()));
  }
  SetIsLoading(false);
}

void ImportService::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void ImportService::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

}  // namespace quintavel
