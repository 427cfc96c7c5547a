/*
 * Builds one bus, one file system and one journal repository and hands them to the repositories
 * and services that need them, so they all act on the same journal object. The wiring comes first
 * and the data second: the constructor body writes a generated journal into the temporary folder
 * and blocks until that journal is loaded. A benchmark therefore constructs the fixture outside
 * its timed loop and then reaches straight into the public members.
 */
#pragma once

// A generated journal loaded from a temporary folder through the real repositories, with what
// the report screens are made from: the report benchmarks' common fixture.
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"

namespace quintavel::bench {

// Awaits a report's load as a task with a value, which RunToEnd needs.
struct LoadDone {};
// The task is taken by value, so the coroutine frame owns it for as long as the await lasts.
inline QCoro::Task<LoadDone> Finished(QCoro::Task<> task) {
  co_await std::move(task);
  co_return LoadDone{};
}

class LoadedReportJournal {
 public:
  // The initializers run in the order the members are declared, and later ones take earlier ones
  // as arguments; a member moved above its dependency would receive a null pointer or an
  // unconstructed object.
  explicit LoadedReportJournal(int transactions)
      : bus_(std::make_shared<LocalBus>()),
        files_(std::make_shared<DesktopFileSystem>()),
        journal_(std::make_shared<JournalRepo>(files_, bus_)),
        formatter_(std::make_shared<CurrencyFormatter>()),
        serializer_(std::make_shared<JournalSerializer>(formatter_)),
        records_(std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_)),
        accounts_(std::make_shared<AccountRepo>(journal_, files_, serializer_, records_, bus_)),
        prices_(std::make_shared<PriceRepo>(journal_, bus_,
                                            std::make_shared<PricesJournalWriter>(files_))),
        currency_(std::make_shared<ReportCurrencyContext>(prices_, formatter_)),
        config_(std::make_shared<SyncConfigRepo>(
            [this] { return journal_->MainJournalPath().value_or(QString()); }, files_)),
        settings_(std::make_shared<SettingsService>(dir_.filePath(QStringLiteral("app")))) {
    const std::string text = JournalGenerator(3).Generate(transactions);
    const QString path = dir_.filePath(QStringLiteral("main.journal"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    // Closing flushes the buffered bytes, so the load that follows reads the whole text.
    file.close();
    RunToEnd(journal_->LoadAsync(path));
  }

  // Declared first, hence destroyed last: the folder outlives the members below that work with
  // paths in it.
  QTemporaryDir dir_;
  std::shared_ptr<LocalBus> bus_;
  std::shared_ptr<DesktopFileSystem> files_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrencyFormatter> formatter_;
  std::shared_ptr<const JournalSerializer> serializer_;
  std::shared_ptr<RecordRepo> records_;
  std::shared_ptr<AccountRepo> accounts_;
  std::shared_ptr<PriceRepo> prices_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  // Holds a lambda that captures this, so the fixture must stay at its address. The path is looked
  // up at each call, which lets this be built before the load.
  std::shared_ptr<SyncConfigRepo> config_;
  std::shared_ptr<SettingsService> settings_;
};

}  // namespace quintavel::bench
