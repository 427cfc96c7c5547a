#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"

namespace quintavel {

// Keeps the application's one currency formatter in step with the open journal: after every
// successful load it reads the symbol and its position from the journal-folder configuration,
// configures the formatter, points the two currency converters at it and announces the result
// with CurrencyChangedEvent (also when nothing changed). A failed load changes nothing.
class CurrencyService {
 public:
  // Points both converters' formatter slots at `formatter` and subscribes to JournalLoadedEvent.
  CurrencyService(std::shared_ptr<IJournalConfigService> repository,
                  std::shared_ptr<ICurrencyFormatter> formatter, std::shared_ptr<IBus> bus);
  // Ends the subscription (the application keeps the service for the life of the process).
  ~CurrencyService();
  CurrencyService(const CurrencyService&) = delete;
  CurrencyService& operator=(const CurrencyService&) = delete;

  // Completes when the currency has been reloaded and the event's handlers have completed. A
  // failure to read the configuration or of a handler fails it; after a handler's failure the
  // formatter keeps its new configuration.
  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);

 private:
  std::shared_ptr<IJournalConfigService> repository_;
  std::shared_ptr<ICurrencyFormatter> formatter_;
  std::shared_ptr<IBus> bus_;
  Subscriber subscription_;
};

}  // namespace quintavel
