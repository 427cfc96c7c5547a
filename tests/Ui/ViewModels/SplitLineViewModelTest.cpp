/*
 * Checks one line of a split transaction: how typed text becomes an amount, how the amount is
 * shown and announced, when the line may be removed, and which posting it is saved as. Each test
 * owns its line directly and passes callbacks in place of the row that would own it. The currency
 * formatter sits in a process-wide slot that lines read for their default currency and their
 * display, so the fixture fills the slot and restores it afterwards. For saving, Loaded fills a
 * line from a posting with the sign turned, and ToPosting turns it back and merges the edits into
 * that posting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/SplitLineViewModel.h"

namespace quintavel::testing {
namespace split_line_view_model_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes text and not a double, so values such as 0.9 are exact and "12.50" can be written with its
// trailing zero.
Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

// Puts a currency formatter in the process-wide slot for one test, and takes it out again.
class ScopedFormatter {
 public:
  // The old formatter is read in the initialiser list, before the body replaces it; the other way
  // round the guard would save its own formatter and restore nothing.
  explicit ScopedFormatter(std::shared_ptr<ICurrencyFormatter> formatter)
      : saved_(CurrencyFormatConverter::Formatter()) {
    CurrencyFormatConverter::SetFormatter(std::move(formatter));
  }
  // Guards may be nested, as in the default currency test: each one puts back what it found, so
  // they have to end in the reverse order of their making.
  ~ScopedFormatter() { CurrencyFormatConverter::SetFormatter(saved_); }

 private:
  std::shared_ptr<ICurrencyFormatter> saved_;
};

class SplitLineViewModelTest : public ::testing::Test {
 protected:
  // Passes only the two required callbacks, which leaves the removal test and the currency list at
  // their defaults. Line and row share "$", so the line starts out as not foreign.
  std::unique_ptr<SplitLineViewModel> MakeLine() {
    auto line = std::make_unique<SplitLineViewModel>(
        [this](SplitLineViewModel* removed) { removed_ = removed; },
        [] {
          return QStringList{"Food:Groceries", "Rent"};
        });
    line->SetCurrency(QStringLiteral("$"));
    line->SetRowCurrency(QStringLiteral("$"));
    return line;
  }

  // Every announcement of `line`, changing ones marked.
  void Watch(SplitLineViewModel& line) {
    QObject::connect(&line, &ViewModelBase::PropertyChanging,
                     [this](const QString& name) { events_.append("changing " + name); });
    QObject::connect(&line, &ViewModelBase::PropertyChanged,
                     [this](const QString& name) { events_.append(name); });
  }

  // Filled with the fixture and so before any line is made, because a new line reads the slot for
  // its currency.
  ScopedFormatter formatter_{std::make_shared<CurrencyFormatter>(
      CurrencyConfig{QStringLiteral("$"), SymbolPosition::Before})};
  SplitLineViewModel* removed_ = nullptr;
  QStringList events_;
};

// ---- amount text ----

TEST_F(SplitLineViewModelTest, TypedAmountsReadAsTheRestOfTheProgramReadsThem) {
  struct Case {
    const char* typed;
    const char* amount;
    const char* text;
  };
  // The text keeps the scale of what was typed: "12.50" stays "12.50", and "2.50e1" moves the
  // point one place and reads 25.0, not 25. Brackets or a minus at either end make the amount
  // negative.
  const Case cases[] = {
      {"", "0", ""},
      {"   ", "0", ""},
      {"42", "42", "42"},
      {" 7.25 ", "7.25", "7.25"},
      {"12.50", "12.50", "12.50"},
      {"(5)", "-5", "-5"},
      {"( 5.5 )", "-5.5", "-5.5"},
      {"5-", "-5", "-5"},
      {"-5", "-5", "-5"},
      {"+5", "5", "5"},
      // A lone comma before other than three digits is the decimal mark.
      {"12,50", "12.50", "12.50"},
      {"0,5", "0.5", "0.5"},
      // Otherwise commas group digits.
      {"1,250", "1250", "1250"},
      {"1,234.56", "1234.56", "1234.56"},
      {"1,234,567", "1234567", "1234567"},
      {"1e3", "1000", "1000"},
      {"1.5E-2", "0.015", "0.015"},
      {"2.50e1", "25.0", "25.0"},
      {"\u00A45", "5", "5"},
      {"-\u00A412", "-12", "-12"},
  };
  for (const Case& c : cases) {
    auto line = MakeLine();
    // Starts from 99 so that the blank cases prove a change to 0; on a new line they could pass
    // without doing anything.
    line->SetAmount(D("99"));
    line->SetAmountText(QString::fromUtf8(c.typed));
    EXPECT_EQ(line->Amount(), D(c.amount)) << c.typed;
    EXPECT_EQ(line->AmountText(), QString::fromLatin1(c.text)) << c.typed;
  }
}

TEST_F(SplitLineViewModelTest, TextThatDoesNotReadChangesNothingAndAnnouncesNothing) {
  // Two signs at once are refused, as in "(-5)", and so is the formatter's own "$". The long row
  // of nines and 1e29 are well formed and refused only for their size, so they must not wrap or be
  // cut off.
  for (const char* typed : {"abc", "5-5", "--5", "(5", "(-5)", "1e", "e3", "1.2.3", "$5", "5 5",
                            "99999999999999999999999999999999", "1e29"}) {
    auto line = MakeLine();
    line->SetAmount(D("12.5"));
    // Attached after the starting amount is set, so both spies begin at zero and count only what
    // the refused text causes.
    QSignalSpy changing(line.get(), &ViewModelBase::PropertyChanging);
    QSignalSpy changed(line.get(), &ViewModelBase::PropertyChanged);
    line->SetAmountText(QString::fromLatin1(typed));
    EXPECT_EQ(line->Amount(), D("12.5")) << typed;
    EXPECT_EQ(line->AmountText(), "12.5") << typed;
    EXPECT_EQ(changing.count() + changed.count(), 0) << typed;
  }
}

TEST_F(SplitLineViewModelTest, AnAmountAnnouncesItsDependentsAndAnEqualValueNothing) {
  auto line = MakeLine();
  line->SetAmount(D("1.5"));
  Watch(*line);
  // 1.5 and 1.50 are equal as numbers though written differently, so this counts as no change.
  line->SetAmount(D("1.50"));
  EXPECT_THAT(events_, IsEmpty());

  line->SetAmountText(QStringLiteral("2"));
  // ElementsAre fixes the order too. An amount names its dependents before itself, while a
  // currency change first announces all three names as changing and then all three as changed.
  EXPECT_THAT(events_, ElementsAre("changing Amount", "AmountDisplay", "AmountText",
                                   "DeclaredContribution", "Amount"));
  events_.clear();
  line->SetCurrency(QStringLiteral("EUR"));
  EXPECT_THAT(events_, ElementsAre("changing Currency", "changing AmountDisplay",
                                   "changing DeclaredContribution", "Currency", "AmountDisplay",
                                   "DeclaredContribution"));
  events_.clear();
  // These three setters are silent although the currency pair and the rate feed into other
  // properties, so whoever calls them cannot count on a signal to refresh the line.
  line->SetRowCurrency(QStringLiteral("EUR"));
  line->SetConversionRate(D("1.1"));
  line->SetSourcePosting(Posting{});
  EXPECT_THAT(events_, IsEmpty());
}

// ---- display ----

TEST_F(SplitLineViewModelTest, TheAmountShowsSignedWithItsCurrency) {
  struct Case {
    const char* currency;
    const char* row_currency;
    const char* amount;
    const char* display;
  };
  // With -0.005 the half is rounded away from zero, to -0.01; rounding to the even digit would
  // give 0.00 and lose the amount.
  const Case cases[] = {
      // A foreign commodity always shows its sign, zero included.
      {"EUR", "$", "0", "+0.00 EUR"},
      {"EUR", "$", "1234.5", "+1,234.50 EUR"},
      {"EUR", "$", "-0.005", "-0.01 EUR"},
      // The formatter's own currency, under either spelling, goes through the formatter.
      {"$", "$", "-5", "$-5.00"},
      {"USD", "$", "1250", "$1,250.00"},
      // Another currency that is the row's own: sign only when negative.
      {"CAD", "CAD", "-5", "-5.00 CAD"},
      {"CAD", "CAD", "5", "5.00 CAD"},
  };
  for (const Case& c : cases) {
    auto line = MakeLine();
    line->SetRowCurrency(QString::fromLatin1(c.row_currency));
    line->SetCurrency(QString::fromLatin1(c.currency));
    line->SetAmount(D(c.amount));
    EXPECT_EQ(line->AmountDisplay(), QString::fromLatin1(c.display)) << c.display;
  }
}

TEST_F(SplitLineViewModelTest, TheRowsCurrencyUnderAnotherSpellingIsNotForeign) {
  auto line = MakeLine();
  line->SetRowCurrency(QStringLiteral("$"));
  line->SetCurrency(QStringLiteral("EUR"));
  EXPECT_TRUE(line->IsForeignCommodity());
  // "usd" and "$" count as one currency, whatever the letter case. An empty currency is not
  // foreign either.
  line->SetCurrency(QStringLiteral("usd"));
  EXPECT_FALSE(line->IsForeignCommodity());
  line->SetCurrency(QString());
  EXPECT_FALSE(line->IsForeignCommodity());

  line->SetCurrency(QStringLiteral("EUR"));
  // The contribution is the amount in the row's currency: -20 at a rate of 1.1 gives -22.
  line->SetConversionRate(D("1.1"));
  line->SetAmountText(QStringLiteral("-20"));
  EXPECT_EQ(line->DeclaredContribution(), D("-22"));
}

TEST_F(SplitLineViewModelTest, NewLinesTakeTheFormattersSymbolOrTheDollar) {
  {
    // Replaces the fixture's formatter for this block only. The line is declared after the guard
    // and is therefore destroyed before the slot changes back.
    ScopedFormatter euro(std::make_shared<CurrencyFormatter>(
        CurrencyConfig{QStringLiteral("€"), SymbolPosition::After}));
    SplitLineViewModel line([](SplitLineViewModel*) {}, [] { return QStringList(); });
    EXPECT_EQ(line.Currency(), "€");
    EXPECT_EQ(line.RowCurrency(), "€");
  }
  // With the slot empty there is no symbol to take, and the default falls back to the dollar.
  ScopedFormatter none(nullptr);
  EXPECT_EQ(SplitLineViewModel::DefaultCurrency(), "$");
}

// ---- removal ----

TEST_F(SplitLineViewModelTest, WithTheDefaultCallbacksALineIsRemovableAndOffersNoCurrencies) {
  auto line = MakeLine();
  EXPECT_TRUE(line->IsRemovable());
  EXPECT_THAT(line->AvailableCurrencies(), IsEmpty());
  EXPECT_THAT(line->AvailableAccounts(), ElementsAre("Food:Groceries", "Rent"));
  line->RemoveCommand()->Execute();
  EXPECT_EQ(removed_, line.get());
}

TEST_F(SplitLineViewModelTest, TheOwnersTestDecidesRemovalAndIsReevaluatedOnRequest) {
  int lines = 2;
  // The third callback answers whether the line may go. It reads `lines` by reference, so raising
  // the count later changes the answer without touching the line.
  SplitLineViewModel line([this](SplitLineViewModel* removed) { removed_ = removed; },
                          [] { return QStringList(); }, [&lines] { return lines > 2; },
                          [] {
                            return QStringList{"$", "EUR"};
                          });
  EXPECT_FALSE(line.IsRemovable());
  EXPECT_THAT(line.AvailableCurrencies(), ElementsAre("$", "EUR"));
  // Executing a command that is not allowed does nothing, so the owner's callback is protected
  // even when no button has been disabled.
  line.RemoveCommand()->Execute();
  EXPECT_EQ(removed_, nullptr);

  QSignalSpy can_execute(line.RemoveCommand(), &Command::canExecuteChanged);
  QSignalSpy removable(&line, &SplitLineViewModel::isRemovableChanged);
  lines = 3;
  // The line cannot see its owner's count change, so the owner has to say so; that one call
  // signals both the command and the property.
  line.NotifyCanRemoveChanged();
  EXPECT_EQ(can_execute.count(), 1);
  EXPECT_EQ(removable.count(), 1);
  EXPECT_TRUE(line.IsRemovable());
  line.RemoveCommand()->Execute();
  EXPECT_EQ(removed_, &line);
}

// ---- the line as a posting ----

Posting Groceries() {
  // Fills the optional parts too, so that comparing whole postings shows up any part lost on the
  // way through a line.
  Posting posting;
  posting.Account = AccountPath(QStringLiteral("Expenses:Food:Groceries"));
  posting.Amount = Money(D("50.00"), Commodity(QStringLiteral("USD")));
  posting.SetInferred(false);
  posting.SetComment(QStringLiteral("weekly"));
  posting.SetPrice(PostingPrice{Money(D("0.9"), Commodity(QStringLiteral("EUR"))), false});
  posting.SetCost(CostBasis{Money(D("45"), Commodity(QStringLiteral("EUR"))), true, {}});
  posting.SetImportTag(QStringLiteral("bank-123"));
  return posting;
}

// A line as the row loads it from `posting` (an expense: its amount negated).
std::unique_ptr<SplitLineViewModel> Loaded(const Posting& posting, const char* shown_currency) {
  auto line = std::make_unique<SplitLineViewModel>([](SplitLineViewModel*) {},
                                                   [] { return QStringList(); });
  line->SetSourcePosting(posting);
  line->SetAccountName(posting.Account.DisplayName());
  line->SetMemo(posting.Comment().value_or(QString()));
  line->SetCurrency(QString::fromUtf8(shown_currency));
  line->SetRowCurrency(QStringLiteral("$"));
  // The posting must have an amount, since it is read without a check. 50.00 in the posting
  // becomes -50.00 on the line.
  line->SetAmount(-posting.Amount->Amount);
  return line;
}

AccountPath NoResolver(const QString& name) {
  // Marks the test as failed but lets it run on, because a fatal assertion cannot be used in a
  // function that returns a value.
  ADD_FAILURE() << "resolver asked for " << name.toStdString();
  return AccountPath();
}

TEST_F(SplitLineViewModelTest, ALoadedLineKeepsItsPostingsAccountCommodityPriceCostAndTag) {
  auto line = Loaded(Groceries(), "$");
  // -60 on the line is saved as 60. The line shows "$" while the posting says USD, and the
  // journal's spelling has to survive the edit.
  line->SetAmountText(QStringLiteral("-60"));
  // A memo of blanks is saved as no comment at all, not as an empty one.
  line->SetMemo(QStringLiteral("  "));
  const Posting posting =
      line->ToPosting(SplitMode::Allocation, QStringLiteral("Expenses"), NoResolver);
  Posting expected = Groceries();
  expected.Amount = Money(D("60"), Commodity(QStringLiteral("USD")));
  expected.SetComment(std::nullopt);
  EXPECT_EQ(posting, expected);
}

TEST_F(SplitLineViewModelTest, ThePostingsAccountStaysOnlyWhileItsNameIsExactlyTheSame) {
  Posting envelope = Groceries();
  envelope.Account = AccountPath(QStringLiteral("[Expenses:Food:Groceries]"));
  auto line = Loaded(envelope, "USD");
  // The bracketed account comes back whole because the shown name was not touched; building it
  // again from root and name would lose the brackets.
  EXPECT_EQ(line->ToPosting(SplitMode::Allocation, "Expenses", NoResolver).Account,
            envelope.Account);

  // Only the letter case differs, yet this counts as a new name: the account is rebuilt from
  // "Expenses" and the typed text, while amount and import tag stay.
  line->SetAccountName(QStringLiteral("food:groceries"));
  const Posting renamed = line->ToPosting(SplitMode::Allocation, "Expenses", NoResolver);
  EXPECT_EQ(renamed.Account, AccountPath(QStringLiteral("Expenses:food:groceries")));
  EXPECT_EQ(renamed.Amount, Money(D("50"), Commodity(QStringLiteral("USD"))));
  EXPECT_EQ(renamed.ImportTag(), QStringLiteral("bank-123"));
}

TEST_F(SplitLineViewModelTest, ANewLineIsACategoryOrAnAccountByMode) {
  auto line = MakeLine();
  line->SetAccountName(QStringLiteral("Salary"));
  line->SetAmountText(QStringLiteral("1000"));
  line->SetMemo(QStringLiteral("December"));
  // Allocation puts the name under the given root, here "income" turned into "Income", and turns
  // the sign: 1000 becomes -1000. The resolver must not be asked.
  Posting income = line->ToPosting(SplitMode::Allocation, QStringLiteral("income"), NoResolver);
  EXPECT_EQ(income.Account, AccountPath(QStringLiteral("Income:Salary")));
  EXPECT_EQ(income.Amount, Money(D("-1000"), Commodity(QStringLiteral("$"))));
  EXPECT_EQ(income.Comment(), QStringLiteral("December"));
  EXPECT_FALSE(income.ImportTag().has_value());

  line->SetAccountName(QStringLiteral("Savings"));
  line->SetCurrency(QStringLiteral("EUR"));
  // Balance mode treats the name as an account: the resolver supplies the path, the root is
  // ignored and 1000 keeps its sign.
  const Posting exchange = line->ToPosting(
      SplitMode::Balance, QStringLiteral("Expenses"),
      [](const QString& name) { return AccountPath(QStringLiteral("Assets:") + name); });
  EXPECT_EQ(exchange.Account, AccountPath(QStringLiteral("Assets:Savings")));
  EXPECT_EQ(exchange.Amount, Money(D("1000"), Commodity(QStringLiteral("EUR"))));
}

TEST_F(SplitLineViewModelTest, TheCurrencyTheUserSawIsTheOneSaved) {
  // Changed to another currency: saved in it, not in the loaded posting's.
  auto line = Loaded(Groceries(), "USD");
  line->SetCurrency(QStringLiteral("EUR"));
  EXPECT_EQ(line->ToPosting(SplitMode::Allocation, "Expenses", NoResolver).Amount->Commodity,
            Commodity(QStringLiteral("EUR")));
  // The same currency under another spelling keeps the journal's spelling, and so does a line
  // whose currency was cleared.
  line->SetCurrency(QStringLiteral("$"));
  EXPECT_EQ(line->ToPosting(SplitMode::Allocation, "Expenses", NoResolver).Amount->Commodity,
            Commodity(QStringLiteral("USD")));
  line->SetCurrency(QString());
  EXPECT_EQ(line->ToPosting(SplitMode::Allocation, "Expenses", NoResolver).Amount->Commodity,
            Commodity(QStringLiteral("USD")));
}

}  // namespace split_line_view_model_test
}  // namespace quintavel::testing
