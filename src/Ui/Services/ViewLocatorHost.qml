import QtQuick
import QtQuick.Controls
import Quintavel.Ui

// Shows the view of a view model as the view locator finds it: a new view whenever the view
// model changes, or when `layoutKey` changes (the phone and the wide layouts have different
// views for some screens). A view model without a view gets the locator's text instead.
FocusScope {
    id: root

    property QtObject viewModel: null
    // Anything that changes with the layout mode; a change rebuilds the view.
    property var layoutKey
    // The view shown, or null.
    readonly property Item view: loader.item as Item

    implicitWidth: root.view ? root.view.implicitWidth : missing.implicitWidth
    implicitHeight: root.view ? root.view.implicitHeight : missing.implicitHeight

    function rebuild() {
        // Clearing first makes even the same view a new one.
        loader.source = "";
        missing.text = "";
        const model = root.viewModel;
        if (model === null)
            return;
        const url = ViewLocator.viewUrl(model);
        if (url === "")
            missing.text = ViewLocator.notRegisteredText(model);
        else
            loader.setSource(url, { "viewModel": model });
    }

    onViewModelChanged: root.rebuild()
    onLayoutKeyChanged: root.rebuild()
    Component.onCompleted: root.rebuild()

    Loader {
        id: loader
        objectName: "ViewLoader"

        anchors.fill: parent
        focus: true
        // The view takes the focus its host is given (its own focused control within it).
        onLoaded: loader.item.focus = true
    }

    Label {
        id: missing
        objectName: "NotRegisteredText"

        anchors.fill: parent
        visible: text.length > 0
        wrapMode: Text.Wrap
    }
}
