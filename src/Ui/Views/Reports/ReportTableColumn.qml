import QtQuick

// One column of a ReportTable: its header, the model role its cells show, how a value of that
// role becomes text, and its width rule (a share of the free width, or sized to its content).
QtObject {
    id: column

    property string header
    property string role
    // A function(value) giving the cell's text; the value as it is when absent.
    property var format: null
    // Shares of the width the content-sized and resized columns leave; 0 sizes the column to
    // its header and cells.
    property real stars: 1

    function text(value) {
        // Called through a local: the property holds a function, which QML cannot type.
        const formatter = column.format;
        if (formatter)
            return formatter(value);
        return value === undefined || value === null ? "" : String(value);
    }
}
