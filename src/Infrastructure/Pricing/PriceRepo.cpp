#include "Infrastructure/Pricing/PriceRepo.h"

#include "Common/Bus/Events.h"
#include "Infrastructure/Persistence/JournalRepo.h"

namespace quintavel {

PriceRepo::PriceRepo(std::shared_ptr<JournalRepo> journal, std::shared_ptr<IBus> bus,
                     std::shared_ptr<PricesJournalWriter> writer)
    : journal_(std::move(journal)), bus_(std::move(bus)), writer_(std::move(writer)) {}

QCoro::Task<std::shared_ptr<const std::vector<Price>>> PriceRepo::GetPricesAsync() {
  co_return journal_->Prices();
}

QCoro::Task<Result<int>> PriceRepo::SavePricesAsync(std::vector<Price> prices,
                                                    CancellationToken cancel) {
  const std::optional<QString> path = journal_->PricesJournalPath();
  if (!path) co_return 0;
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  const Result<int> written =
      co_await writer_->AppendAsync(*path, std::move(prices), journal_->Snapshot(), cancel);
  if (written.IsOk() && written.Value() > 0) {
    // The directives are in the file whatever the reload answers; the commit follows either way.
    co_await journal_->ReloadAsync();
    // Whole now: a commit that found the operation's undo log would leave the prices out.
    journal_->CompleteOperation();
    const JournalChangedEvent changed(QStringLiteral("Add ") + QString::number(written.Value()) +
                                      QStringLiteral(" price(s)"));
    co_await bus_->PublishCore(changed);
  }
  co_return written;
}

}  // namespace quintavel
