#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "Application/ValueObjects/JournalLocation.h"
#include "Application/ValueObjects/PickedLocation.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

struct Record;

// One remembered journal as the journal menu lists it.
struct StoredJournal {
  QString DisplayName{};
  JournalLocation Location{JournalLocation::LocalPath{}};
  // Whether the journal's file is still there (a location held by a handle always counts).
  bool Exists = false;

  bool operator==(const StoredJournal&) const = default;
};

// Creating, opening and remembering journals: what the shell's journal commands, the import
// screens and the sync screen's clone ask for.
class IJournalService {
 public:
  virtual ~IJournalService() = default;

  // Writes a starter journal into the picked folder, opens it and remembers it. Refuses, writing
  // nothing, when the folder already holds a journal.
  virtual QCoro::Task<Result<Unit>> CreateJournalAtAsync(PickedLocation folder,
                                                         CancellationToken cancel = {}) = 0;
  // Opens a remembered or picked location: a folder's entry file, or the file itself.
  virtual QCoro::Task<Result<Unit>> OpenJournalLocationAsync(JournalLocation location,
                                                             CancellationToken cancel = {}) = 0;
  // The location the program's start will open, chosen on the thread that reads it early; none
  // reads nothing.
  using EarlyLocation = std::function<QCoro::Task<std::optional<JournalLocation>>()>;
  // Begins reading the journal at the location `choose` gives (a path on this machine) on a
  // thread of its own, while the caller's thread makes the window; nothing is shown or changed
  // until OpenJournalLocationAsync of that location takes the reading in flight. A service that
  // cannot read early reads nothing.
  virtual void BeginEarlyOpen(EarlyLocation /*choose*/) {}
  // Drops what the early reading read unless an open took it.
  virtual void EndEarlyOpen() {}
  virtual QCoro::Task<Result<Unit>> OpenJournalFromPathAsync(QString path,
                                                             CancellationToken cancel = {}) = 0;
  // True when a journal was chosen and opened, false when the user cancelled the picker.
  virtual QCoro::Task<Result<bool>> PickAndOpenJournalAsync(CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<Unit>> LoadDemoAsync(CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<Result<QString>> FindJournalEntryFileAsync(QString folder,
                                                                 CancellationToken cancel = {}) = 0;
  // Every journal file of the folder and its subfolders; never fails.
  virtual QCoro::Task<QStringList> FindJournalFilesAsync(QString folder,
                                                         CancellationToken cancel = {}) = 0;
  // Asks for a folder, writes a new journal there from imported data, opens and commits it.
  // A cancelled picker is a success that writes nothing.
  virtual QCoro::Task<Result<Unit>> CreateNewJournalFromImportAsync(
      std::vector<Record> records, QStringList account_names, QStringList category_names,
      QString source_name, QString commit_message, CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<std::vector<StoredJournal>> GetStoredJournalsAsync(
      CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<> AddRecentJournalAsync(JournalLocation location,
                                              CancellationToken cancel = {}) = 0;
  virtual QCoro::Task<> RemoveRecentJournalAsync(JournalLocation location,
                                                 CancellationToken cancel = {}) = 0;
};

}  // namespace quintavel
