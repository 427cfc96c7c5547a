// journal-load FILE: loads a journal and the files it includes through the loaded journal, as the
// program does, and prints
// each account's total per commodity, one "ACCOUNT<TAB>COMMODITY<TAB>QUANTITY" line each, sorted by
// account then commodity, for comparison with other tools' balance reports. Virtual postings
// count under their account's plain name. The record count and the load time go to standard
// error.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Common/Decimal.h"
#include "Common/MemoryTuning.h"
#include "Common/Result.h"
#include "Common/SynchronizationContext.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "RunToEnd.h"

namespace quintavel {
namespace {

struct Totals {
  // Keyed by the account's segments, so a virtual posting adds to the real account of that name.
  QHash<QStringList, QHash<QString, Decimal>> by_account;
  qint64 records = 0;
};

// Sums by the identity of the account path and of the commodity text, which the loaded
// postings share: the pass over every posting hashes two addresses, not two texts.
struct IdentityHash {
  std::size_t operator()(const std::pair<const void*, const QChar*>& key) const noexcept {
    return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
  }
};
struct SharedKey {
  const AccountPath* path;
  const QString* commodity;
};
struct IdentityTotal {
  const void* segments;
  const QChar* symbol;
  SharedKey key;
  Decimal sum;
};

int Run(const QString& path) {
  QElapsedTimer timer;
  timer.start();

  JournalRepo journal(std::make_shared<DesktopFileSystem>(), std::make_shared<LocalBus>());
  const Result<Unit> loaded = RunToEnd(journal.LoadAsync(path));
  const qint64 elapsed_ms = timer.elapsed();
  if (!loaded.IsOk()) {
    std::fprintf(stderr, "journal-load: %s\n", qUtf8Printable(loaded.Error().ToString()));
    return 1;
  }

  // The loaded records already carry their inferred amounts.
  Totals totals;
  const std::shared_ptr<const RecordList> records = journal.Records();
  totals.records = static_cast<qint64>(records->size());
  // Stretches of records are summed side by side, each into totals of its own, then merged.
  const auto sum_stretch = [&records](std::pair<std::size_t, std::size_t> stretch) {
    std::unordered_map<std::pair<const void*, const QChar*>, std::size_t, IdentityHash> places;
    std::vector<IdentityTotal> sums;
    for (std::size_t i = stretch.first; i < stretch.second; ++i) {
      for (const Posting& posting : *(*records)[i].Postings) {
        if (!posting.Amount) continue;
        const void* segments = &posting.Account.Segments();
        const QChar* symbol = posting.Amount->Commodity.Symbol.constData();
        const auto [place, added] = places.try_emplace({segments, symbol}, sums.size());
        if (added) {
          sums.push_back(IdentityTotal{
              segments, symbol, SharedKey{&posting.Account, &posting.Amount->Commodity.Symbol},
              Decimal()});
        }
        sums[place->second].sum += posting.Amount->Amount;
      }
    }
    return sums;
  };
  constexpr std::size_t kStretch = 8192;
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  for (std::size_t from = 0; from < records->size(); from += kStretch) {
    stretches.emplace_back(from, std::min(records->size(), from + kStretch));
  }
  const std::vector<std::vector<IdentityTotal>> stretch_sums =
      QtConcurrent::blockingMapped<std::vector<std::vector<IdentityTotal>>>(stretches, sum_stretch);
  for (const std::vector<IdentityTotal>& sums : stretch_sums) {
    for (const IdentityTotal& total : sums) {
      totals.by_account[total.key.path->Segments()][*total.key.commodity] += total.sum;
    }
  }

  std::map<QString, std::map<QString, Decimal>> sorted;
  for (auto account = totals.by_account.cbegin(); account != totals.by_account.cend(); ++account) {
    auto& commodities = sorted[account.key().join(u':')];
    for (auto amount = account.value().cbegin(); amount != account.value().cend(); ++amount) {
      commodities[amount.key()] += amount.value();
    }
  }
  QString out;
  for (const auto& [account, commodities] : sorted) {
    for (const auto& [commodity, quantity] : commodities) {
      out += account + u'\t' + commodity + u'\t' + quantity.ToString() + u'\n';
    }
  }
  const QByteArray bytes = out.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  if (std::fflush(stdout) != 0) {
    std::perror("journal-load");
    return 1;
  }
  std::fprintf(stderr, "records: %lld\n", static_cast<long long>(totals.records));
  std::fprintf(stderr, "load time: %lld ms\n", static_cast<long long>(elapsed_ms));
  // Done: the system takes the journal's memory back at once, as other command-line tools leave
  // it, rather than freeing a hundred thousand records one by one.
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace
}  // namespace quintavel

int main(int argc, char** argv) {
  quintavel::KeepLargeBlocksInHeap();
  QCoreApplication app(argc, argv);
  quintavel::ScopedQtSynchronizationContext context;
  if (argc != 2) {
    std::fprintf(stderr, "usage: journal-load FILE\n");
    return 2;
  }
  return quintavel::Run(QString::fromLocal8Bit(argv[1]));
}
