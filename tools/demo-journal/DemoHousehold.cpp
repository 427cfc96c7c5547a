#include "DemoHousehold.h"

#include <algorithm>
#include <cstdio>

namespace demo {

namespace {

const QString kChecking = QStringLiteral("Assets:Checking");
const QString kSavings = QStringLiteral("Assets:Savings");
const QString kEuroAccount = QStringLiteral("Assets:Euro Account");
const QString kCard = QStringLiteral("Liabilities:CreditCard:Visa");
const QString kBrokerage = QStringLiteral("Tracking:Brokerage");
const QString kReadyToAssign = QStringLiteral("Income:Ready to Assign");

// Every budget category, in the order the account declarations list them.
const QStringList kCategoryNames = {
    QStringLiteral("Home:Rent"),
    QStringLiteral("Home:Utilities"),
    QStringLiteral("Home:Phone & Internet"),
    QStringLiteral("Home:Insurance"),
    QStringLiteral("Food:Groceries"),
    QStringLiteral("Food:Dining Out"),
    QStringLiteral("Transport:Transit"),
    QStringLiteral("Transport:Rideshare"),
    QStringLiteral("Health:Gym"),
    QStringLiteral("Health:Medical"),
    QStringLiteral("Fun:Entertainment"),
    QStringLiteral("Fun:Subscriptions"),
    QStringLiteral("Giving:Gifts"),
    QStringLiteral("Travel:Holidays"),
    QStringLiteral("Savings Goals:Emergency Fund"),
};

QString GroupDigits(std::int64_t value) {
  QString digits = QString::number(value);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return digits;
}

// "1,234.56" from cents, with a leading "-" for negatives.
QString Number(std::int64_t cents) {
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  return QString(cents < 0 ? QStringLiteral("-") : QString()) + GroupDigits(magnitude / 100) +
         u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
}

QDate Day(int year, int month, int day) {
  const QDate first(year, month, 1);
  return QDate(year, month, std::min(day, first.daysInMonth()));
}

// Pay days that fall on a weekend move to the Friday before.
QDate Workday(QDate date) {
  if (date.dayOfWeek() == 6) return date.addDays(-1);
  if (date.dayOfWeek() == 7) return date.addDays(-2);
  return date;
}

}  // namespace

QString Dollars(std::int64_t cents) {
  return cents < 0 ? QStringLiteral("$-") + Number(-cents) : QStringLiteral("$") + Number(cents);
}

QString Euros(std::int64_t cents) { return Number(cents) + QStringLiteral(" EUR"); }

QString Units(std::int64_t units, const QString& fund) { return Number(units * 100) + u' ' + fund; }

QString Rate(std::int64_t ten_thousandths) {
  return QStringLiteral("$%1.%2")
      .arg(ten_thousandths / 10000)
      .arg(ten_thousandths % 10000, 4, 10, QChar(u'0'));
}

Household::Household(int year)
    : first_year_(year - 1), state_(0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(year)) {
  // Month-end prices first, so trades inside a month can lie between two of them.
  std::int64_t wrld = 9840;
  std::int64_t bond = 7240;
  std::int64_t euro = 10850;
  for (int month = 0; month < 24; ++month) {
    wrld += wrld * (80 + Between(-320, 320)) / 10000;
    bond += bond * (10 + Between(-80, 80)) / 10000;
    euro = std::clamp<std::int64_t>(euro + Between(-120, 120), 10400, 11400);
    wrld_prices_.push_back(wrld);
    bond_prices_.push_back(bond);
    euro_rates_.push_back(euro);
  }
  Generate();
}

std::uint64_t Household::Next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::int64_t Household::Between(std::int64_t low, std::int64_t high) {
  return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
}

bool Household::Chance(int percent) { return Between(1, 100) <= percent; }

std::int64_t Household::FundPrice(const QString& fund, const QDate& date) {
  const int index = (date.year() - first_year_) * 12 + date.month() - 1;
  const std::vector<std::int64_t>& prices = fund == u"WRLD" ? wrld_prices_ : bond_prices_;
  const std::int64_t before =
      index == 0 ? (fund == u"WRLD" ? 9840 : 7240) : prices[static_cast<std::size_t>(index - 1)];
  const std::int64_t after = prices[static_cast<std::size_t>(index)];
  return before + (after - before) * date.day() / date.daysInMonth();
}

std::int64_t Household::EuroRate(const QDate& date) const {
  const int index = (date.year() - first_year_) * 12 + date.month() - 1;
  const std::int64_t before = index == 0 ? 10850 : euro_rates_[static_cast<std::size_t>(index - 1)];
  const std::int64_t after = euro_rates_[static_cast<std::size_t>(index)];
  return before + (after - before) * date.day() / date.daysInMonth();
}

std::vector<Household::Category> Household::CategoriesFor(int year, int month) const {
  const bool later_year = year > first_year_;
  const std::int64_t gifts = month >= 11 ? 20000 : 4500;
  return {
      {kCategoryNames[0], later_year ? 192500 : 185000},
      {kCategoryNames[1], 15000},
      {kCategoryNames[2], 10500},
      {kCategoryNames[3], 2000},
      {kCategoryNames[4], later_year ? 63000 : 59000},
      {kCategoryNames[5], 16000},
      {kCategoryNames[6], 9800},
      {kCategoryNames[7], 4000},
      {kCategoryNames[8], 3900},
      {kCategoryNames[9], 5000},
      {kCategoryNames[10], 7000},
      {kCategoryNames[11], 2700},
      {kCategoryNames[12], gifts},
      {kCategoryNames[13], 25000},
  };
}

void Household::AddTransaction(const QDate& date, QString payee, QString memo,
                               std::vector<PostingLine> postings, QString comment) {
  JournalItem item;
  item.Date = date;
  item.Payee = std::move(payee);
  item.Memo = std::move(memo);
  item.Comment = std::move(comment);
  item.Postings = std::move(postings);
  items_.push_back(std::move(item));
}

void Household::Spend(const QDate& date, const QString& payee, const QString& category,
                      std::int64_t cents, bool on_card, QString memo, QString comment) {
  if (on_card) {
    card_owed_ += cents;
  } else {
    checking_ -= cents;
  }
  AddTransaction(date, payee, std::move(memo),
                 {{QStringLiteral("Expenses:") + category, Dollars(cents), {}},
                  {on_card ? kCard : kChecking, Dollars(-cents), {}}},
                 std::move(comment));
}

void Household::AddIncome(const QDate& date, const QString& payee, const QString& memo,
                          const QString& income_account, std::int64_t cents) {
  checking_ += cents;
  assignable_next_ += cents;
  AddTransaction(date, payee, memo,
                 {{kChecking, Dollars(cents), {}}, {income_account, Dollars(-cents), {}}});
}

void Household::Buy(const QDate& date, const QString& fund, std::int64_t budget_cents) {
  const std::int64_t price = FundPrice(fund, date);
  const std::int64_t units = budget_cents / price;
  if (units <= 0) return;
  const std::int64_t cost = units * price;
  (fund == u"WRLD" ? wrld_units_ : bond_units_) += units;
  checking_ -= cost;
  assignable_next_ -= cost;
  AddTransaction(
      date, QStringLiteral("Cobalt Brokerage"), QStringLiteral("Buy ") + fund,
      {{kBrokerage, Units(units, fund), Dollars(price)}, {kChecking, Dollars(-cost), {}}});
}

void Household::Sell(const QDate& date, const QString& fund, std::int64_t units) {
  const std::int64_t price = FundPrice(fund, date);
  const std::int64_t proceeds = units * price;
  (fund == u"WRLD" ? wrld_units_ : bond_units_) -= units;
  checking_ += proceeds;
  assignable_next_ += proceeds;
  AddTransaction(
      date, QStringLiteral("Cobalt Brokerage"), QStringLiteral("Sell ") + fund,
      {{kBrokerage, Units(-units, fund), Dollars(price)}, {kChecking, Dollars(proceeds), {}}});
}

void Household::BuyEuros(const QDate& date, std::int64_t euro_cents) {
  // Whole hundreds of euros at a rate of four decimals cost an exact number of cents.
  const std::int64_t rate = EuroRate(date);
  const std::int64_t dollars = euro_cents * rate / 10000;
  euros_ += euro_cents;
  checking_ -= dollars;
  AddTransaction(
      date, QStringLiteral("Transfer To: Euro Account"), QStringLiteral("Holiday money"),
      {{kEuroAccount, Euros(euro_cents), Rate(rate)}, {kChecking, Dollars(-dollars), {}}});
}

void Household::SpendEuros(const QDate& date, const QString& payee, std::int64_t euro_cents,
                           const QString& trip) {
  euros_ -= euro_cents;
  AddTransaction(date, payee, {},
                 {{QStringLiteral("Expenses:Travel:Holidays"), Euros(euro_cents), {}},
                  {kEuroAccount, Euros(-euro_cents), {}}},
                 QStringLiteral("trip:") + trip);
}

void Household::AddAllocations(const QDate& first_day, std::int64_t assignable_cents) {
  std::int64_t assigned = 0;
  std::vector<Category> categories = CategoriesFor(first_day.year(), first_day.month());
  for (const Category& category : categories) assigned += category.MonthlyCents;
  // Zero-based: what is left goes to the emergency fund, in whole dollars.
  const std::int64_t rest = std::max<std::int64_t>(0, (assignable_cents - assigned) / 100 * 100);
  categories.push_back({kCategoryNames.back(), rest});
  for (const Category& category : categories) {
    if (category.MonthlyCents == 0) continue;
    AddTransaction(
        first_day, {}, QStringLiteral("Budget allocation"),
        {{QStringLiteral("[Budget:") + category.Name + u']', Dollars(category.MonthlyCents), {}},
         {u'[' + kReadyToAssign + u']', Dollars(-category.MonthlyCents), {}}});
  }
}

void Household::Generate() {
  const QDate start(first_year_, 1, 1);
  checking_ = 318462;
  savings_ = 925000;
  card_owed_ = 41827;
  const std::int64_t opening = checking_ + savings_ - card_owed_;
  AddTransaction(start, QStringLiteral("Opening Balance"), {},
                 {{kChecking, Dollars(checking_), {}},
                  {kSavings, Dollars(savings_), {}},
                  {kCard, Dollars(-card_owed_), {}},
                  {kReadyToAssign, Dollars(-opening), {}}});
  wrld_units_ = 20;
  bond_units_ = 60;
  AddTransaction(
      start, QStringLiteral("Opening Balance"), QStringLiteral("Brokerage holdings"),
      {{kBrokerage, Units(20, QStringLiteral("WRLD")), Dollars(9840)},
       {kBrokerage, Units(60, QStringLiteral("BOND")), Dollars(7240)},
       {QStringLiteral("Equity:Opening Balances"), Dollars(-(20 * 9840 + 60 * 7240)), {}}});
  assignable_next_ = opening;
  for (int year = first_year_; year <= first_year_ + 1; ++year) {
    for (int month = 1; month <= 12; ++month) GenerateMonth(year, month);
  }
  std::stable_sort(items_.begin(), items_.end(),
                   [](const JournalItem& a, const JournalItem& b) { return a.Date < b.Date; });
  if (checking_ < 0 || euros_ < 0) {
    std::fprintf(stderr, "demo household overdrawn: checking %lld, euros %lld\n",
                 static_cast<long long>(checking_), static_cast<long long>(euros_));
  }
}

void Household::GenerateMonth(int year, int month) {
  const QDate first(year, month, 1);
  const int days = first.daysInMonth();
  const bool later_year = year > first_year_;
  auto day = [&](int d) { return Day(year, month, d); };

  AddAllocations(first, assignable_next_);
  assignable_next_ = 0;

  // Fixed bills and transfers.
  const std::int64_t statement = card_owed_;
  Spend(first, QStringLiteral("Maple Court Apartments"), QStringLiteral("Home:Rent"),
        later_year ? 192500 : 185000, false, QStringLiteral("Rent"));
  Spend(first, QStringLiteral("Metro Transit"), QStringLiteral("Transport:Transit"), 9800, true,
        QStringLiteral("Monthly pass"));
  const std::int64_t saved = later_year ? 90000 : 80000;
  savings_ += saved;
  checking_ -= saved;
  AddTransaction(day(2), QStringLiteral("Transfer To: Savings"), {},
                 {{kSavings, Dollars(saved), {}}, {kChecking, Dollars(-saved), {}}});
  Spend(day(3), QStringLiteral("Lakeside Mutual"), QStringLiteral("Home:Insurance"), 1840, false,
        QStringLiteral("Renters insurance"));
  Spend(day(4), QStringLiteral("Riverside Gym"), QStringLiteral("Health:Gym"), 3900, false);
  if (statement > 0) {
    card_owed_ -= statement;
    checking_ -= statement;
    AddTransaction(day(5), QStringLiteral("Payment To: Visa"), QStringLiteral("Statement balance"),
                   {{kCard, Dollars(statement), {}}, {kChecking, Dollars(-statement), {}}});
  }
  Spend(day(8), QStringLiteral("Fibernet"), QStringLiteral("Home:Phone & Internet"), 5999, true,
        QStringLiteral("Internet"));
  Spend(day(9), QStringLiteral("Streamflix"), QStringLiteral("Fun:Subscriptions"), 1549, true);
  Buy(day(10), QStringLiteral("WRLD"), 70000);
  if (month % 3 == 0) Buy(day(10), QStringLiteral("BOND"), 30000);
  Spend(day(12), QStringLiteral("Mobilia"), QStringLiteral("Home:Phone & Internet"), 4500, true,
        QStringLiteral("Phone plan"));
  Spend(day(17), QStringLiteral("Tunebox Music"), QStringLiteral("Fun:Subscriptions"), 1099, true);

  // Pay days.
  const std::int64_t salary = later_year ? 224000 : 215000;
  AddIncome(Workday(day(15)), QStringLiteral("Northwind Labs"), QStringLiteral("Salary"),
            QStringLiteral("Income:Salary"), salary);
  AddIncome(Workday(day(days)), QStringLiteral("Northwind Labs"), QStringLiteral("Salary"),
            QStringLiteral("Income:Salary"), salary);
  if (month >= 11 || Chance(75)) {
    AddIncome(Workday(day(20)), QStringLiteral("Harbor Design Studio"),
              QStringLiteral("Invoice #%1-%2").arg(year).arg(month, 2, 10, QChar(u'0')),
              QStringLiteral("Income:Freelance"), Between(650, 1450) * 100 + Between(0, 1) * 50);
  }

  // Food: the big weekly shop on Saturdays, top-ups midweek, the bakery on some Sundays.
  for (int d = 1; d <= days; ++d) {
    const QDate date = day(d);
    if (date.dayOfWeek() == 6) {
      Spend(date, QStringLiteral("Green Basket Market"), QStringLiteral("Food:Groceries"),
            Between(8500, 15500), true);
    } else if (date.dayOfWeek() == 3 && Chance(50)) {
      Spend(date, QStringLiteral("FreshCo"), QStringLiteral("Food:Groceries"), Between(1800, 4800),
            false);
    } else if (date.dayOfWeek() == 7 && Chance(30)) {
      Spend(date, QStringLiteral("Corner Bakery"), QStringLiteral("Food:Groceries"),
            Between(600, 1400), false);
    }
  }
  static const QStringList kRestaurants = {
      QStringLiteral("Luigi's Trattoria"), QStringLiteral("Sakura Sushi Bar"),
      QStringLiteral("Bean There Café"), QStringLiteral("Taco Loco"),
      QStringLiteral("The Golden Wok")};
  for (int count = static_cast<int>(Between(2, 4)); count > 0; --count) {
    Spend(day(static_cast<int>(Between(1, days))),
          kRestaurants[static_cast<int>(Between(0, kRestaurants.size() - 1))],
          QStringLiteral("Food:Dining Out"), Between(1600, 9200), true);
  }
  for (int count = static_cast<int>(Between(0, 2)); count > 0; --count) {
    Spend(day(static_cast<int>(Between(1, days))), QStringLiteral("QuickRide"),
          QStringLiteral("Transport:Rideshare"), Between(1100, 3400), true);
  }

  // Utilities: power follows the seasons, water comes every quarter.
  const bool winter = month <= 2 || month == 12;
  const bool summer = month >= 6 && month <= 8;
  Spend(day(20), QStringLiteral("City Power & Light"), QStringLiteral("Home:Utilities"),
        winter   ? Between(12000, 15000)
        : summer ? Between(9500, 13000)
                 : Between(6000, 9000),
        false, QStringLiteral("Electricity"));
  if (month % 3 == 2) {
    Spend(day(22), QStringLiteral("Metro Water"), QStringLiteral("Home:Utilities"), 9630, false,
          QStringLiteral("Water, quarterly"));
  }

  // Health and fun.
  if (Chance(30)) {
    Spend(day(static_cast<int>(Between(1, days))), QStringLiteral("Greenleaf Pharmacy"),
          QStringLiteral("Health:Medical"), Between(800, 4500), true);
  }
  if (month == 4 || month == 10) {
    Spend(day(16), QStringLiteral("Dr. Patel Family Clinic"), QStringLiteral("Health:Medical"),
          4000, false, QStringLiteral("Check-up copay"));
  }
  if (Chance(50)) {
    Spend(day(static_cast<int>(Between(1, days))), QStringLiteral("Roxy Cinema"),
          QStringLiteral("Fun:Entertainment"), 2800, true, QStringLiteral("Two tickets"));
  }
  if (Chance(40)) {
    Spend(day(static_cast<int>(Between(1, days))), QStringLiteral("Bookworm Books"),
          QStringLiteral("Fun:Entertainment"), Between(1200, 4000), true);
  }
  if (Chance(25)) {
    Spend(day(static_cast<int>(Between(1, days))), QStringLiteral("Blue Note Jazz Club"),
          QStringLiteral("Fun:Entertainment"), Between(4500, 7000), true);
  }

  // Gifts.
  if (month == 3) {
    Spend(day(14), QStringLiteral("Petal & Stem Florist"), QStringLiteral("Giving:Gifts"), 6500,
          true, QStringLiteral("Flowers for Mum"));
  }
  if (month == 7) {
    Spend(day(3), QStringLiteral("Bookworm Books"), QStringLiteral("Giving:Gifts"), 4250, true,
          QStringLiteral("Birthday present"));
  }
  if (month == 11) {
    Spend(day(25), QStringLiteral("Hearth & Home Gifts"), QStringLiteral("Giving:Gifts"),
          Between(6000, 11000), true);
  }
  if (month == 12) {
    static const QStringList kShops = {QStringLiteral("Toyland"),
                                       QStringLiteral("Hearth & Home Gifts"),
                                       QStringLiteral("Bookworm Books")};
    for (int i = 0; i < 3; ++i) {
      Spend(day(static_cast<int>(Between(5, 20))), kShops[i], QStringLiteral("Giving:Gifts"),
            Between(2500, 12000), true, QStringLiteral("Holiday gifts"));
    }
  }

  // The brokerage account: dividends every quarter, a sale now and then.
  if (month % 3 == 0) {
    AddIncome(day(27), QStringLiteral("Cobalt Brokerage"), QStringLiteral("Dividend WRLD"),
              QStringLiteral("Income:Dividends"), wrld_units_ * 41);
    AddIncome(day(27), QStringLiteral("Cobalt Brokerage"), QStringLiteral("Dividend BOND"),
              QStringLiteral("Income:Dividends"), bond_units_ * 62);
  }
  if (!later_year && month == 11) Sell(day(12), QStringLiteral("BOND"), 15);
  if (later_year && month == 5) Sell(day(20), QStringLiteral("WRLD"), 8);

  // Holidays abroad: flights booked ahead, euros bought before leaving, spent in euros.
  if (!later_year) {
    if (month == 5) {
      Spend(day(14), QStringLiteral("SkyHarbor Airlines"), QStringLiteral("Travel:Holidays"), 84260,
            true, QStringLiteral("Flights to Lisbon"), QStringLiteral("trip:Lisbon"));
    }
    if (month == 7) BuyEuros(day(25), 150000);
    if (month == 8) {
      const QString trip = QStringLiteral("Lisbon");
      SpendEuros(day(3), QStringLiteral("Hotel Bairro Alto"), 62000, trip);
      SpendEuros(day(4), QStringLiteral("Tasca do Chico"), 3850, trip);
      SpendEuros(day(5), QStringLiteral("Pastelaria de Belém"), 1240, trip);
      SpendEuros(day(6), QStringLiteral("Museu do Azulejo"), 2400, trip);
      SpendEuros(day(7), QStringLiteral("Time Out Market"), 4680, trip);
      SpendEuros(day(8), QStringLiteral("Sintra day trip"), 8900, trip);
      SpendEuros(day(9), QStringLiteral("Cervejaria Ramiro"), 7230, trip);
      SpendEuros(day(10), QStringLiteral("A Vida Portuguesa"), 5500, trip);
      SpendEuros(day(12), QStringLiteral("Táxi Lisboa"), 1860, trip);
    }
  } else {
    if (month == 6) {
      Spend(day(10), QStringLiteral("SkyHarbor Airlines"), QStringLiteral("Travel:Holidays"), 91540,
            true, QStringLiteral("Flights to Barcelona"), QStringLiteral("trip:Barcelona"));
    }
    if (month == 8) BuyEuros(day(28), 100000);
    if (month == 9) {
      const QString trip = QStringLiteral("Barcelona");
      SpendEuros(day(5), QStringLiteral("Hotel Arts Gòtic"), 71000, trip);
      SpendEuros(day(6), QStringLiteral("La Boqueria"), 3420, trip);
      SpendEuros(day(7), QStringLiteral("Sagrada Família"), 5200, trip);
      SpendEuros(day(8), QStringLiteral("Bar Cañete"), 6890, trip);
      SpendEuros(day(9), QStringLiteral("Casa Batlló"), 7000, trip);
      SpendEuros(day(10), QStringLiteral("Granja Viader"), 1460, trip);
      SpendEuros(day(12), QStringLiteral("Mercat de Sant Antoni"), 2810, trip);
      SpendEuros(day(13), QStringLiteral("Taxi Barcelona"), 2240, trip);
    }
  }

  // Month end: savings interest, then the month's closing prices.
  const QDate last = day(days);
  const std::int64_t interest = savings_ * 325 / 10000 / 12;
  if (interest > 0) {
    savings_ += interest;
    assignable_next_ += interest;
    AddTransaction(last, QStringLiteral("Harbor Savings Bank"), QStringLiteral("Interest"),
                   {{kSavings, Dollars(interest), {}},
                    {QStringLiteral("Income:Interest"), Dollars(-interest), {}}});
  }
  const int index = (year - first_year_) * 12 + month - 1;
  JournalItem prices;
  prices.Date = last;
  prices.IsPrices = true;
  const QString date = last.toString(Qt::ISODate);
  prices.PriceLines = {
      QStringLiteral("P %1 WRLD %2")
          .arg(date, Dollars(wrld_prices_[static_cast<std::size_t>(index)])),
      QStringLiteral("P %1 BOND %2")
          .arg(date, Dollars(bond_prices_[static_cast<std::size_t>(index)])),
      QStringLiteral("P %1 EUR %2").arg(date, Rate(euro_rates_[static_cast<std::size_t>(index)])),
  };
  items_.push_back(std::move(prices));
}

QString Household::RenderItem(const JournalItem& item) const {
  QString text;
  if (item.IsPrices) {
    for (const QString& line : item.PriceLines) text += line + u'\n';
    return text + u'\n';
  }
  // The layout the program itself writes: status, payee and memo joined by " | ", the header
  // comment after two spaces, amounts ending in column 56.
  QStringList header_parts;
  if (!item.Payee.isEmpty()) header_parts << item.Payee;
  if (!item.Memo.isEmpty()) header_parts << item.Memo;
  text = item.Date.toString(Qt::ISODate) + QStringLiteral(" * ") +
         header_parts.join(QStringLiteral(" | "));
  if (!item.Comment.isEmpty()) text += QStringLiteral("  ; ") + item.Comment;
  text += u'\n';
  constexpr int kWidth = 52;
  for (const PostingLine& posting : item.Postings) {
    const qsizetype gap = kWidth - posting.Account.size() - posting.Amount.size();
    text += QStringLiteral("    ") + posting.Account + QString(gap > 2 ? gap : 2, u' ') +
            posting.Amount;
    if (!posting.Price.isEmpty()) text += QStringLiteral(" @ ") + posting.Price;
    text += u'\n';
  }
  return text + u'\n';
}

QString Household::MainJournal(const QDate& cutoff) const {
  QString text = QStringLiteral(
      "; hledger budget - main file\n"
      "; Quintavel demo journal: two years of the Rivera household\n"
      "\n"
      "include accounts.journal\n"
      "\n");
  for (int year = FirstYear(); year <= LastYear(); ++year) {
    if (QDate(year, 1, 1) > cutoff) break;
    text += QStringLiteral("include includes/%1.journal\n").arg(year);
  }
  return text;
}

QString Household::AccountsJournal() const {
  QString text = QStringLiteral(
      "; Account definitions\n"
      "\n"
      "commodity $1,000.00\n"
      "commodity 1,000.00 EUR\n"
      "\n"
      "; Asset accounts\n"
      "account Assets:Checking\n"
      "account Assets:Savings\n"
      "account Assets:Euro Account\n"
      "\n"
      "; Liability accounts\n"
      "account Liabilities:CreditCard:Visa\n"
      "\n"
      "; Tracking accounts (off budget)\n"
      "account Tracking:Brokerage\n"
      "\n"
      "; Income accounts\n"
      "account Income:Salary\n"
      "account Income:Freelance\n"
      "account Income:Interest\n"
      "account Income:Dividends\n"
      "account Income:Ready to Assign\n"
      "\n"
      "; Expense categories\n");
  for (const QString& name : kCategoryNames)
    text += QStringLiteral("account Expenses:") + name + u'\n';
  text += QStringLiteral("\n; Budget envelope accounts (virtual)\n");
  for (const QString& name : kCategoryNames)
    text += QStringLiteral("account Budget:") + name + u'\n';
  text += QStringLiteral("\n; Equity\naccount Equity:Opening Balances\n");
  return text;
}

QString Household::YearJournal(int year, const QDate& cutoff) const {
  if (QDate(year, 1, 1) > cutoff) return {};
  QString text = QStringLiteral("; Transactions for %1\n\n").arg(year);
  for (const JournalItem& item : items_) {
    if (item.Date.year() == year && item.Date <= cutoff) text += RenderItem(item);
  }
  return text;
}

int Household::CountTransactions(const QDate& from, const QDate& to) const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [&](const JournalItem& item) {
    return !item.IsPrices && item.Date > from && item.Date <= to;
  }));
}

}  // namespace demo
