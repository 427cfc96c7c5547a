#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "Application/Contracts/IPriceRepo.h"
#include "Common/Bus/IBus.h"
#include "Infrastructure/Pricing/PricesJournalWriter.h"

namespace quintavel {

class JournalRepo;

// The loaded journal's prices and its prices file "prices.journal" beside the main file. Saving
// appends the new directives, then reloads the journal and announces the change (one commit).
//
// Saving reloads the journal, which takes its load lock: nothing that holds that lock (a handler
// a load waits for) may wait for a save.
class PriceRepo final : public IPriceRepo {
 public:
  PriceRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IBus> bus,
            std::shared_ptr<PricesJournalWriter> writer);

  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override;
  // Without a loaded journal: 0, nothing written. When directives were written: reload (whatever
  // it answers), then JournalChangedEvent "Add <n> price(s)". The writer's failure is answered
  // unchanged, without reload or event.
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price> prices,
                                           CancellationToken cancel = {}) override;

 private:
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<PricesJournalWriter> writer_;
};

}  // namespace quintavel
