#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

// The real record and account repositories over a journal written into a temporary folder, for
// screens that read them. `Load` writes main.journal (and replaces it on a later call) and
// loads it.
class LoadedJournal {
 public:
  LoadedJournal()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        serializer_(std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)) {}

  // Whether the journal loaded.
  bool Load(const QByteArray& text) {
    const QString path = folder_.filePath(QStringLiteral("main.journal"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text);
    file.close();
    return WaitFor(journal_->LoadAsync(path)).IsOk();
  }

  const std::shared_ptr<RecordRepo>& Records() const { return records_; }
  const std::shared_ptr<AccountRepo>& Accounts() const { return accounts_; }

 private:
  QTemporaryDir folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
};

}  // namespace quintavel::testing
