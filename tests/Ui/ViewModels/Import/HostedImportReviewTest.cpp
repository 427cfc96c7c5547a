#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <typeindex>

#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/TaskCompletionSource.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Import/HostedImportReview.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel::testing {
namespace hosted_import_review_test {

// A page with none of the review's properties: the announcement touches none.
class Page final : public ViewModelBase {};

// Records what goes over it; a publish waits for `publish_done` when there is one.
class RecordingBus final : public IBus {
 public:
  QCoro::Task<> PublishCore(const IEvent& event) override {
    if (const auto* changed = dynamic_cast<const JournalChangedEvent*>(&event)) {
      published.append(changed->CommitMessage);
    }
    if (publish_done) {
      QCoro::Task<> wait = publish_done->Task();
      co_await std::move(wait);
    }
  }
  QCoro::Task<> SendAsync(const ICommand& command) override {
    if (dynamic_cast<const NavigateToRecordsAfterImport*>(&command)) ++navigations;
    co_return;
  }

  QStringList published;
  int navigations = 0;
  std::shared_ptr<TaskCompletionSource<>> publish_done;

 protected:
  Subscriber SubscribeCore(std::type_index, EventWrapper::Handler) override { return {}; }
  Subscriber RegisterCore(std::type_index, QString, EventWrapper::Handler) override { return {}; }
};

TEST(HostedImportReviewTest, AnAnnouncementShowsTheRecordsOnlyWhileThePageLives) {
  for (const bool page_goes : {false, true}) {
    SCOPED_TRACE(page_goes ? "the page goes during the publish" : "the page stays");
    auto bus = std::make_shared<RecordingBus>();
    bus->publish_done = std::make_shared<TaskCompletionSource<>>();
    auto page = std::make_unique<Page>();
    QCoro::Task<> announce = HostedImportReview::AnnounceImportAsync(
        page.get(), bus, QStringLiteral("Import from hledger: main.journal"));
    EXPECT_EQ(bus->published, QStringList({"Import from hledger: main.journal"}));
    if (page_goes) page.reset();
    bus->publish_done->SetResult();
    WaitFor(std::move(announce));
    EXPECT_EQ(bus->navigations, page_goes ? 0 : 1);
  }
}

}  // namespace hosted_import_review_test
}  // namespace quintavel::testing
