import QtQuick
import Quintavel.Ui

// A row of the plan's list: the uncategorised row, a group or a category, by what the row is.
// Each reads the row, the plan and the amount box to focus from this loader (their parent), and
// says through it where Enter was pressed, as a component a loader makes cannot reach the ids of
// the list around it.
Loader {
    id: slot

    property QtObject row: null
    property PlanViewModel plan: null
    property string amountFocusPath: ""

    signal amountEntered(string path)

    sourceComponent: (slot.row as CategoryRowViewModel) !== null ? categoryComponent
                   : (slot.row as CategoryGroupViewModel) !== null ? groupComponent
                   : (slot.row as UncategorizedRowViewModel) !== null ? uncategorizedComponent
                   : null

    Component {
        id: uncategorizedComponent

        PlanUncategorizedRow {
            id: uncategorizedRow

            readonly property PlanRowLoader loader: uncategorizedRow.parent as PlanRowLoader

            row: (uncategorizedRow.loader?.row ?? null) as UncategorizedRowViewModel
            plan: uncategorizedRow.loader?.plan ?? null
        }
    }
    Component {
        id: groupComponent

        PlanGroupRow {
            id: groupRow

            readonly property PlanRowLoader loader: groupRow.parent as PlanRowLoader

            group: (groupRow.loader?.row ?? null) as CategoryGroupViewModel
            plan: groupRow.loader?.plan ?? null
        }
    }
    Component {
        id: categoryComponent

        PlanCategoryRow {
            id: categoryRow

            readonly property PlanRowLoader loader: categoryRow.parent as PlanRowLoader

            row: (categoryRow.loader?.row ?? null) as CategoryRowViewModel
            plan: categoryRow.loader?.plan ?? null
            amountFocusPath: categoryRow.loader?.amountFocusPath ?? ""
            onAmountEntered: path => {
                const loader = categoryRow.loader;
                if (loader !== null)
                    loader.amountEntered(path);
            }
        }
    }
}
