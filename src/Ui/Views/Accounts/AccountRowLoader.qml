import QtQuick
import Quintavel.Ui

// A row of the accounts list: a group's band or an account's row, by what the row is. Both read
// the row and the screen from this loader (their parent), as a component a loader makes cannot
// reach the ids of the list around it.
Loader {
    id: slot

    property QtObject row: null
    property AccountsViewModel screen: null

    sourceComponent: (slot.row as AccountGroupViewModel) !== null ? groupComponent
                                                                   : accountComponent

    Component {
        id: groupComponent

        AccountGroupHeader {
            id: header

            readonly property AccountRowLoader loader: header.parent as AccountRowLoader

            group: (header.loader?.row ?? null) as AccountGroupViewModel
            screen: header.loader?.screen ?? null
        }
    }
    Component {
        id: accountComponent

        AccountListRow {
            id: accountRow

            readonly property AccountRowLoader loader: accountRow.parent as AccountRowLoader

            account: (accountRow.loader?.row ?? null) as AccountRowViewModel
            screen: accountRow.loader?.screen ?? null
        }
    }
}
