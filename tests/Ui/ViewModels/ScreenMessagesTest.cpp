/*
 * Checks the messages that ask for a section or a dialog: how they compare, how they print, and
 * how an answer gets back to the sender over a LocalBus.
 */
#include <gtest/gtest.h>

#include "Common/Bus/LocalBus.h"
#include "Support/WaitFor.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {
namespace {

TEST(ScreenMessagesTest, SectionRequestsCompareByTitle) {
  EXPECT_EQ(ShowSectionRequested(Section{QStringLiteral("Records")}),
            ShowSectionRequested(Section{QStringLiteral("Records")}));
  EXPECT_FALSE(ShowSectionRequested(Section{QStringLiteral("Records")}) ==
               ShowSectionRequested(Section{QStringLiteral("Plan")}));
  EXPECT_EQ(ShowSectionRequested(Section{QStringLiteral("Plan")}).ToString(),
            "ShowSectionRequested { Section = Section { Title = Plan } }");
}

// Equality follows the command's identity, not its content: a copy equals its source, while a
// second command built from the same record does not.
TEST(ScreenMessagesTest, AttachmentCommandsShareTheirSlotOnlyWithCopies) {
  Record record = Record().WithPayee(QStringLiteral("Cafe"));
  ShowAttachmentsCommand command(record);
  ShowAttachmentsCommand copy = command;
  EXPECT_EQ(command, copy);
  EXPECT_FALSE(command == ShowAttachmentsCommand(record));
}

TEST(ScreenMessagesTest, AddPriceAnswerIsTheNumberOfPricesSaved) {
  LocalBus bus;
  // The handler gets the command by value, yet completing that copy must settle the Result() the
  // sender awaits on its own object. Two suggested texts give the answer 2.
  bus.Register<ShowAddPriceCommand>([](ShowAddPriceCommand command) -> QCoro::Task<> {
    command.Complete(static_cast<int>(command.Suggested->size()));
    co_return;
  });
  ShowAddPriceCommand command(MakeTextList({QStringLiteral("AAPL"), QStringLiteral("EUR")}),
                              QStringLiteral("USD"));
  testing::WaitFor(bus.SendAsync(command));
  EXPECT_EQ(testing::WaitFor(command.Result()), 2);
  EXPECT_EQ(command.ToString(),
            "ShowAddPriceCommand { Result = TaskCompletionSource, Suggested = QStringList, "
            "Reporting = USD }");
}

}  // namespace
}  // namespace quintavel
