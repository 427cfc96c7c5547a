import QtQuick
import Quintavel.Ui

// One entry of the review's list, made by its kind: a collapsed period's band, a period's header
// or footer, a batch's divider, or a row. What a loader makes reaches nothing of the page that
// holds it, so each entry takes what it shows from this loader, its parent.
Loader {
    id: entry

    required property int kind
    required property QtObject subject
    required property QtObject period
    property ImportReviewViewModel review: null
    property ReviewGrid grid: null
    property ReviewPageStyle pageStyle: null
    // Called when a row's editor ends by key, so that the page takes the keys again.
    property var editEndedByKey: null

    sourceComponent: [bandComponent, headerComponent, dividerComponent, rowComponent,
                      footerComponent][entry.kind]

    Component {
        id: bandComponent
        ReviewPeriodBand {
            period: (parent as ReviewListEntry)?.period as ReviewPeriodViewModel
            grid: (parent as ReviewListEntry)?.grid ?? null
        }
    }
    Component {
        id: headerComponent
        ReviewPeriodHeader {
            period: (parent as ReviewListEntry)?.period as ReviewPeriodViewModel
            grid: (parent as ReviewListEntry)?.grid ?? null
        }
    }
    Component {
        id: dividerComponent
        ReviewBatchDivider {
            batch: (parent as ReviewListEntry)?.subject as ReviewBatchViewModel
            grid: (parent as ReviewListEntry)?.grid ?? null
        }
    }
    Component {
        id: rowComponent
        ReviewRowItem {
            row: (parent as ReviewListEntry)?.subject as ImportReviewRowViewModel
            review: (parent as ReviewListEntry)?.review ?? null
            grid: (parent as ReviewListEntry)?.grid ?? null
            pageStyle: (parent as ReviewListEntry)?.pageStyle ?? null
            editEndedByKey: (parent as ReviewListEntry)?.editEndedByKey ?? null
        }
    }
    Component {
        id: footerComponent
        ReviewPeriodFooter {
            period: (parent as ReviewListEntry)?.period as ReviewPeriodViewModel
            grid: (parent as ReviewListEntry)?.grid ?? null
        }
    }
}
