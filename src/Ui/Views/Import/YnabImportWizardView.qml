import QtQuick
import Quintavel.Ui

// The YNAB import wizard's frame: the current step's own view and nothing around it; each step
// brings its buttons. A change of step builds the new step's view afresh.
Item {
    id: root
    objectName: "YnabImportWizardView"

    required property YnabImportWizardViewModel viewModel

    ViewLocatorHost {
        objectName: "YnabWizardStepHost"
        anchors.fill: parent
        viewModel: root.viewModel.currentStep
    }
}
