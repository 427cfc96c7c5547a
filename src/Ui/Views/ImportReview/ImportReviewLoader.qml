import QtQuick
import Quintavel.Ui

// The review of an import over its page, made while the page sets it active. What a loader makes
// reaches nothing of the page that holds it, so the review takes its view model from this loader,
// its parent.
Loader {
    property ImportReviewViewModel review: null

    sourceComponent: ImportReviewView {
        viewModel: (parent as ImportReviewLoader)?.review ?? null
    }
}
