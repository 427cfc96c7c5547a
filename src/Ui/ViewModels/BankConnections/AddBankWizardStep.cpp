#include "Ui/ViewModels/BankConnections/AddBankWizardStep.h"

namespace quintavel {

QString AddBankWizardStep::Description() const {
  switch (case_.index()) {
    case 0:
      return QStringLiteral("Enter Bank Name");
    case 1:
      return QStringLiteral("Record Browser Interaction");
    case 2:
      return QStringLiteral("Generate Script");
    case 3:
      return QStringLiteral("Test Script");
    default:
      return QStringLiteral("Complete");
  }
}

}  // namespace quintavel
