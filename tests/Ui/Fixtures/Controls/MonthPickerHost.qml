import QtQuick
import Quintavel.Ui

Item {
    id: root

    property QtObject viewModel

    ViewHeader {
        width: root.width
        height: 48

        MonthPicker {
            objectName: "monthPicker"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            selectedMonth: root.viewModel.selectedMonth
            onSelectedMonthChanged: root.viewModel.selectedMonth = selectedMonth
        }
    }
}
