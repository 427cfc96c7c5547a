import QtQuick
import Quintavel.Ui

// The brushes the review's rows and periods take from their values; made once by the page and
// shared by every delegate.
QtObject {
    readonly property ClassificationToBrushConverter pillBackground: ClassificationToBrushConverter {
        matchedBrush: Theme.brush("ControlBg")
        conflictBrush: Theme.brush("DestructiveTagBg")
        bankOnlyBrush: Theme.brush("PositiveBgTint")
        statusChangedBrush: Theme.brush("InfoTagBg")
    }
    readonly property ClassificationToBrushConverter pillForeground: ClassificationToBrushConverter {
        matchedBrush: Theme.brush("ContentFaded")
        conflictBrush: Theme.brush("DestructiveLight")
        bankOnlyBrush: Theme.brush("Positive")
        statusChangedBrush: Theme.brush("AccentPrimary")
    }
    readonly property ClearedStatusToBrushConverter statusDot: ClearedStatusToBrushConverter {
        unclearedBrush: Theme.brush("StatusNew")
        pendingBrush: Theme.brush("StatusPending")
        clearedBrush: Theme.brush("StatusCleared")
    }
    readonly property NonZeroToBrushConverter difference: NonZeroToBrushConverter {
        nonZeroBrush: Theme.brush("Warning")
        zeroBrush: Theme.brush("ContentFaded")
    }
}
