#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "Domain/ValueObjects/YearMonth.h"
#include "Ui/Controls/AutoCompletePopulator.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {

// The members the shared controls bind to, as the screens' view models offer them.
class ControlHostViewModel : public ViewModelBase {
  Q_OBJECT
  Q_PROPERTY(
      QString errorMessage READ ErrorMessage WRITE SetErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(bool isSaving READ IsSaving WRITE SetIsSaving NOTIFY isSavingChanged FINAL)
  Q_PROPERTY(QVariant selectedMonth READ SelectedMonthValue WRITE SetSelectedMonthValue NOTIFY
                 selectedMonthChanged FINAL)
  Q_PROPERTY(quintavel::AutoCompletePopulator* payeePopulator READ PayeePopulator NOTIFY
                 payeePopulatorChanged FINAL)
  Q_PROPERTY(QVariant lines READ Lines WRITE SetLines NOTIFY linesChanged FINAL)

 public:
  ControlHostViewModel()
      : payee_populator_(new AutoCompletePopulator(
            [this](QString text, CancellationToken) -> QCoro::Task<QVariantList> {
              requested_texts_.append(text);
              // A copy: `co_return member_;` would move the member out (g++ 12).
              QVariantList rows = rows_;
              co_return rows;
            },
            this)) {}

  QString ErrorMessage() const { return error_message_; }
  void SetErrorMessage(QString message) {
    SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
  }
  Command* DismissErrorCommand() {
    return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
  }

  bool IsSaving() const { return is_saving_; }
  void SetIsSaving(bool saving) { SetProperty(is_saving_, saving, QStringLiteral("IsSaving")); }

  YearMonth SelectedMonth() const { return selected_month_; }
  QVariant SelectedMonthValue() const { return QVariant::fromValue(selected_month_); }
  void SetSelectedMonthValue(const QVariant& value) {
    SetProperty(selected_month_, value.value<YearMonth>(), QStringLiteral("SelectedMonth"));
  }

  AutoCompletePopulator* PayeePopulator() const { return payee_populator_; }
  // The rows the populator answers with, for any text.
  void SetRows(QVariantList rows) { rows_ = std::move(rows); }
  const QStringList& RequestedTexts() const { return requested_texts_; }

  QVariant Lines() const { return lines_; }
  void SetLines(QVariant lines) {
    lines_ = std::move(lines);
    OnPropertyChanged(QStringLiteral("Lines"));
  }

 signals:
  void errorMessageChanged();
  void isSavingChanged();
  void selectedMonthChanged();
  void payeePopulatorChanged();
  void linesChanged();

 private:
  QString error_message_;
  Command* dismiss_error_command_ = nullptr;
  bool is_saving_ = false;
  YearMonth selected_month_{2025, 3};
  AutoCompletePopulator* payee_populator_;
  QVariantList rows_;
  QStringList requested_texts_;
  QVariant lines_;
};

}  // namespace quintavel::testing
