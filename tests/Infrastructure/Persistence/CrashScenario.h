#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BudgetRepo.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"

namespace quintavel::testing {

// The journal operations the crash and fault tests interrupt; each is chosen and shaped by a seed
// and the journal's records, so the same seed on the same files does the same thing.
enum class CrashOp {
  Add,
  AddInNewYear,
  Edit,
  MoveToOtherYear,
  Delete,
  DeleteMany,
  AddMany,
  RenameAccount,
  RenamePayee,
  // The account, category and budget operations (each one operation over several files).
  DeclareAccount,
  RenameAccountAndDeclaration,
  DeleteAccount,
  RenameCategory,
  SetAllocation,
  MoveMoney,
  DeleteCategory,
};
// The record operations the kill tests interrupt (each kill point costs a process), and all of
// them for the fault tests.
inline constexpr int kCrashOpCount = 9;
inline constexpr int kFaultOpCount = 16;
QString CrashOpName(CrashOp op);

// A multi-file journal: main.journal, accounts.journal and includes/2023.journal and
// includes/2024.journal, with a .git folder for the operation log.
void WriteCrashJournal(const QString& folder);
// Copies the journal's own files (not .git, not the operation log) from one folder to another.
void CopyJournalFiles(const QString& from, const QString& to);
// Every file of the journal folder but .git, by relative path.
QMap<QString, QByteArray> JournalBytes(const QString& folder);

// The writers of one journal folder, on the real file system.
class CrashWorld {
 public:
  explicit CrashWorld(QString folder);
  ~CrashWorld();

  // Loads main.journal (which undoes an interrupted operation first).
  Result<Unit> Load();
  // Runs `op` shaped by `seed`; the result of the operation (an error when it failed).
  Result<Unit> Run(CrashOp op, quint64 seed);
  // The records as loaded, one line each, sorted: what must be equal before and after a crash.
  QStringList State() const;
  // Whether hledger reads the journal without complaint; `output` gets what it said.
  bool HledgerAccepts(QString* output = nullptr) const;
  const QString& Folder() const { return folder_; }

 private:
  QString folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<BulkWriteService> bulk_;
  std::unique_ptr<BulkRenameService> rename_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<BudgetRepo> budget_;
};

}  // namespace quintavel::testing
