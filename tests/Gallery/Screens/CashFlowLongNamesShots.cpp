// The cash flow report over a journal of its own whose accounts have long names, at a phone, a
// tablet and a wide width: every node's label stays inside the view.
#include <QDate>
#include <QString>
#include <memory>
#include <stdexcept>

#include "Application/Services/ReportCurrencyContext.h"
#include "Gallery/ScreenGallery.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

namespace quintavel::gallery {
namespace {

// A year of income from three long-named sources and spending in nine long-named categories.
QByteArray LongNamesJournal() {
  // Income nodes are named by payee, spending nodes by the category's first part.
  const char* const payees[] = {"Primary Employer Monthly Salary Deposit",
                                "Freelance Consulting Engagements For Clients",
                                "Dividends From The Index Funds Portfolio"};
  const char* const expenses[] = {
      "Expenses:Mortgage Principal And Interest Payments:Bank",
      "Expenses:Weekly Supermarket And Farmers Market Shopping:Food",
      "Expenses:Car Insurance Fuel And Maintenance Costs:Car",
      "Expenses:Electricity Water Gas And Broadband Bills:Home",
      "Expenses:After School Programmes And Holiday Camps:Children",
      "Expenses:Dental Optical And Physiotherapy Appointments:Health",
      "Expenses:Restaurants Takeaways And Coffee Shops:Dining",
      "Expenses:Streaming Services Concerts And Cinema Tickets:Fun",
      "Expenses:Birthdays Anniversaries And Seasonal Celebrations:Gifts"};
  const int income_amounts[] = {4200, 900, 150};
  const int expense_amounts[] = {1600, 650, 420, 310, 480, 160, 240, 90, 70};
  QByteArray text;
  const QDate first = QDate::currentDate().addMonths(-11);
  for (int month = 0; month < 12; ++month) {
    const QByteArray day =
        QDate(first.year(), first.month(), 1).addMonths(month).toString(Qt::ISODate).toLatin1();
    for (int i = 0; i < 3; ++i) {
      text += day + " " + payees[i] + "\n    Assets:Checking    $" +
              QByteArray::number(income_amounts[i]) + ".00\n    Income:Earnings\n\n";
    }
    for (int i = 0; i < 9; ++i) {
      text += day + " Spending " + QByteArray::number(i) + "\n    " + expenses[i] + "    $" +
              QByteArray::number(expense_amounts[i]) + ".00\n    Assets:Checking\n\n";
    }
  }
  return text;
}

void ShowCashFlowWithLongNames(ShotContext& shot) {
  // Made once and never deleted: the screen shown holds on to it until the program ends.
  static testing::LoadedJournal* journal = nullptr;
  static CashFlowViewModel* report = nullptr;
  if (report == nullptr) {
    journal = new testing::LoadedJournal();
    if (!journal->Load(LongNamesJournal())) throw std::runtime_error("journal not loaded");
    report = new CashFlowViewModel(journal->Records(), journal->Accounts(),
                                   shot.Root.Resolve<ReportCurrencyContext>());
  }
  Navigator* navigator = shot.Main.GetNavigator();
  navigator->SetCurrentView(report);
  navigator->SetTitle(QStringLiteral("Cash Flow"));
  navigator->SetCurrentSection(Navigator::kHome);
  shot.Settle();
  testing::WaitFor(report->LoadAsync());
  testing::WaitUntil([] { return !report->IsLoading(); });
  shot.Settle();
}

QUINTAVEL_GALLERY_SHOTS(CashFlowLongNamesShots) {
  return {{QStringLiteral("reports-cash-flow-long-names"),
           ShowCashFlowWithLongNames,
           {GalleryWidth::Phone, GalleryWidth::Tablet, GalleryWidth::Wide}}};
}

}  // namespace
}  // namespace quintavel::gallery
