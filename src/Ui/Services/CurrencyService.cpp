#include "Ui/Services/CurrencyService.h"

#include <utility>

#include "Application/CurrencyChangedEvent.h"
#include "Application/ValueObjects/CurrencyConfig.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"

namespace quintavel {

CurrencyService::CurrencyService(std::shared_ptr<IJournalConfigService> repository,
                                 std::shared_ptr<ICurrencyFormatter> formatter,
                                 std::shared_ptr<IBus> bus)
    : repository_(std::move(repository)), formatter_(std::move(formatter)), bus_(std::move(bus)) {
  CurrencyFormatConverter::SetFormatter(formatter_);
  CurrencySignedConverter::SetFormatter(formatter_);
  subscription_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
}

CurrencyService::~CurrencyService() { subscription_.Dispose(); }

QCoro::Task<> CurrencyService::OnJournalLoaded(JournalLoadedEvent event) {
  if (!event.Result.IsOk()) co_return;
  const auto stored = co_await repository_->LoadCurrencyAsync();
  CurrencyConfig config = CurrencyConfig::FromJournalConfig(stored.first, stored.second);
  formatter_->SetConfig(config);
  CurrencyFormatConverter::SetFormatter(formatter_);
  CurrencySignedConverter::SetFormatter(formatter_);
  const CurrencyChangedEvent changed(std::move(config));
  co_await bus_->PublishCore(changed);
}

}  // namespace quintavel
