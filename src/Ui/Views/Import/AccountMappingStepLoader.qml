import QtQuick
import Quintavel.Ui

// The account-mapping step of an import, made while its page sets it active. What a loader makes
// reaches nothing of the page that holds it, so the step takes its view model from this loader,
// its parent.
Loader {
    property AccountMappingStepViewModel step: null

    sourceComponent: AccountMappingStepView {
        viewModel: (parent as AccountMappingStepLoader)?.step ?? null
    }
}
