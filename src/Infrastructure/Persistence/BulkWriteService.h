#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/Bus/IBus.h"
#include "Common/CancellationToken.h"
#include "Common/Progress.h"
#include "Common/Result.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalBlockWriter.h"
#include "Infrastructure/Persistence/JournalWriteTurn.h"

namespace quintavel {

class JournalRepo;
// One record to write back (RecordModification.h).
struct RecordModification;

// Writes many modified records back into the journal files in place, reloads the journal once
// and announces one commit. The write runs inside the journal's write turn; a caller that took the
// old records from the journal takes the turn before it reads them and passes it in, so no other
// write moves their offsets in between.
class BulkWriteService {
 public:
  BulkWriteService(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IFileSystem> files,
                   std::shared_ptr<const JournalSerializer> serializer, std::shared_ptr<IBus> bus);

  // Replaces each old record's block with the modified record's text, from the highest start
  // offset down (each file read and written once), reports the count written so far to
  // `progress` after each record, reloads, and publishes JournalChangedEvent with
  // `commit_message`. Old records without a source location are skipped. Failed records do not
  // stop the others; the result is then a BulkWrite error joining "Failed to update <payee>:
  // <message>" with "; " and nothing is published. A cancellation stops before the next file by
  // raising OperationCancelled, without reload or event.
  QCoro::Task<Result<int>> WriteModifiedRecordsAsync(
      std::vector<RecordModification> modifications, QString commit_message,
      std::shared_ptr<IProgress<int>> progress = nullptr, CancellationToken cancel = {});
  // The same, inside the write turn the caller holds.
  QCoro::Task<Result<int>> WriteModifiedRecordsAsync(
      const JournalWriteTurn& turn, std::vector<RecordModification> modifications,
      QString commit_message, std::shared_ptr<IProgress<int>> progress = nullptr,
      CancellationToken cancel = {});

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<IBus> bus_;
  JournalBlockWriter writer_;
};

}  // namespace quintavel
