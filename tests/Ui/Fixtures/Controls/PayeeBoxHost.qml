import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    PayeeAutoCompleteBox {
        objectName: "payeeBox"
        x: 20
        y: 20
        width: 300
        minimumPrefixLength: 0
        placeholderText: "Payee"
        populator: root.viewModel.payeePopulator
        itemDelegate: Component {
            AutoCompleteRowTemplate {}
        }
    }
}
