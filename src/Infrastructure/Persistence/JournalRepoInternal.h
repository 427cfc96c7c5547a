#pragma once

// What the parts of JournalRepo (its loads, re-reads, write turns and undo) share and nobody
// else uses.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "Common/Error.h"
#include "Common/ErrorCode.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

// The journal holds records with their missing amount inferred.
inline constexpr JournalParser::Options kJournalReading{.InferAmounts = true};

inline Error NoJournalLoaded(const ErrorCode& code) {
  return Error{code, QStringLiteral("No journal loaded")};
}

// Undoes an operation a crash interrupted in the journal whose entry file is `path`; `notes` gets
// what the user is to decide about a file changed since.
Result<Unit> RecoverInterruptedOperation(const QString& path, QStringList& notes);

struct JournalRepo::WrittenFile {
  QString FullPath;
  QByteArray Bytes;
  FileStamp Stamp;
  // The bytes this turn read of the file before writing it, when it did.
  std::optional<QByteArray> Before;
};

}  // namespace quintavel
