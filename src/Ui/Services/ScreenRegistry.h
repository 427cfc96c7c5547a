#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "Application/ValueObjects/JournalLocation.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One of the main window's screens as the shell drives it: the view model shown in the main area
// and what showing it starts.
struct Screen {
  std::shared_ptr<ViewModelBase> ViewModel;
  // Started, not awaited, each time the screen is shown; it reports its own failures.
  std::function<QCoro::Task<>()> Refresh;
};

// The nine screens of the sections, each made once by the composition root and kept for the
// whole run, so a screen keeps its state between visits.
struct ScreenRegistry {
  using CloneCompletion = std::function<QCoro::Task<Result<Unit>>(JournalLocation)>;

  Screen Plan;
  Screen Records;
  Screen Accounts;
  Screen Reflect;
  Screen History;
  Screen Harrowmint;
  Screen Sync;
  Screen Settings;
  Screen Rules;

  // The register's full load, for showing it after an import; unset while it has none.
  std::function<QCoro::Task<>()> LoadRecords;
  // Puts the sync screen in or out of clone mode; in clone mode a cloned journal is handed to
  // the callback. Unset while the screen has none.
  std::function<void(bool clone_mode, CloneCompletion on_cloned)> SetSyncCloneMode;
  // The history screen's undo and redo of the last journal change (the main view's Control+Z
  // and Control+Y); each answers whether it did anything. Unset while the screen has none.
  std::function<QCoro::Task<bool>()> TryUndo;
  std::function<QCoro::Task<bool>()> TryRedo;
};

}  // namespace quintavel
