#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QChar>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/ICsvImporter.h"
#include "Application/Contracts/IOfxImporter.h"
#include "Application/Services/BankFileRecords.h"
#include "Application/ValueObjects/BankFileImportProfile.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/ImportReview/UnreadBankRow.h"
#include "Ui/ViewModels/Import/HostedImportReview.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IDialogService;
class ImportReviewViewModel;

// The kind of a chosen bank file (QFX files are Ofx).
enum class BankFileType { Csv = 0, Ofx = 1 };

// The bank-file import wizard: the user picks a CSV, OFX or QFX file, names the journal account
// it belongs to and, for CSV, says which columns hold what (guessed from the header words and
// from the account's saved profile). Next reads every row into bank records and opens the import
// review for that one account inside the same page; applying it saves the CSV settings as the
// account's profile, announces the import, shows the register and resets the wizard. In
// new-journal mode (a NewJournalHandler is set) Next hands the rows to that handler instead.
//
// Rows the importer cannot read are left out of the review but not silently: their number and
// lines are shown in the review's warning and raw data, and the journal-only records that one of
// them may stand for start unticked, so applying does not delete them.
class BankFileImportViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString filePath READ FilePathText NOTIFY filePathChanged FINAL)
  Q_PROPERTY(int importFileType READ ImportFileTypeValue NOTIFY importFileTypeChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString ofxAccountId READ OfxAccountId NOTIFY ofxAccountInfoChanged FINAL)
  Q_PROPERTY(QString ofxAccountIdShown READ OfxAccountIdShown NOTIFY ofxAccountInfoChanged FINAL)
  Q_PROPERTY(int totalRowCount READ TotalRowCount NOTIFY totalRowCountChanged FINAL)
  Q_PROPERTY(
      QStringList availableColumns READ AvailableColumns NOTIFY availableColumnsChanged FINAL)
  Q_PROPERTY(int selectedDateColumn READ SelectedDateColumn WRITE SetSelectedDateColumn NOTIFY
                 selectedDateColumnChanged FINAL)
  Q_PROPERTY(int selectedDescriptionColumn READ SelectedDescriptionColumn WRITE
                 SetSelectedDescriptionColumn NOTIFY selectedDescriptionColumnChanged FINAL)
  Q_PROPERTY(int selectedAmountColumn READ SelectedAmountColumn WRITE SetSelectedAmountColumn NOTIFY
                 selectedAmountColumnChanged FINAL)
  Q_PROPERTY(int selectedInflowColumn READ SelectedInflowColumn WRITE SetSelectedInflowColumn NOTIFY
                 selectedInflowColumnChanged FINAL)
  Q_PROPERTY(int selectedOutflowColumn READ SelectedOutflowColumn WRITE SetSelectedOutflowColumn
                 NOTIFY selectedOutflowColumnChanged FINAL)
  Q_PROPERTY(int selectedCategoryColumn READ SelectedCategoryColumn WRITE SetSelectedCategoryColumn
                 NOTIFY selectedCategoryColumnChanged FINAL)
  Q_PROPERTY(int selectedMemoColumn READ SelectedMemoColumn WRITE SetSelectedMemoColumn NOTIFY
                 selectedMemoColumnChanged FINAL)
  Q_PROPERTY(int selectedBalanceColumn READ SelectedBalanceColumn WRITE SetSelectedBalanceColumn
                 NOTIFY selectedBalanceColumnChanged FINAL)
  Q_PROPERTY(bool useSplitAmounts READ UseSplitAmounts WRITE SetUseSplitAmounts NOTIFY
                 useSplitAmountsChanged FINAL)
  Q_PROPERTY(bool invertAmounts READ InvertAmounts WRITE SetInvertAmounts NOTIFY
                 invertAmountsChanged FINAL)
  Q_PROPERTY(QString defaultAccount READ DefaultAccount WRITE SetDefaultAccount NOTIFY
                 defaultAccountChanged FINAL)
  Q_PROPERTY(QString dateFormat READ DateFormat WRITE SetDateFormat NOTIFY dateFormatChanged FINAL)
  Q_PROPERTY(QString delimiter READ DelimiterText NOTIFY delimiterChanged FINAL)
  Q_PROPERTY(int selectedDelimiterIndex READ SelectedDelimiterIndex WRITE SetSelectedDelimiterIndex
                 NOTIFY selectedDelimiterIndexChanged FINAL)
  Q_PROPERTY(bool isReviewOpen READ IsReviewOpen NOTIFY isReviewOpenChanged FINAL)
  Q_PROPERTY(quintavel::ImportReviewViewModel* reviewViewModel READ ReviewViewModel NOTIFY
                 reviewViewModelChanged FINAL)
  Q_PROPERTY(bool hasAccount READ HasAccount NOTIFY hasAccountChanged FINAL)
  Q_PROPERTY(bool isNewJournalMode READ IsNewJournalMode NOTIFY isNewJournalModeChanged FINAL)
  Q_PROPERTY(bool isMappingValid READ IsMappingValid NOTIFY canGoNextChanged FINAL)
  Q_PROPERTY(bool canGoNext READ CanGoNext NOTIFY canGoNextChanged FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(int droppedRowCount READ DroppedRowCount NOTIFY droppedRowCountChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* selectFileCommand READ SelectFileCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* goNextCommand READ GoNextCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* resetCommand READ ResetCommand CONSTANT FINAL)

 public:
  using NewJournalHandlerType =
      std::function<QCoro::Task<>(std::vector<BankRecord>, QString, QString)>;

  static constexpr const char* kNotMapped = "(Not mapped)";
  static constexpr const char* kDefaultCategory = "Expenses:Uncategorized";

  BankFileImportViewModel(std::shared_ptr<ICsvImporter> csv_importer,
                          std::shared_ptr<IOfxImporter> ofx_importer,
                          std::shared_ptr<IDialogService> dialogs, ImportReviewServices services,
                          QObject* parent = nullptr);
  ~BankFileImportViewModel() override;

  // --- the steps ---
  QCoro::Task<> SelectFileAsync();
  QCoro::Task<> LoadFileHeadersAsync();
  // The delimiter of a picked CSV file: the account's saved one, else the one its first line
  // uses most.
  QCoro::Task<> ChooseDelimiterForFileAsync();
  QCoro::Task<> ValidateOfxFileAsync();
  // Guesses the columns from the header texts (in file order).
  void AutoDetectColumns(const QStringList& headers);
  QCoro::Task<> GoNextAsync();
  // The view starts it when the user picks an account from the suggestions: lays the account's
  // saved profile over the detected columns.
  QCoro::Task<> OnAccountConfirmedAsync(QString account_path);
  Q_INVOKABLE void onAccountConfirmed(const QString& account_path) {
    StartAsync(OnAccountConfirmedAsync(account_path));
  }
  QCoro::Task<> LoadProfileForAccountAsync(QString account_path);
  void ApplyColumnMappings(const BankFileImportProfile::ColumnMapping& mappings);
  CsvColumnMapping BuildColumnMapping() const;
  BankFileImportProfile BuildCurrentProfile() const;
  // The review's apply: true when the import was written (and the wizard moved on).
  QCoro::Task<bool> ApplyAsync();
  void CloseReview() { review_.Close(); }
  void Reset();

  // --- state ---
  const std::optional<QString>& FilePath() const { return file_path_; }
  QString FilePathText() const { return file_path_.value_or(QString()); }
  BankFileType ImportFileType() const { return import_file_type_; }
  int ImportFileTypeValue() const { return static_cast<int>(import_file_type_); }
  bool IsLoading() const { return is_loading_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  const std::optional<quintavel::OfxAccountInfo>& OfxAccountInfo() const {
    return ofx_account_info_;
  }
  QString OfxAccountId() const;
  // The account or card number as the screen shows it: its last four characters only, so a
  // full card number is never on the screen.
  QString OfxAccountIdShown() const;
  int TotalRowCount() const { return total_row_count_; }
  const QStringList& AvailableColumns() const { return available_columns_; }
  int SelectedDateColumn() const { return selected_date_column_; }
  void SetSelectedDateColumn(int index);
  int SelectedDescriptionColumn() const { return selected_description_column_; }
  void SetSelectedDescriptionColumn(int index);
  int SelectedAmountColumn() const { return selected_amount_column_; }
  void SetSelectedAmountColumn(int index);
  int SelectedInflowColumn() const { return selected_inflow_column_; }
  void SetSelectedInflowColumn(int index);
  int SelectedOutflowColumn() const { return selected_outflow_column_; }
  void SetSelectedOutflowColumn(int index);
  int SelectedCategoryColumn() const { return selected_category_column_; }
  void SetSelectedCategoryColumn(int index);
  int SelectedMemoColumn() const { return selected_memo_column_; }
  void SetSelectedMemoColumn(int index);
  int SelectedBalanceColumn() const { return selected_balance_column_; }
  void SetSelectedBalanceColumn(int index);
  bool UseSplitAmounts() const { return use_split_amounts_; }
  void SetUseSplitAmounts(bool split);
  bool InvertAmounts() const { return invert_amounts_; }
  void SetInvertAmounts(bool invert);
  QString DefaultAccount() const { return default_account_; }
  void SetDefaultAccount(const QString& account);
  QString DateFormat() const { return date_format_; }
  void SetDateFormat(const QString& format);
  QChar Delimiter() const { return delimiter_; }
  QString DelimiterText() const { return QString(delimiter_); }
  void SetDelimiter(QChar delimiter);
  int SelectedDelimiterIndex() const;
  void SetSelectedDelimiterIndex(int index);
  bool IsReviewOpen() const { return review_.IsOpen(); }
  ImportReviewViewModel* ReviewViewModel() const { return review_.Review(); }
  bool HasAccount() const { return !default_account_.trimmed().isEmpty(); }
  bool IsNewJournalMode() const { return static_cast<bool>(new_journal_handler_); }
  bool IsMappingValid() const;
  bool CanGoNext() const;
  QStringList AvailableAccountNames() const;
  // The rows of the last read that could not be read and were left out.
  int DroppedRowCount() const { return static_cast<int>(dropped_rows_.size()); }
  const std::vector<UnreadBankRow>& DroppedRows() const { return dropped_rows_; }

  const NewJournalHandlerType& NewJournalHandler() const { return new_journal_handler_; }
  void SetNewJournalHandler(NewJournalHandlerType handler);

  AsyncCommand* SelectFileCommand();
  AsyncCommand* GoNextCommand();
  Command* ResetCommand();

  // BankFileRecords::IndentOfxText and CsvRecordLines.
  static QString IndentOfxText(const QString& text);
  using CsvRecordLine = BankFileRecords::CsvRecordLine;
  static std::vector<CsvRecordLine> CsvRecordLines(const QString& text);

 signals:
  void filePathChanged();
  void importFileTypeChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void ofxAccountInfoChanged();
  void totalRowCountChanged();
  void availableColumnsChanged();
  void selectedDateColumnChanged();
  void selectedDescriptionColumnChanged();
  void selectedAmountColumnChanged();
  void selectedInflowColumnChanged();
  void selectedOutflowColumnChanged();
  void selectedCategoryColumnChanged();
  void selectedMemoColumnChanged();
  void selectedBalanceColumnChanged();
  void useSplitAmountsChanged();
  void invertAmountsChanged();
  void defaultAccountChanged();
  void dateFormatChanged();
  void delimiterChanged();
  void selectedDelimiterIndexChanged();
  void isReviewOpenChanged();
  void reviewViewModelChanged();
  void hasAccountChanged();
  void isNewJournalModeChanged();
  void canGoNextChanged();
  void availableAccountNamesChanged();
  void droppedRowCountChanged();

 private:
  QCoro::Task<> ImportRecordsAsync();
  QCoro::Task<> ImportOfxRecordsAsync();
  // Hands the read rows on (new-journal mode) or opens the review over them.
  QCoro::Task<> HandRowsOnAsync(std::vector<BankRecord> rows, QString source_name,
                                QStringList unread_lines);
  QCoro::Task<> OpenReviewAsync(std::vector<BankRecord> rows, QString source_name,
                                QString file_name, QStringList unread_lines);
  QCoro::Task<> EnsureAccountsAsync();
  void SetFilePath(std::optional<QString> path);
  void SetImportFileType(BankFileType type);
  void SetIsLoading(bool loading);
  void SetErrorMessage(std::optional<QString> message);
  void SetOfxAccountInfo(std::optional<quintavel::OfxAccountInfo> info);
  void SetTotalRowCount(int count);
  void SetDroppedRows(std::vector<UnreadBankRow> rows);
  void SetColumn(int& field, int index, const QString& name, bool announces_can_go_next);
  QString FileName() const;
  QCoro::Task<> ApplyForReviewAsync();
  // Sets IsLoading while this view model lives.
  std::function<void(bool)> LoadingSetter() {
    return [self = QPointer<BankFileImportViewModel>(this)](bool on) {
      if (self) self->SetIsLoading(on);
    };
  }

  std::shared_ptr<ICsvImporter> csv_importer_;
  std::shared_ptr<IOfxImporter> ofx_importer_;
  std::shared_ptr<IDialogService> dialogs_;
  ImportReviewServices services_;

  std::optional<QString> file_path_;
  BankFileType import_file_type_ = BankFileType::Csv;
  bool is_loading_ = false;
  std::optional<QString> error_message_;
  std::optional<quintavel::OfxAccountInfo> ofx_account_info_;
  int total_row_count_ = 0;
  QStringList available_columns_;
  int selected_date_column_ = -1;
  int selected_description_column_ = -1;
  int selected_amount_column_ = -1;
  int selected_inflow_column_ = -1;
  int selected_outflow_column_ = -1;
  int selected_category_column_ = -1;
  int selected_memo_column_ = -1;
  int selected_balance_column_ = -1;
  // The statements of other accounts in the OFX file last read, which were left out.
  int skipped_statements_ = 0;
  bool use_split_amounts_ = false;
  bool invert_amounts_ = false;
  QString default_account_;
  QString date_format_ = QStringLiteral("yyyy-MM-dd");
  QChar delimiter_ = u',';
  HostedImportReview review_{*this};
  NewJournalHandlerType new_journal_handler_;
  std::vector<Account> account_cache_;
  std::vector<UnreadBankRow> dropped_rows_;
  // The source name and file name of the open review, for the commit message.
  QString review_source_;
  QString review_file_name_;

  AsyncCommand* select_file_command_ = nullptr;
  AsyncCommand* go_next_command_ = nullptr;
  Command* reset_command_ = nullptr;
};

}  // namespace quintavel
