#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BulkRenameService.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

// A journal in a temporary folder with the real repositories over it, the bus they publish on,
// and the commit messages published so far.
class RegisterJournal {
 public:
  RegisterJournal()
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        serializer_(std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>())),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        bulk_rename_(std::make_shared<BulkRenameService>(
            journal_, std::make_shared<BulkWriteService>(journal_, files_, serializer_, bus_))) {
    changed_ = bus_->Subscribe<JournalChangedEvent>([this](JournalChangedEvent event) {
      commits_.append(event.CommitMessage);
      text_at_last_commit_ = ReadMain();
    });
  }
  ~RegisterJournal() { changed_.Dispose(); }

  // Writes main.journal and loads it.
  bool Load(const QByteArray& text) {
    QFile file(MainPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text);
    file.close();
    return WaitFor(journal_->LoadAsync(MainPath())).IsOk();
  }
  bool LoadPath(const QString& path) { return WaitFor(journal_->LoadAsync(path)).IsOk(); }

  QString MainPath() const { return folder_.filePath(QStringLiteral("main.journal")); }
  QString Folder() const { return folder_.path(); }
  QByteArray ReadMain() const {
    QFile file(MainPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  std::vector<Record> AllRecords() const {
    auto result = WaitFor(records_->GetAllAsync());
    return result.IsOk() ? result.Value()->ToVector() : std::vector<Record>{};
  }
  // The record found is a reference into `records` (a RecordList or a vector, taken as it is:
  // a vector turned into a list would be a temporary that dies before the reference is read).
  template <class Records>
  const Record& Find(const Records& records, const QString& payee) const {
    for (const Record& record : records) {
      if (record.Payee == payee) return record;
    }
    static const Record kNone;
    ADD_FAILURE() << "no record " << payee.toStdString();
    return kNone;
  }
  template <class Records>
  const Record& Find(const Records&& records, const QString& payee) const = delete;

  // hledger's exit code and output for the arguments, on the given journal (main.journal when
  // empty).
  static std::pair<int, QString> Hledger(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("hledger"), arguments);
    if (!process.waitForFinished(-1)) return {-1, QStringLiteral("hledger did not finish")};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
  }
  std::pair<int, QString> Check(const QString& path = {}) const {
    return Hledger(
        {QStringLiteral("-f"), path.isEmpty() ? MainPath() : path, QStringLiteral("check")});
  }
  std::pair<int, QString> Print(const QString& path = {}) const {
    return Hledger(
        {QStringLiteral("-f"), path.isEmpty() ? MainPath() : path, QStringLiteral("print")});
  }

  const std::shared_ptr<LocalBus>& Bus() const { return bus_; }
  const std::shared_ptr<JournalRepo>& Journal() const { return journal_; }
  const std::shared_ptr<RecordRepo>& Records() const { return records_; }
  const std::shared_ptr<AccountRepo>& Accounts() const { return accounts_; }
  const std::shared_ptr<BulkRenameService>& BulkRename() const { return bulk_rename_; }
  const std::shared_ptr<const JournalSerializer>& Serializer() const { return serializer_; }
  const QStringList& Commits() const { return commits_; }
  void ClearCommits() { commits_.clear(); }
  // main.journal as it was when the last change was announced for commit: anything written after
  // that stays out of the history.
  const QByteArray& TextAtLastCommit() const { return text_at_last_commit_; }

 private:
  QTemporaryDir folder_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<BulkRenameService> bulk_rename_;
  Subscriber changed_;
  QStringList commits_;
  QByteArray text_at_last_commit_;
};

}  // namespace quintavel::testing
