#pragma once

#include <QString>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {

// Stands for the import service: only its error message matters to the main view model.
class FakeImportService : public ViewModelBase {
  Q_OBJECT
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)

 public:
  QString ErrorMessage() const { return error_message_; }
  void SetErrorMessage(QString message) {
    SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
  }

 signals:
  void errorMessageChanged();

 private:
  QString error_message_;
};

}  // namespace quintavel::testing
