import QtQuick
import Quintavel.Ui

// The colours the review's rows take from their values, read from the theme on every use so a
// theme change recolours the rows; made once by the page and shared by every delegate.
QtObject {
    // By RecordMergeType: Matched, Conflict, OursOnly, BankOnly, StatusChanged.
    function pillBackground(classification: int): color {
        switch (classification) {
        case 0:
            return Theme.controlBg;
        case 1:
        case 2:
            return Theme.destructiveTagBg;
        case 3:
            return Theme.positiveBgTint;
        case 4:
            return Theme.infoTagBg;
        }
        return "transparent";
    }
    function pillForeground(classification: int): color {
        switch (classification) {
        case 0:
            return Theme.contentFaded;
        case 1:
        case 2:
            return Theme.destructiveLight;
        case 3:
            return Theme.positive;
        case 4:
            return Theme.accentPrimary;
        }
        return "transparent";
    }
    // By ClearedStatus: Uncleared, Pending, Cleared.
    function statusDot(status: int): color {
        switch (status) {
        case 1:
            return Theme.statusPending;
        case 2:
            return Theme.statusCleared;
        }
        return Theme.statusNew;
    }
    // Warning for a difference that shows as a cent or more.
    function difference(amount: var): color {
        return ReviewFormat.showsAsNonZero(amount) ? Theme.warning : Theme.contentFaded;
    }
}
