import QtQuick
import Quintavel.Ui

// The twelve columns that the review's column headers, rows, period bands, headers, footers and
// batch dividers share, so they line up down the whole list: class pill, status dot, date,
// payee (2 shares), memo (2 shares), category (its shares), bank amount, journal-side amount,
// bank balance, journal balance, difference, accept. The bank and difference columns take the
// widths the review gives them (0 without running balances).
QtObject {
    id: grid

    property real width: 0
    property real bankAmountWidth: 0
    property real bankBalanceWidth: 0
    property real diffWidth: 0
    property real categoryShares: 1

    readonly property real fixedWidth: 62 + 32 + 70 + grid.bankAmountWidth + 80
                                       + grid.bankBalanceWidth + 90 + grid.diffWidth + 62
    readonly property real share: Math.max(0, grid.width - grid.fixedWidth)
                                  / (4 + grid.categoryShares)
    readonly property var widths: [62, 32, 70, 2 * grid.share, 2 * grid.share,
                                   grid.categoryShares * grid.share, grid.bankAmountWidth, 80,
                                   grid.bankBalanceWidth, 90, grid.diffWidth, 62]
    readonly property var lefts: {
        const result = [];
        let x = 0;
        for (let i = 0; i < grid.widths.length; ++i) {
            result.push(x);
            x += grid.widths[i];
        }
        return result;
    }

    // The width of the columns first to last, both included.
    function span(first: int, last: int): real {
        return grid.lefts[last] + grid.widths[last] - grid.lefts[first];
    }
}
