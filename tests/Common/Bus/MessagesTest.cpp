#include <gtest/gtest.h>

#include <QLocale>

#include "Application/CorsProxyBaseUrlChanged.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/LocalBus.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

TEST(BusMessagesTest, EventsCompareByValue) {
  EXPECT_EQ(JournalChangedEvent(QStringLiteral("Add record: Cafe")),
            JournalChangedEvent(QStringLiteral("Add record: Cafe")));
  EXPECT_FALSE(JournalChangedEvent(QStringLiteral("a")) ==
               JournalChangedEvent(QStringLiteral("b")));
  EXPECT_EQ(JournalLoadedEvent(), JournalLoadedEvent(Result<>()));
  EXPECT_FALSE(JournalLoadedEvent() ==
               JournalLoadedEvent(Error(ErrorCode::JournalRepo::Load, QStringLiteral("bad"))));
  EXPECT_EQ(CorsProxyBaseUrlChanged(), CorsProxyBaseUrlChanged(std::nullopt));
  EXPECT_FALSE(CorsProxyBaseUrlChanged(QStringLiteral("https://p")) == CorsProxyBaseUrlChanged());
}

TEST(BusMessagesTest, CommandsWithEqualMembersButTheirOwnSlotsDiffer) {
  PickFileCommand first;
  first.Title = QStringLiteral("Choose a journal");
  first.Extensions = MakeTextList({QStringLiteral("journal")});
  PickFileCommand second = first;
  EXPECT_EQ(first, second) << "a copy shares the slot and the list";

  PickFileCommand fresh;
  fresh.Title = first.Title;
  fresh.Extensions = first.Extensions;
  EXPECT_FALSE(first == fresh) << "a new command has a new slot";

  NavigateToRecordsWithCategoriesFilter a(MakeTextList({QStringLiteral("Food")}));
  NavigateToRecordsWithCategoriesFilter b(MakeTextList({QStringLiteral("Food")}));
  EXPECT_FALSE(a == b) << "lists compare by identity";
}

TEST(BusMessagesTest, TextFormsFollowTheRecordStyle) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  NavigateToRecordsFiltered all_absent;
  NavigateToRecordsFiltered month;
  month.StartDate = QDate(2024, 3, 1);
  month.CategoryDisplayNames = MakeTextList({QStringLiteral("Food")});
  const std::pair<QString, QString> cases[] = {
      {JournalChangedEvent(QStringLiteral("Update record: Cafe")).ToString(),
       QStringLiteral("JournalChangedEvent { CommitMessage = Update record: Cafe }")},
      {RulesChangedEvent().ToString(), QStringLiteral("RulesChangedEvent { }")},
      {ReloadJournalCommand().ToString(), QStringLiteral("ReloadJournalCommand { }")},
      {all_absent.ToString(),
       QStringLiteral("NavigateToRecordsFiltered { StartDate = , EndDate = , "
                      "CategoryDisplayNames = , FilterText =  }")},
      {month.ToString(),
       QStringLiteral("NavigateToRecordsFiltered { StartDate = 3/1/24, EndDate = , "
                      "CategoryDisplayNames = QStringList, FilterText =  }")},
      {CorsProxyBaseUrlChanged(QStringLiteral("https://proxy")).ToString(),
       QStringLiteral("CorsProxyBaseUrlChanged { BaseUrl = https://proxy }")},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  QLocale::setDefault(QLocale::c());
}

TEST(BusMessagesTest, PickFileAnswerTravelsThroughTheSlot) {
  LocalBus bus;
  bus.Register<PickFileCommand>([](PickFileCommand command) -> QCoro::Task<> {
    command.Result.SetResult(std::optional<FilePath>(FilePath{QStringLiteral("/j/main.journal")}));
    co_return;
  });
  PickFileCommand command;
  command.Title = QStringLiteral("Choose a journal");
  testing::WaitFor(bus.SendAsync(command));
  const auto chosen = testing::WaitFor(command.Result.Task());
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->Value, "/j/main.journal");
}

TEST(BusMessagesTest, DiffLoadedWithoutSubscribersCompletesAtOnce) {
  LocalBus bus;
  auto publish = bus.PublishCore(DiffLoadedEvent());
  EXPECT_TRUE(publish.isReady());
}

}  // namespace
}  // namespace quintavel
