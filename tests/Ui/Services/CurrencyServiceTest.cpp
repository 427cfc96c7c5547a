/*
 * Follows a journal load through to the currency setting: a case writes quintavel.json beside the
 * journal and loads it through JournalRepo, then the service configures the shared
 * CurrencyFormatter and publishes CurrencyChangedEvent. The fixture collects each published
 * config, so a case can check both the formatter's state and how often the change was announced.
 * The two converters hold their formatter in static state, which has to be reset between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Application/CurrencyChangedEvent.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Services/CurrencyService.h"

namespace quintavel {
namespace currency_service_test {

using testing::WaitFor;

// The amounts name no currency, so an expected symbol can come only from quintavel.json or the
// locale.
constexpr char kJournal[] =
    "2025-01-05 Grocer\n"
    "    Expenses:Food        12.50\n"
    "    Assets:Checking\n";

// A journal folder loaded for real, with the currency service listening to its loads.
class CurrencyServiceTest : public testing::TempDirTest {
 protected:
  CurrencyServiceTest() {
    WriteFile(QStringLiteral("main.journal"), kJournal);
    seen_ = bus_->Subscribe<CurrencyChangedEvent>(
        [this](CurrencyChangedEvent event) { events_.push_back(event.Config); });
  }
  // The handler writes to events_, which is destroyed before seen_ because it is declared later,
  // so the subscription has to end here. The converters' formatter is static and would otherwise
  // carry over into the next test.
  ~CurrencyServiceTest() override {
    seen_.Dispose();
    CurrencyFormatConverter::SetFormatter(nullptr);
    CurrencySignedConverter::SetFormatter(nullptr);
  }

  Result<Unit> Load(const QString& entry = QStringLiteral("main.journal")) {
    return WaitFor(journal_->LoadAsync(Path(entry)));
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  // The path is looked up through a callback because it exists only after a load; until then the
  // lambda gives an empty string.
  std::shared_ptr<SyncConfigRepo> config_ = std::make_shared<SyncConfigRepo>(
      [journal = journal_] { return journal->MainJournalPath().value_or(QString()); }, files_);
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  CurrencyService service_{config_, formatter_, bus_};
  Subscriber seen_;
  std::vector<CurrencyConfig> events_;
};

TEST_F(CurrencyServiceTest, PointsBothConvertersAtTheFormatter) {
  EXPECT_EQ(CurrencyFormatConverter::Formatter(), formatter_);
  EXPECT_EQ(CurrencySignedConverter::Formatter(), formatter_);
}

TEST_F(CurrencyServiceTest, ALoadConfiguresTheFormatterFromTheFolderAndAnnouncesIt) {
  WriteFile(QStringLiteral("quintavel.json"),
            "{\"currencySymbol\": \"\\u20AC\", \"currencyPosition\": \"AFTER\"}");
  ASSERT_TRUE(Load().IsOk());
  const CurrencyConfig euro{QString::fromUtf16(u"\u20AC"), SymbolPosition::After};
  EXPECT_EQ(formatter_->Config(), euro);
  // -1234.5 becomes "-1,234.50 €": thousands are grouped, decimals are padded to two, and the
  // symbol follows after a space.
  EXPECT_EQ(formatter_->FormatDisplay(Decimal::Parse(u"-1234.5")),
            QString::fromUtf16(u"-1,234.50 \u20AC"));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0], euro);
  EXPECT_EQ(CurrencyFormatConverter::Formatter(), formatter_);
}

TEST_F(CurrencyServiceTest, EverySuccessfulLoadAnnouncesTheCurrencyAgain) {
  WriteFile(QStringLiteral("quintavel.json"), "{\"currencySymbol\": \"kr\"}");
  ASSERT_TRUE(Load().IsOk());
  ASSERT_TRUE(WaitFor(journal_->ReloadAsync()).IsOk());
  // The file gives no position, so Before is the default. The two equal entries, one from the load
  // and one from the reload, show that an unchanged currency is still announced.
  const CurrencyConfig crowns{QStringLiteral("kr"), SymbolPosition::Before};
  EXPECT_EQ(events_, (std::vector<CurrencyConfig>{crowns, crowns}));
}

TEST_F(CurrencyServiceTest, AFolderWithoutCurrencyGetsTheLocaleSymbolBeforeTheAmount) {
  // Starting from After shows that the load replaces the old config entirely. The unreadable
  // settings file does not fail the load.
  formatter_->SetConfig(CurrencyConfig{QStringLiteral("kr"), SymbolPosition::After});
  WriteFile(QStringLiteral("quintavel.json"), "not json at all");
  ASSERT_TRUE(Load().IsOk());
  const CurrencyConfig expected{CurrencyConfig::DetectSymbolFromLocale(), SymbolPosition::Before};
  EXPECT_EQ(formatter_->Config(), expected);
  EXPECT_EQ(events_, std::vector<CurrencyConfig>{expected});
}

TEST_F(CurrencyServiceTest, AFailedLoadChangesNothingAndAnnouncesNothing) {
  WriteFile(QStringLiteral("quintavel.json"), "{\"currencySymbol\": \"kr\"}");
  // This config differs from the one in the file, so reading the file despite the failed load
  // would show.
  const CurrencyConfig before{QStringLiteral("CHF"), SymbolPosition::None};
  formatter_->SetConfig(before);
  EXPECT_FALSE(Load(QStringLiteral("missing.journal")).IsOk());
  EXPECT_EQ(formatter_->Config(), before);
  EXPECT_TRUE(events_.empty());
}

TEST_F(CurrencyServiceTest, AFailingHandlerFailsTheReloadButTheNewCurrencyStays) {
  WriteFile(QStringLiteral("quintavel.json"), "{\"currencySymbol\": \"kr\"}");
  ASSERT_TRUE(Load().IsOk());
  WriteFile(QStringLiteral("quintavel.json"), "{\"currencySymbol\": \"NOK\"}");
  Subscriber failing =
      bus_->Subscribe<CurrencyChangedEvent>([](CurrencyChangedEvent) -> QCoro::Task<> {
        // The co_return after the throw makes the lambda a coroutine, so the exception is stored
        // in its task instead of escaping from the call.
        throw std::runtime_error("commodity directive not written");
        co_return;
      });
  // The handler is called directly so that its exception reaches the test. The formatter already
  // holds NOK afterwards, so it is configured before the event is published.
  EXPECT_THROW(WaitFor(service_.OnJournalLoaded(JournalLoadedEvent(Result<>()))),
               std::runtime_error);
  EXPECT_EQ(formatter_->Config().Symbol, "NOK");
  failing.Dispose();
}

}  // namespace currency_service_test
}  // namespace quintavel
