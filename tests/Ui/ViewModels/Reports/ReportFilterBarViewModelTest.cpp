/*
 * Drives the report filter bar over one sample journal and a fixed clock. The first part covers
 * the date range: presets, shifting, custom dates and months, and how often the owner's reload
 * callback runs. The next covers the account and category choices read from the journal and kept
 * over a reload, then the filters built from ranges and ticks, and last the view options. A bar
 * knows its choices only after LoadFilterOptionsAsync, so tests that need them load the journal
 * first, while the date tests mostly use a bare bar.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Support/FakeClock.h"
#include "Support/WaitFor.h"
#include "Ui/Commands/UnhandledUiException.h"
#include "Ui/Fixtures/LoadedJournal.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel::testing {
namespace report_filter_bar_view_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Declarations with budget categories, the payment categories of two cards in different letter
// case, the bare payment group, and records on asset, card, equity, income, expense and virtual
// accounts, one of them dated after "today".
constexpr char kJournal[] =
    "account Assets:Bank\n"
    "account Budget:Food:Groceries\n"
    "account Budget:Credit Card Payments:Visa\n"
    "account Budget:CREDIT CARD PAYMENTS:Amex\n"
    "account Budget:Credit Card Payments\n"
    "account Budget:Fun\n"
    "\n"
    "2026-03-01 Opening\n"
    "    Assets:Bank    $1000.00\n"
    "    Equity:Opening\n"
    "\n"
    "2026-11-02 Grocer\n"
    "    Expenses:Food:Groceries    $40.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-11-10 Card payment\n"
    "    Liabilities:CreditCard:Visa    $100.00\n"
    "    Assets:Bank\n"
    "\n"
    "2026-12-01 Salary\n"
    "    Assets:apple savings    $500.00\n"
    "    Income:Salary\n"
    "\n"
    "2026-12-05 Budget move\n"
    "    [Budget:Food:Groceries]    $50.00\n"
    "    [Assets:Envelope]    $-50.00\n"
    "\n"
    "2027-01-05 Future rent\n"
    "    Expenses:Rent    $900.00\n"
    "    Assets:Bank\n";

// Keeps the list's order, so the tests can check sorting as well as content.
QStringList Names(const ObjectList<FilterItem>& items) {
  QStringList names;
  for (const FilterItem* item : items.Typed()) names.append(item->Name());
  return names;
}

// The payee serves as the record's name in these tests; list order is kept.
QStringList Payees(const std::vector<Record>& records) {
  QStringList payees;
  for (const Record& record : records) payees.append(record.Payee);
  return payees;
}

// Finds an item by its exact name. After a reload it has to be called again to reach the items of
// the new list. An unknown name fails the test and gives null.
FilterItem* Item(ObjectList<FilterItem>& items, const QString& name) {
  for (FilterItem* item : items.Typed()) {
    if (item->Name() == name) return item;
  }
  ADD_FAILURE() << "no item " << name.toStdString();
  return nullptr;
}

// The tests count the owner's calls through owner_calls_ and feed the bar from journal_; both
// belong to the single test, so nothing carries over between tests.
class ReportFilterBarViewModelTest : public ::testing::Test {
 protected:
  // QLocale() copies the current default before it is replaced. The expected labels contain
  // English month names such as "Dec 2025", so the test must not depend on the machine's language.
  ReportFilterBarViewModelTest() : saved_locale_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // The default locale is shared by the whole process, so it is put back for later tests.
  ~ReportFilterBarViewModelTest() override { QLocale::setDefault(saved_locale_); }

  std::unique_ptr<ReportFilterBarViewModel> MakeBar(bool with_owner = true) {
    // Stays empty when no owner is wanted.
    ReportFilterBarViewModel::FilterChangedCallback owner;
    if (with_owner) {
      owner = [this]() -> QCoro::Task<> {
        ++owner_calls_;
        co_return;
      };
    }
    return std::make_unique<ReportFilterBarViewModel>(journal_.Records(), journal_.Accounts(),
                                                      owner, clock_);
  }

  std::unique_ptr<ReportFilterBarViewModel> LoadedBar(const QByteArray& text = kJournal) {
    // The journal must be loaded before the bar reads its options, or the bar would offer nothing.
    EXPECT_TRUE(journal_.Load(text));
    auto bar = MakeBar();
    WaitFor(bar->LoadFilterOptionsAsync());
    return bar;
  }

  // Takes the records straight from the repository, unfiltered, so a test can pass the same list
  // through several settings of the bar.
  std::vector<Record> AllRecords() {
    return WaitFor(journal_.Records()->GetAllAsync()).Value()->ToVector();
  }

  QLocale saved_locale_;
  // 15 December 2026 at noon.
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(
      DateTimeOffset(QDate(2026, 12, 15), 12, 0, 0, 0, std::chrono::minutes(0)));
  LoadedJournal journal_;
  int owner_calls_ = 0;
};

// ---- dates ----

TEST_F(ReportFilterBarViewModelTest, StartsOnTheLastTwelveMonthsWithAYearOfCustomRange) {
  auto bar = MakeBar();
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Last12Months);
  EXPECT_EQ(bar->DateRangeLabel(), "Last 12 Months");
  EXPECT_FALSE(bar->IsCustomRange());
  // The custom dates are filled with exactly one year up to today, although the active preset
  // starts on the first of the month. They take effect once the range becomes custom.
  EXPECT_EQ(bar->CustomStartDate(), QDate(2025, 12, 15));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2026, 12, 15));
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarViewModelTest, EachPresetGivesItsRangeAndLabel) {
  struct Case {
    DateRangePreset preset;
    QDate start;
    QDate end;
    const char* label;
  };
  // Apart from Last Year the presets end today. The month presets go back to the first day of the
  // month that many months ago: Last 3 Months is December less three, so it starts on 1 September
  // and covers September to the middle of December.
  const Case cases[] = {
      {DateRangePreset::ThisMonth, {2026, 12, 1}, {2026, 12, 15}, "December 2026"},
      {DateRangePreset::Last3Months, {2026, 9, 1}, {2026, 12, 15}, "Last 3 Months"},
      {DateRangePreset::Last6Months, {2026, 6, 1}, {2026, 12, 15}, "Last 6 Months"},
      {DateRangePreset::Last12Months, {2025, 12, 1}, {2026, 12, 15}, "Last 12 Months"},
      {DateRangePreset::YearToDate, {2026, 1, 1}, {2026, 12, 15}, "Year to Date (2026)"},
      {DateRangePreset::LastYear, {2025, 1, 1}, {2025, 12, 31}, "Last Year (2025)"},
      // Nothing loaded yet: the year's first day.
      {DateRangePreset::AllDates, {2026, 1, 1}, {2026, 12, 15}, "All Dates"},
      {DateRangePreset::Custom, {2025, 12, 15}, {2026, 12, 15}, "Dec 2025 - Dec 2026"},
  };
  for (const Case& c : cases) {
    // A new bar for each case, so no range carries over from the case before.
    auto bar = MakeBar();
    // From a preset that differs from every case, so each one is a change.
    bar->SetSelectedPreset(c.preset == DateRangePreset::ThisMonth ? DateRangePreset::AllDates
                                                                  : DateRangePreset::ThisMonth);
    bar->SetSelectedPreset(c.preset);
    EXPECT_EQ(bar->EffectiveStartDate(), c.start) << c.label;
    EXPECT_EQ(bar->EffectiveEndDate(), c.end) << c.label;
    EXPECT_EQ(bar->DateRangeLabel(), c.label);
    // The Custom preset alone makes the custom date fields apply.
    EXPECT_EQ(bar->IsCustomRange(), c.preset == DateRangePreset::Custom) << c.label;
  }
}

TEST_F(ReportFilterBarViewModelTest, AllDatesStartsAtTheEarliestLoadedRecord) {
  auto bar = LoadedBar();
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  // The opening of 1 March is the earliest record. The range still ends today, although the
  // journal holds a record dated 5 January 2027.
  EXPECT_EQ(bar->EffectiveStartDate(), QDate(2026, 3, 1));
  EXPECT_EQ(bar->EffectiveEndDate(), QDate(2026, 12, 15));

  // An empty journal gives the year's first day again.
  ASSERT_TRUE(journal_.Load(""));
  // The preset stays All Dates; reloading the options alone has to drop the old earliest date.
  WaitFor(bar->LoadFilterOptionsAsync());
  EXPECT_EQ(bar->EffectiveStartDate(), QDate(2026, 1, 1));
}

TEST_F(ReportFilterBarViewModelTest, ShiftingMovesByThePresetsStepAndBecomesCustom) {
  struct Case {
    DateRangePreset preset;
    int direction;
    QDate start;
    QDate end;
  };
  // The start moves by the preset's step and the end becomes the last day of its month moved by
  // the same step. Last 3 Months back: 1 September goes to 1 June, and December goes to September,
  // hence 30 September. The year presets move by twelve months and This Month by one.
  const Case cases[] = {
      {DateRangePreset::Last3Months, -1, {2026, 6, 1}, {2026, 9, 30}},
      {DateRangePreset::YearToDate, -1, {2025, 1, 1}, {2025, 12, 31}},
      {DateRangePreset::ThisMonth, 1, {2027, 1, 1}, {2027, 1, 31}},
      {DateRangePreset::LastYear, 1, {2026, 1, 1}, {2026, 12, 31}},
      {DateRangePreset::Last6Months, -1, {2025, 12, 1}, {2026, 6, 30}},
  };
  for (const Case& c : cases) {
    auto bar = MakeBar();
    bar->SetSelectedPreset(c.preset);
    if (c.direction < 0) {
      bar->ShiftDateRangeBackCommand()->Execute();
    } else {
      bar->ShiftDateRangeForwardCommand()->Execute();
    }
    // The shifted range no longer matches a preset, so it is kept as custom dates.
    EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Custom);
    EXPECT_EQ(bar->EffectiveStartDate(), c.start) << static_cast<int>(c.preset);
    EXPECT_EQ(bar->EffectiveEndDate(), c.end) << static_cast<int>(c.preset);
  }
}

TEST_F(ReportFilterBarViewModelTest, ShiftingACustomRangeMovesByItsMonthCount) {
  auto bar = MakeBar();
  bar->SetCustomStartDate(QDate(2026, 6, 1));
  bar->SetCustomEndDate(QDate(2026, 9, 30));
  bar->ShiftDateRangeBack();
  // June to September counts as four months, so the range moves back four: June to February and
  // September to May. The end is again the last day of its month.
  EXPECT_EQ(bar->CustomStartDate(), QDate(2026, 2, 1));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2026, 5, 31));
  EXPECT_EQ(bar->DateRangeLabel(), "Feb 2026 - May 2026");

  // Forward past the old end: the end follows the start first, then lands on its own month.
  bar->ShiftDateRangeForward();
  // The first step returns to June to September, the second reaches October to January 2027. In
  // both the new start lies after the old end.
  bar->ShiftDateRangeForward();
  EXPECT_EQ(bar->CustomStartDate(), QDate(2026, 10, 1));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2027, 1, 31));
}

TEST_F(ReportFilterBarViewModelTest, ShiftingAllDatesDoesNothing) {
  auto bar = MakeBar();
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  // Choosing All Dates above has already called the owner, so the count starts again here.
  owner_calls_ = 0;
  QSignalSpy announced(bar.get(), &ViewModelBase::PropertyChanged);
  bar->ShiftDateRangeBack();
  bar->ShiftDateRangeForward();
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::AllDates);
  EXPECT_EQ(bar->CustomStartDate(), QDate(2025, 12, 15));
  // Not even an announcement is made: All Dates has no step to move by, and the custom dates stay
  // as they were.
  EXPECT_EQ(announced.count(), 0);
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarViewModelTest, TheOwnerIsCalledOncePerChangeOfTheRangeAndNotForAnEqualOne) {
  auto bar = MakeBar();
  // This is the preset a new bar starts with, so nothing changes.
  bar->SetSelectedPreset(DateRangePreset::Last12Months);
  EXPECT_EQ(owner_calls_, 0);
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  EXPECT_EQ(owner_calls_, 1);

  // A custom date switches to the custom range through the preset: one call.
  bar->SetCustomStartDate(QDate(2026, 2, 10));
  // Switching to Custom and storing the date are two changes, but a reload for each would do the
  // same work twice.
  EXPECT_EQ(owner_calls_, 2);
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Custom);
  EXPECT_EQ(bar->DateRangeLabel(), "Feb 2026 - Dec 2026");
  // Within the custom range each date change calls once more.
  bar->SetCustomEndDate(QDate(2026, 3, 31));
  // The preset is already Custom, so the call now comes from the date itself.
  EXPECT_EQ(owner_calls_, 3);
  EXPECT_EQ(bar->DateRangeLabel(), "Feb 2026 - Mar 2026");
}

TEST_F(ReportFilterBarViewModelTest, AShiftFromAPresetCallsTheOwnerTwoOrThreeTimes) {
  auto bar = MakeBar();
  bar->SetSelectedPreset(DateRangePreset::Last3Months);
  owner_calls_ = 0;
  bar->ShiftDateRangeBack();  // the new start still lies before the old custom end
  // The start goes to 1 June, which makes the range custom, and the end then goes to 30 September:
  // one call each.
  EXPECT_EQ(owner_calls_, 2);

  // The new start lies after the old custom end, which is pulled along first.
  bar->SetCustomStartDate(QDate(2026, 1, 1));
  bar->SetCustomEndDate(QDate(2026, 2, 28));
  // A preset leaves the custom dates alone, so the old end of 28 February 2026 is still there when
  // the shift begins.
  bar->SetSelectedPreset(DateRangePreset::ThisMonth);
  owner_calls_ = 0;
  bar->ShiftDateRangeForward();
  // The end is first pulled to 1 January 2027, the start is set, and the end then goes on to 31
  // January, which makes one call more than above.
  EXPECT_EQ(owner_calls_, 3);
  EXPECT_EQ(bar->CustomStartDate(), QDate(2027, 1, 1));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2027, 1, 31));
}

TEST_F(ReportFilterBarViewModelTest, CustomMonthsNeverGiveARangeThatEndsBeforeItStarts) {
  auto bar = MakeBar();
  // A start month stands for its first day and an end month for its last: March to May is 1 March
  // to 31 May.
  bar->SetCustomStartMonth(YearMonth{2026, 3});
  bar->SetCustomEndMonth(YearMonth{2026, 5});
  EXPECT_EQ(bar->CustomStartDate(), QDate(2026, 3, 1));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2026, 5, 31));

  // A start month after the end: a one-day range on the new start.
  bar->SetCustomStartMonth(YearMonth{2026, 8});
  EXPECT_EQ(bar->CustomStartDate(), QDate(2026, 8, 1));
  // The end takes the start's date itself, not the last day of August, so the range is a single
  // day until an end month is chosen.
  EXPECT_EQ(bar->CustomEndDate(), QDate(2026, 8, 1));

  // An end month before the start: the start moves to that month's last day.
  bar->SetCustomEndMonth(YearMonth{2026, 4});
  // 30 April lies before the start of 1 August, so the start gives way to the end just set.
  EXPECT_EQ(bar->CustomStartDate(), QDate(2026, 4, 30));
  EXPECT_EQ(bar->CustomEndDate(), QDate(2026, 4, 30));
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Custom);
}

TEST_F(ReportFilterBarViewModelTest, AMonthPickerWritingBackItsMonthChangesNothing) {
  auto bar = MakeBar();
  QSignalSpy announced(bar.get(), &ViewModelBase::PropertyChanged);
  // The start is 15 December 2025. Writing its month back must not turn it into the 1st or switch
  // the bar to Custom, which would happen if the month were applied without comparing it first.
  bar->SetCustomStartMonthValue(bar->CustomStartMonthValue());
  bar->SetCustomEndMonthValue(bar->CustomEndMonthValue());
  EXPECT_EQ(bar->CustomStartDate(), QDate(2025, 12, 15));
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Last12Months);
  EXPECT_EQ(announced.count(), 0);
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarViewModelTest, ReactionsAreAnnouncedBeforeThePresetItself) {
  auto bar = MakeBar();
  QStringList events;
  QObject::connect(bar.get(), &ViewModelBase::PropertyChanging,
                   [&](const QString& name) { events.append("changing " + name); });
  QObject::connect(bar.get(), &ViewModelBase::PropertyChanged,
                   [&](const QString& name) { events.append(name); });
  // Replaces the owner given by MakeBar, so its call appears in the same list as the signals.
  bar->SetOnFilterChanged([&]() -> QCoro::Task<> {
    events.append("owner");
    co_return;
  });
  bar->SetSelectedPreset(DateRangePreset::Custom);
  // The order is what listeners rely on: the label and both dates are announced before the owner
  // reloads, and SelectedPreset is announced last. The effective dates have no "changing" entry,
  // only the one after the change.
  EXPECT_THAT(events,
              ElementsAre("changing SelectedPreset", "changing IsCustomRange", "IsCustomRange",
                          "changing DateRangeLabel", "DateRangeLabel", "EffectiveStartDate",
                          "EffectiveEndDate", "owner", "SelectedPreset"));
}

TEST_F(ReportFilterBarViewModelTest, PresetTagsAreMemberNamesOrNumbersOfPresets) {
  // A tag is either the exact member name or the number of a preset, as text or as an integer. "3"
  // gives Last12Months, while "8" and 42 are past the last preset. Letter case and spaces count,
  // and a double is refused even when it is whole.
  const std::pair<QVariant, std::optional<DateRangePreset>> cases[] = {
      {QStringLiteral("ThisMonth"), DateRangePreset::ThisMonth},
      {QStringLiteral("AllDates"), DateRangePreset::AllDates},
      {QStringLiteral("3"), DateRangePreset::Last12Months},
      {6, DateRangePreset::AllDates},
      {QStringLiteral("thismonth"), std::nullopt},
      {QStringLiteral(" ThisMonth"), std::nullopt},
      {QStringLiteral("8"), std::nullopt},
      {QStringLiteral("-1"), std::nullopt},
      {42, std::nullopt},
      {QStringLiteral(""), std::nullopt},
      {QVariant(), std::nullopt},
      {2.0, std::nullopt},
  };
  for (const auto& [tag, preset] : cases) {
    EXPECT_EQ(ReportFilterBarViewModel::ParsePreset(tag), preset) << tag.toString().toStdString();
  }
  auto bar = MakeBar();
  // An unknown tag is refused with false and leaves the preset as it was.
  EXPECT_FALSE(bar->selectPresetTag(QStringLiteral("Yesterday")));
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::Last12Months);
  EXPECT_TRUE(bar->selectPresetTag(QStringLiteral("LastYear")));
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::LastYear);
}

// ---- choices ----

TEST_F(ReportFilterBarViewModelTest, ChoicesComeFromThePostingsAndTheBudgetCategories) {
  // The choices do not depend on the date range: Rent occurs only in a record of January 2027 and
  // is still offered. Fun has no posting at all and comes from its declaration. Equity accounts
  // appear in neither list.
  auto bar = LoadedBar();
  // Transferable accounts by display name, virtual ones included; sorted as people read.
  EXPECT_THAT(Names(bar->AvailableAccounts()),
              ElementsAre("apple savings", "Bank", "Envelope", "Visa"));
  // Real income and expense accounts plus the budget categories, with one name for a budget and
  // an expense category alike; the payment categories of cards are left out in any letter case,
  // the bare payment group is not.
  EXPECT_THAT(Names(bar->AvailableCategories()),
              ElementsAre("Credit Card Payments", "Food:Groceries", "Fun", "Rent", "Salary"));
  EXPECT_TRUE(bar->AllAccountsSelected());
  EXPECT_TRUE(bar->AllCategoriesSelected());
  // Filling the lists ticks new items, but that is not a choice of the user, so the owner is not
  // called.
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarViewModelTest, AReloadKeepsUntickedNamesAndTicksNewOnes) {
  auto bar = LoadedBar();
  // Kept to check that the reload changes this model's content instead of putting another model in
  // its place, as anything bound to the model still points to it.
  ObjectListModel* accounts_model = bar->AvailableAccountsModel();
  Item(bar->AvailableAccounts(), "Bank")->SetIsSelected(false);
  Item(bar->AvailableAccounts(), "Visa")->SetIsSelected(false);
  EXPECT_EQ(owner_calls_, 2);

  QByteArray changed(kJournal);
  // The new journal keeps Bank, which is unticked, loses Visa and brings Amex, so an old and a new
  // name are tested together.
  changed.replace("Liabilities:CreditCard:Visa", "Liabilities:CreditCard:Amex");
  ASSERT_TRUE(journal_.Load(changed));
  WaitFor(bar->LoadFilterOptionsAsync());

  EXPECT_EQ(bar->AvailableAccountsModel(), accounts_model);
  EXPECT_THAT(Names(bar->AvailableAccounts()),
              ElementsAre("Amex", "apple savings", "Bank", "Envelope"));
  EXPECT_FALSE(Item(bar->AvailableAccounts(), "Bank")->IsSelected());
  EXPECT_TRUE(Item(bar->AvailableAccounts(), "Amex")->IsSelected());
  // Bank stays out by its name, Amex comes in ticked, and the unticked Visa leaves no trace.
  EXPECT_EQ(bar->SelectedAccountNames(), (QSet<QString>{"Amex", "apple savings", "Envelope"}));
  // Still the two calls from the unticking above; the reload added none.
  EXPECT_EQ(owner_calls_, 2);

  // An item of the new list reaches the owner when ticked.
  Item(bar->AvailableAccounts(), "Bank")->SetIsSelected(true);
  EXPECT_EQ(owner_calls_, 3);
}

TEST_F(ReportFilterBarViewModelTest, EachBarOffersTheChoicesOfTheJournalAsItIsNow) {
  // Bars made one after another over one journal, then over journals loaded in its place: each
  // offers the names of the journal it read, never those another bar saw before a reload.
  auto first = LoadedBar();
  auto second = MakeBar();
  WaitFor(second->LoadFilterOptionsAsync());
  // The second bar reads the same journal after the first and must come to the same names in the
  // same order.
  EXPECT_EQ(Names(second->AvailableAccounts()), Names(first->AvailableAccounts()));
  EXPECT_EQ(Names(second->AvailableCategories()), Names(first->AvailableCategories()));

  // The last round puts Visa back, so the journal returns to the text it began with after two
  // others.
  for (const char* card : {"Amex", "Discover", "Visa"}) {
    QByteArray changed(kJournal);
    changed.replace("Liabilities:CreditCard:Visa", QByteArray("Liabilities:CreditCard:") + card);
    // Neither bar is alive when the journal is replaced, so the next bar must take its names from
    // the journal and not from an earlier bar.
    first.reset();
    second.reset();
    auto bar = LoadedBar(changed);
    EXPECT_TRUE(Names(bar->AvailableAccounts()).contains(QString::fromLatin1(card))) << card;
    // Apple savings, Bank, Envelope and the one card; a fifth name would be a card of an earlier
    // round.
    EXPECT_EQ(Names(bar->AvailableAccounts()).size(), 4) << card;
  }
}

TEST_F(ReportFilterBarViewModelTest, AnEmptyJournalGivesNoChoicesAndFiltersNothingOut) {
  auto bar = LoadedBar("");
  EXPECT_THAT(Names(bar->AvailableAccounts()), IsEmpty());
  EXPECT_THAT(Names(bar->AvailableCategories()), IsEmpty());
  // With no items, all of them count as selected, which is what keeps the filter below from
  // dropping everything.
  EXPECT_TRUE(bar->AllAccountsSelected());
  EXPECT_TRUE(bar->AllCategoriesSelected());
  // The journal is loaded without telling the bar, whose lists stay empty while the records are
  // there.
  ASSERT_TRUE(journal_.Load(kJournal));
  const std::vector<Record> records = AllRecords();
  EXPECT_EQ(bar->FilterRecords(records, false).size(), records.size());
}

// ---- filtering ----

TEST_F(ReportFilterBarViewModelTest, ATransferPassesWhenEitherSideIsTicked) {
  auto bar = LoadedBar();
  const std::vector<Record> records = AllRecords();
  // Ticks the items the test accepts and unticks the others. Visa occurs only in the card payment,
  // whose other side, Bank, is unticked.
  FilterItemExtensions::SetSelection(bar->AvailableAccounts(),
                                     [](const FilterItem& item) { return item.Name() == "Visa"; });
  EXPECT_THAT(Payees(bar->FilterRecords(records, false)), ElementsAre("Card payment"));

  FilterItemExtensions::SetSelection(bar->AvailableAccounts(),
                                     [](const FilterItem& item) { return item.Name() == "Bank"; });
  // false leaves the date range out, which is why the rent of January 2027 is among them. The
  // opening passes through Bank, although its other side is an equity account that no tick stands
  // for.
  EXPECT_THAT(Payees(bar->FilterRecords(records, false)),
              ElementsAre("Opening", "Grocer", "Card payment", "Future rent"));

  // Virtual postings count for accounts.
  FilterItemExtensions::SetSelection(
      bar->AvailableAccounts(), [](const FilterItem& item) { return item.Name() == "Envelope"; });
  EXPECT_THAT(Payees(bar->FilterRecords(records, false)), ElementsAre("Budget move"));
}

TEST_F(ReportFilterBarViewModelTest, CategoriesNarrowUnlessTheCategoryFilterIsOff) {
  auto bar = LoadedBar();
  const std::vector<Record> records = AllRecords();
  FilterItemExtensions::SetSelection(bar->AvailableCategories(), [](const FilterItem& item) {
    return item.Name() == "Salary" || item.Name() == "Food:Groceries";
  });
  // The budget move's virtual Food:Groceries posting is a Budget account, not an expense one.
  EXPECT_THAT(Payees(bar->FilterRecords(records, false)), ElementsAre("Grocer", "Salary"));

  // The ticks for Salary and Food:Groceries still stand; hiding the filter only stops them from
  // being applied, so the full list passes.
  bar->SetShowCategoryFilter(false);
  EXPECT_EQ(bar->FilterRecords(records, false).size(), records.size());
  // Neither SetSelection nor hiding the filter calls the owner, so code that uses them has to
  // reload by itself.
  EXPECT_EQ(owner_calls_, 0);
}

TEST_F(ReportFilterBarViewModelTest, TheDateRangeIsInclusiveAndAFutureRecordNeedsACustomRange) {
  auto bar = LoadedBar();
  const std::vector<Record> records = AllRecords();
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  // true applies the date range. All Dates ends on 15 December 2026, so the rent of 5 January 2027
  // drops out.
  EXPECT_THAT(Payees(bar->FilterRecords(records, true)),
              ElementsAre("Opening", "Grocer", "Card payment", "Salary", "Budget move"));

  // Both ends fall exactly on a record's date, so the result shows that the first and the last day
  // belong to the range.
  bar->SetCustomStartDate(QDate(2026, 11, 10));
  bar->SetCustomEndDate(QDate(2027, 1, 5));
  EXPECT_THAT(Payees(bar->FilterRecords(records, true)),
              ElementsAre("Card payment", "Salary", "Budget move", "Future rent"));
}

// A list in date order is read only over the range; out of order, every record is looked at. Both
// keep what a look at every record keeps, in list order.
TEST(ReportRecordFilterTest, ADateRangeKeepsTheSameRecordsInOrderOrNot) {
  auto dated = [](const char* day, const char* payee) {
    Record record;
    record.Date = QDate::fromString(QString::fromLatin1(day), Qt::ISODate);
    record.Payee = QString::fromLatin1(payee);
    return record;
  };
  // 1 February and 1 March have two records each, so a search for the ends of a range that stopped
  // at the first of equal dates would lose one.
  const std::vector<Record> in_order = {
      dated("2024-01-31", "a"), dated("2024-02-01", "b"), dated("2024-02-01", "c"),
      dated("2024-02-29", "d"), dated("2024-03-01", "e"), dated("2024-03-01", "f"),
  };
  // The same six records with no date order, as e, a, d, b, f, c. February must give d, b, c here
  // and b, c, d above.
  const std::vector<Record> shuffled = {in_order[4], in_order[0], in_order[3],
                                        in_order[1], in_order[5], in_order[2]};
  struct Range {
    const char* from;
    const char* to;
  };
  // A whole month, a single day with two records, a range before the first record, one after the
  // last, one around everything, and one whose end lies before its start, which must give nothing.
  const Range ranges[] = {{"2024-02-01", "2024-02-29"}, {"2024-02-01", "2024-02-01"},
                          {"2023-01-01", "2024-01-30"}, {"2024-03-02", "2025-01-01"},
                          {"2024-01-01", "2024-12-31"}, {"2024-03-01", "2024-02-01"}};
  for (const std::vector<Record>* records : {&in_order, &shuffled}) {
    for (const Range& range : ranges) {
      const QDate from = QDate::fromString(QString::fromLatin1(range.from), Qt::ISODate);
      const QDate to = QDate::fromString(QString::fromLatin1(range.to), Qt::ISODate);
      // Names the range and the list in a failure message; without it twelve rounds would fail
      // alike.
      SCOPED_TRACE(std::string(range.from) + " " + range.to +
                   (records == &in_order ? " in order" : " shuffled"));
      // The expected payees come from a plain comparison of each record, so the filter is checked
      // against the rule itself and not against a written list.
      QStringList plain;
      for (const Record& record : *records) {
        if (record.Date >= from && record.Date <= to) plain.append(record.Payee);
      }
      // No account set and no category set: the date range alone decides. An absent set differs
      // from an empty one, which would let nothing pass.
      const ReportRecordFilter filter(std::make_pair(from, to), std::nullopt, std::nullopt);
      EXPECT_EQ(Payees(filter.Keep(RecordList(*records))), plain);
    }
  }
}

TEST_F(ReportFilterBarViewModelTest, ARecordFilterKeepsTheChoicesItWasMadeWith) {
  auto bar = LoadedBar();
  const std::vector<Record> records = AllRecords();
  FilterItemExtensions::SetSelection(bar->AvailableAccounts(),
                                     [](const FilterItem& item) { return item.Name() == "Bank"; });
  bar->SetCustomStartDate(QDate(2026, 11, 10));
  bar->SetCustomEndDate(QDate(2027, 1, 5));
  // The filter takes the range and the ticks as they are now: Bank, from 10 November 2026 to 5
  // January 2027.
  const ReportRecordFilter made = bar->RecordFilter(true);

  // The user goes on changing the bar while the filter is used elsewhere.
  bar->SelectAllAccountsCommand()->Execute();
  bar->SetSelectedPreset(DateRangePreset::AllDates);
  // The grocer of 2 November lies before the range, and the salary and the budget move do not
  // touch Bank. The select-all and the preset chosen above have no effect on this filter.
  EXPECT_THAT(Payees(made.Keep(RecordList(records))), ElementsAre("Card payment", "Future rent"));
  // A filter made now does follow the bar: all accounts up to 15 December, without the future
  // rent.
  EXPECT_THAT(Payees(bar->RecordFilter(true).Keep(RecordList(records))),
              ElementsAre("Opening", "Grocer", "Card payment", "Salary", "Budget move"));
}

TEST_F(ReportFilterBarViewModelTest, UnselectingEveryAccountFiltersEverythingOutAndCallsTheOwner) {
  auto bar = LoadedBar();
  const std::vector<Record> records = AllRecords();
  // Watches a single item, to show that it still announces its own change while the owner hears of
  // the whole step once.
  QSignalSpy bank_changed(Item(bar->AvailableAccounts(), "Bank"), &FilterItem::isSelectedChanged);
  bar->UnselectAllAccountsCommand()->Execute();
  // Four accounts lose their tick, but the owner reloads once.
  EXPECT_EQ(owner_calls_, 1);
  EXPECT_EQ(bank_changed.count(), 1);
  // No ticks at all means nothing passes; it must not be read as "no filter".
  EXPECT_THAT(bar->FilterRecords(records, false), IsEmpty());

  bar->SelectAllAccountsCommand()->Execute();
  bar->SelectAllAccountsCommand()->Execute();  // nothing left to change: still one call
  // One call from unselecting and one from each of the two select commands, although the second
  // found nothing to change.
  EXPECT_EQ(owner_calls_, 3);
  EXPECT_TRUE(bar->AllAccountsSelected());

  bar->UnselectAllCategoriesCommand()->Execute();
  EXPECT_EQ(bar->SelectedCategoryNames(), QSet<QString>());
  bar->SelectAllCategoriesCommand()->Execute();
  EXPECT_TRUE(bar->AllCategoriesSelected());
  // The two category commands add one call each to the three above.
  EXPECT_EQ(owner_calls_, 5);
}

TEST_F(ReportFilterBarViewModelTest, ARecordWithoutPostingsNeverPassesANarrowedFilter) {
  auto bar = LoadedBar();
  // No posting means that neither an account nor a category can match.
  Record bare;
  bare.Payee = QStringLiteral("Note");
  bare.Date = QDate(2026, 12, 1);
  // One unticked category is enough to narrow the filter, even one this record has nothing to do
  // with.
  Item(bar->AvailableCategories(), "Fun")->SetIsSelected(false);
  EXPECT_THAT(bar->FilterRecords({bare}, false), IsEmpty());
  Item(bar->AvailableCategories(), "Fun")->SetIsSelected(true);
  // With everything ticked again the postings are not looked at, so the bare record passes.
  EXPECT_THAT(Payees(bar->FilterRecords({bare}, false)), ElementsAre("Note"));
}

// ---- view options ----

TEST_F(ReportFilterBarViewModelTest, TheGroupingCallsTheOwnerAndTheTableSwitchDoesNot) {
  auto bar = MakeBar();
  // Giving the options is what makes the selector appear. It is done before the signal is
  // connected, so it is missing from the list below.
  bar->SetGroupModeOptions({"Category", "Group"});
  EXPECT_TRUE(bar->ShowGroupModeSelector());
  QStringList announced;
  QObject::connect(bar.get(), &ViewModelBase::PropertyChanged,
                   [&](const QString& name) { announced.append(name); });

  bar->SetSelectedGroupModeIndex(1);
  // Index 1 is the second option, "Group".
  EXPECT_TRUE(bar->GroupByGroup());
  EXPECT_EQ(owner_calls_, 1);
  bar->SetIsTableView(true);
  EXPECT_FALSE(bar->IsChartView());
  bar->SetShowTableViewToggle(true);
  bar->SetShowCategoryFilter(false);
  // Still the one call from the grouping: switching to the table and showing or hiding controls
  // needs no new figures.
  EXPECT_EQ(owner_calls_, 1);
  // What is derived from a property is announced before the property itself, as with the preset.
  EXPECT_THAT(announced, ElementsAre("GroupByGroup", "SelectedGroupModeIndex", "IsChartView",
                                     "IsTableView", "ShowTableViewToggle", "ShowCategoryFilter"));
}

TEST_F(ReportFilterBarViewModelTest, AFailedOwnerReloadGoesToTheUiHandlerNotTheSetter) {
  std::vector<std::exception_ptr> reported;
  SetUnhandledUiExceptionHandler([&](std::exception_ptr error) { reported.push_back(error); });
  // Without an owner at first, so the failing one below is the only callback this bar has had.
  auto bar = MakeBar(false);
  // The co_return that is never reached makes the lambda a coroutine; without it the exception
  // would leave the call itself instead of being kept in the task.
  bar->SetOnFilterChanged([]() -> QCoro::Task<> {
    throw std::runtime_error("reload failed");
    co_return;
  });
  EXPECT_NO_THROW(bar->SetSelectedPreset(DateRangePreset::ThisMonth));
  // Lets queued events run while the handler is still set, so an error reported through the event
  // loop is not missed.
  DrainEvents();
  // The handler refers to a local list, so it is removed before the assertion below can end the
  // test early.
  SetUnhandledUiExceptionHandler({});
  ASSERT_EQ(reported.size(), 1u);
  // The failed reload does not undo the choice; the bar keeps the new preset.
  EXPECT_EQ(bar->SelectedPreset(), DateRangePreset::ThisMonth);
}

}  // namespace report_filter_bar_view_model_test
}  // namespace quintavel::testing
