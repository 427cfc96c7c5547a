#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

// The loaded journal as the screens see it: where it is, what its load found, reloading it, and
// the queue that every write to its files waits in.
class IJournalRepo {
 public:
  virtual ~IJournalRepo() = default;

  // The entry file of the loaded journal; none before the first load. Any thread.
  virtual std::optional<QString> MainJournalPath() const = 0;
  // What the last load could not read (one text each); empty when it read everything.
  virtual QStringList LoadProblems() const = 0;
  // What the user is told of the lines the last load did not read, file by file (paths relative
  // to `folder`); empty when it read every line.
  virtual QString UnreadLinesNotice(const QString& folder) const = 0;

  // Loads the current entry file again.
  virtual QCoro::Task<Result<Unit>> ReloadAsync(CancellationToken cancel = {}) = 0;
  // Re-reads each file in turn, falling back to one full reload when one needs it.
  virtual QCoro::Task<Result<Unit>> ReloadChangedAsync(QStringList paths,
                                                       CancellationToken cancel = {}) = 0;

  // Whether a write turn is held now.
  virtual bool IsWriting() const = 0;
  // While `reason` is set, every write to the journal's files is refused with it; none lets
  // writes through again. Any thread.
  virtual void RefuseWrites(std::optional<QString> reason) = 0;

  // Runs `work` (a change of the journal's files made by something other than the journal's own
  // writers: a move through the folder's history) inside the journal's write turn, so that no
  // write interleaves with it, and gives the turn back when it finishes, before the caller reads
  // the journal again. Throws OperationCancelled when `cancel` fires before the turn
  // comes.
  using TurnWork = std::function<QCoro::Task<Result<QStringList>>()>;
  virtual QCoro::Task<Result<QStringList>> RunInWriteTurnAsync(TurnWork work,
                                                               CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
