#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "Common/Bus/Commands.h"
#include "Common/Decimal.h"
#include "Common/Option.h"
#include "Domain/ValueObjects/Price.h"
#include "Ui/Controls/AutoCompletePopulator.h"
#include "Ui/ViewModels/Modals/ModalViewModel.h"
#include "Ui/ViewModels/Modals/PriceSaver.h"

namespace quintavel {

// The dialog in which the user records one price by hand: one unit of `Commodity` is worth
// `Rate` of the reporting currency on `Date` (today when empty).
//
// With a saver, confirming saves the price before the dialog ends: a save that fails keeps the
// dialog open with the failure in `ErrorMessage`, so the user sees it and may try again or
// cancel. Without one, confirming ends the dialog with the price and the caller saves it.
class AddPriceViewModel final : public ModalViewModelOf<Option<Price>> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Dialogs are made by the modal service")
  Q_PROPERTY(QString commodity READ Commodity WRITE SetCommodity NOTIFY commodityChanged FINAL)
  Q_PROPERTY(QStringList suggestions READ Suggestions CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::AutoCompletePopulator* suggestionPopulator READ SuggestionPopulator CONSTANT FINAL)
  Q_PROPERTY(QString rate READ Rate WRITE SetRate NOTIFY rateChanged FINAL)
  Q_PROPERTY(QString reportingCode READ ReportingCode CONSTANT FINAL)
  Q_PROPERTY(QString dateText READ DateText WRITE SetDateText NOTIFY dateTextChanged FINAL)
  Q_PROPERTY(bool isDateValid READ IsDateValid NOTIFY isDateValidChanged FINAL)
  Q_PROPERTY(bool canConfirm READ CanConfirm NOTIFY canConfirmChanged FINAL)
  Q_PROPERTY(bool isSaving READ IsSaving NOTIFY isSavingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* confirmCommand READ ConfirmCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissCommand READ DismissCommand CONSTANT FINAL)

 public:
  static inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

  AddPriceViewModel(SharedTextList suggested, QString reporting, PriceSaver saver = {},
                    QObject* parent = nullptr);

  const QString& Commodity() const { return commodity_; }
  void SetCommodity(QString commodity);
  const QStringList& Suggestions() const { return suggestions_; }
  AutoCompletePopulator* SuggestionPopulator() const { return populator_; }
  const QString& Rate() const { return rate_; }
  void SetRate(QString rate);
  const QString& ReportingCode() const { return reporting_; }
  // None means today.
  const std::optional<QDate>& Date() const { return date_; }
  void SetDate(std::optional<QDate> date);
  // The date as the view edits it ("yyyy-MM-dd", empty for none). Text that is no such date
  // leaves `Date` as it was and makes `IsDateValid` false until it is corrected.
  const QString& DateText() const { return date_text_; }
  void SetDateText(QString text);
  bool IsDateValid() const { return date_valid_; }
  bool CanConfirm() const;
  bool IsSaving() const { return saving_; }
  const QString& ErrorMessage() const { return error_message_; }
  // How many prices the saver wrote for the confirmed price; none before a save succeeded.
  std::optional<int> SavedCount() const { return saved_count_; }

  Command* ConfirmCommand();
  Command* DismissCommand();

  // Does nothing for an invalid rate; see the class comment for what a valid one does.
  void Confirm();
  void Dismiss() { Cancel(); }
  // Ignored while a save runs: the save decides how the dialog ends.
  void Cancel() override {
    if (!saving_) Complete(Option<Price>::None());
  }

  // A positive decimal in the invariant form: white space around it, a leading or trailing sign,
  // "." as the decimal point and "," between the digits of the whole part ("1,5" is fifteen).
  static std::optional<Decimal> ParseRate(QStringView text);

 signals:
  void commodityChanged();
  void rateChanged();
  void dateTextChanged();
  void isDateValidChanged();
  void canConfirmChanged();
  void isSavingChanged();
  void errorMessageChanged();

 private:
  QCoro::Task<> SaveAsync(Price price);
  void SetSaving(bool saving);
  void SetErrorMessage(QString message);

  QString commodity_;
  QStringList suggestions_;
  AutoCompletePopulator* populator_;
  QString rate_;
  QString reporting_;
  std::optional<QDate> date_;
  QString date_text_;
  bool date_valid_ = true;
  bool saving_ = false;
  QString error_message_;
  std::optional<int> saved_count_;
  PriceSaver saver_;
  Command* confirm_command_ = nullptr;
  Command* dismiss_command_ = nullptr;
};

}  // namespace quintavel
