import QtQuick
import Quintavel.Ui

// The register's payee box: an AutoCompleteBox whose Up and Down keys, while the drop-down mixes
// header or hint rows with payees, move only between the payees (TransferPayee and KnownPayee
// rows), past the last one to no selection. The register gives it no filtering of its own and a
// minimum prefix length of 0, so the drop-down shows exactly the rows its populator gives.
AutoCompleteBox {
    id: root

    onPreviewKeyPressed: (event) => {
        const index = PayeeAutoCompleteKeys.onKeyDown(event.key, root.isDropDownOpen, root.items,
                                                      root.selectedIndex)
        if (index === undefined)
            return
        root.showRow(index)
        event.accepted = true
    }
}
