/*
 * Builds synthetic journal text from a seeded pseudo-random sequence and can split the result into
 * one file per year. Write and WritePlain walk the transaction index, take a date for it from
 * DateOf, append one record to a buffer and hand the buffer to the sink whenever it has grown past
 * the chunk size; Generate and GeneratePlain are the same loops with a sink that collects a
 * string. Each random choice advances the shared state_, so adding, removing or moving a draw
 * changes the text after it, and a second call on one generator continues the sequence instead of
 * repeating it. Records end with a blank line, and WriteYearFolder depends on that to cut the text
 * again.
 */
#include "JournalGenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace quintavel::bench {
namespace {

// The closing blank line keeps the last directive apart from the opening transaction. Without it
// WriteYearFolder would see both as one block and put the transaction in the entry file.
constexpr std::string_view kDeclarations =
    "; A generated journal for load benchmarks.\n"
    "\n"
    "account Assets:Bank:Checking  ; type:A\n"
    "account Assets:Bank:Savings  ; type:A\n"
    "account Assets:Cash\n"
    "account Assets:Broker\n"
    "account Liabilities:CreditCard:Visa  ; type:L\n"
    "account Income:Salary\n"
    "account Income:Dividends\n"
    "account Income:Interest\n"
    "account Expenses:Food:Groceries\n"
    "account Expenses:Food:Café & Bäckerei\n"
    "account Expenses:Food:Restaurants\n"
    "account Expenses:Housing:Rent\n"
    "account Expenses:Household\n"
    "account Expenses:Utilities\n"
    "account Expenses:Transport\n"
    "account Expenses:Travel\n"
    "account Expenses:Health\n"
    "account Expenses:Fees\n"
    "account Equity:Opening Balances\n"
    "\n"
    "commodity $1,000.00\n"
    "commodity 1,000.00 EUR\n"
    "commodity ABC\n"
    "\n";

// Pick spends one draw whatever the length of the list, so adding a name changes which names come
// out but does not shift the draws that follow.
constexpr std::string_view kShops[] = {
    "Café Müller",  "Bäckerei Schäfer", "Łódź Kebab",         "Ñandú Tienda",   "Şehir Market",
    "Crème Brûlée", "Ökomarkt Süd",     "Smørrebrød Hus",     "Žabka",          "Grocery Outlet",
    "Corner Store", "Farmers Market",   "Supermercado Peñón", "Kühne Feinkost", "Épicerie Noël",
    "Trader Joe's",
};
constexpr std::string_view kFoodAccounts[] = {
    "Expenses:Food:Groceries", "Expenses:Food:Restaurants", "Expenses:Food:Café & Bäckerei"};
constexpr std::string_view kOtherExpenses[] = {"Expenses:Household", "Expenses:Utilities",
                                               "Expenses:Transport", "Expenses:Health",
                                               "Expenses:Fees",      "Expenses:Food:Groceries"};
constexpr std::string_view kOtherPayees[] = {
    "Stadtwerke München", "Deutsche Bahn", "Apotheke am Markt", "Hardware Hütte",
    "City Transit",       "Pharmacy",      "Power & Light",     "Bücherstube"};
constexpr std::string_view kSources[] = {"Assets:Bank:Checking", "Assets:Cash",
                                         "Liabilities:CreditCard:Visa"};
constexpr std::string_view kMemos[] = {"weekly shop",     "lunch",  "snacks",
                                       "dinner with Zoë", "refill", "groceries"};
constexpr std::string_view kCategories[] = {"food", "home", "travel", "health", "misc"};

// The plain shape's names: ASCII, as in most hand-kept journals.
constexpr std::string_view kPlainGroceries[] = {"Grocery Outlet", "Corner Store", "Farmers Market",
                                                "Trader Joe's",   "Safeway",      "Aldi"};
constexpr std::string_view kPlainRestaurants[] = {"Pizza Palace", "Noodle Bar", "Diner on Main",
                                                  "Coffee House", "Taco Truck"};
constexpr std::string_view kPlainBills[] = {"City Power", "Water Utility", "Internet Co",
                                            "Phone Co", "Insurance Co"};
constexpr std::string_view kPlainShops[] = {"Hardware Store", "Pharmacy",     "Bookshop",
                                            "Gas Station",    "Online Store", "Dentist"};
// Runs parallel to kPlainShops and is read with the same index, so both lists need the same length
// and order. Expenses:Health appears twice because it serves both Pharmacy and Dentist.
constexpr std::string_view kPlainShopAccounts[] = {"Expenses:Household", "Expenses:Health",
                                                   "Expenses:Books",     "Expenses:Transport",
                                                   "Expenses:Shopping",  "Expenses:Health"};
// Assets:Checking is listed twice to double its weight: half of the picks land on it and a quarter
// on each of the others.
constexpr std::string_view kPlainSources[] = {"Assets:Checking", "Assets:Checking",
                                              "Liabilities:CreditCard", "Assets:Cash"};

// "1,234.56" from cents (no sign).
void AppendNumber(std::string& out, std::int64_t cents, int decimals) {
  // Ten to the power of decimals: 100 for cents, 1 for whole shares.
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Negating after the cast to unsigned keeps the smallest 64-bit value well defined, where a
  // signed negation would overflow. The sign is lost here, so callers write it first.
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : cents;
  const std::string integer = std::to_string(magnitude / scale);
  for (std::size_t i = 0; i < integer.size(); ++i) {
    // A comma goes in wherever the digits still to come form whole groups of three. For "1234"
    // that is at i = 1, with three digits left, giving "1,234"; the i > 0 test prevents a leading
    // comma in "123".
    if (i > 0 && (integer.size() - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    out += '.';
    // Restores the leading zeros that to_string drops: 1205 cents leave a fraction of "5", which
    // needs one zero to read "12.05" and not "12.5".
    out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    out += fraction;
  }
}

// "$-1,234.56"
std::string Dollars(std::int64_t cents) {
  std::string out = "$";
  // The sign comes from the value itself, not from its whole part, so -50 cents keep their minus
  // and read "$-0.50".
  if (cents < 0) out += '-';
  AppendNumber(out, cents, 2);
  return out;
}

// "-1,234.56 EUR", "5 ABC"
std::string After(std::int64_t value, int decimals, std::string_view commodity) {
  std::string out;
  if (value < 0) out += '-';
  AppendNumber(out, value, decimals);
  out += ' ';
  out += commodity;
  return out;
}

// Columns for alignment: characters, not bytes, so non-ASCII names line up too.
std::size_t Width(std::string_view text) {
  // In UTF-8 every byte after the first of a character has the form 10xxxxxx. Skipping those bytes
  // counts "Café" as 4, though it takes 5 bytes.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct Date {
  int year;
  int month;
  int day;
};

// The date of transaction `index` of `count`: about ten years of dates for large journals, one
// year at least, never decreasing.
Date DateOf(int index, int count) {
  using namespace std::chrono;
  // Up to 365 transactions spread over one year, 3650 or more over 3650 days, and counts between
  // get one day each.
  const int span_days = std::clamp(count, 365, 3650);
  const sys_days start = sys_days(year{2015} / January / 1);
  // The index is widened before the multiplication, since 100 million times 3650 does not fit in
  // an int. With count 100, index 50 gives 50 * 365 / 100 = 182 days, which is 2015-07-02. An
  // index below count stays below the span, so the latest possible date is 2024-12-28.
  const year_month_day date(
      start + days(static_cast<std::int64_t>(index) * span_days / std::max(count, 1)));
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// "$-1234.56": no digit grouping, as most people type amounts.
std::string PlainDollars(std::int64_t cents) {
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : cents;
  char text[40];
  std::snprintf(text, sizeof text, "$%s%llu.%02llu", cents < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}

// The year is padded to four digits and comes first with either separator; WriteYearFolder reads
// those four characters to choose the file.
void AppendDate(std::string& out, int year, int month, int day, char separator) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", year, separator, month, separator, day);
  out += text;
}

}  // namespace

// The state moves by a fixed odd step, wrapping at 64 bits, and the lines after it only scramble a
// copy. Any seed therefore works, zero included.
std::uint64_t JournalGenerator::Next() {
  // splitmix64: the same sequence on every platform and standard library.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Takes exactly one draw. Both ends are included: Between(150, 25000) adds a remainder from 0 to
// 24850 to 150. low must not exceed high, and the range must not span all 64-bit values, or the
// divisor would wrap to zero.
std::int64_t JournalGenerator::Between(std::int64_t low, std::int64_t high) {
  return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
}

// Always takes two draws, for the separator and the status, whichever of the text parts are empty.
// An empty payee, memo or comment is left out together with its separator.
void JournalGenerator::WriteHeader(std::string& out, int year, int month, int day,
                                   std::string_view payee, std::string_view memo,
                                   std::string_view comment) {
  AppendDate(out, year, month, day, Chance(5) ? '/' : '-');
  // Values 0 to 5 mark the transaction cleared, 6 marks it pending and 7 to 9 leave it unmarked:
  // 60, 10 and 30 percent.
  const int status = static_cast<int>(Between(0, 9));
  if (status < 6) {
    out += " *";
  } else if (status < 7) {
    out += " !";
  }
  if (!payee.empty()) {
    out += ' ';
    out += payee;
  }
  if (!memo.empty()) {
    out += " | ";
    out += memo;
  }
  if (!comment.empty()) {
    out += "  ; ";
    out += comment;
  }
  out += '\n';
}

// An empty amount leaves the posting open, for the reader to infer from the others. A transaction
// can have only one such posting among those that must balance together.
void JournalGenerator::WritePosting(std::string& out, std::string_view account,
                                    std::string_view amount, std::string_view comment) {
  out += "    ";
  out += account;
  if (!amount.empty()) {
    // The amount ends in column 56 when the account leaves room, as the program writes it.
    const std::size_t used = Width(account) + Width(amount);
    // At least two spaces must separate account and amount, because account names may contain
    // single spaces, as "Expenses:Food:Café & Bäckerei" does. "Expenses:Food:Groceries" with
    // "$45.00" uses 23 + 6 columns, so 23 spaces follow, and with the indent of 4 the line ends at
    // 56.
    out.append(used + 2 < 52 ? 52 - used : 2, ' ');
    out += amount;
  }
  if (!comment.empty()) {
    out += "  ; ";
    out += comment;
  }
  out += '\n';
}

// Draws a kind from 1 to 100 and writes one complete transaction of that kind. Each branch must
// balance, either because its amounts sum to zero or because one posting is left open.
void JournalGenerator::WriteTransaction(std::string& out, int year, int month, int day) {
  ++serial_;
  std::string comment;
  // Fills the shared comment, so it has to run before the WriteHeader call that prints it. Forms 6
  // to 9 leave the comment empty, 0 puts a note before the tag, 1 adds a file name after it, and
  // the rest give the category alone.
  const auto tagged = [&](std::string_view category) {
    comment.clear();
    const int form = static_cast<int>(Between(0, 9));
    if (form >= 6) return;
    if (form == 0) comment += "receipt kept, ";
    comment += "category:";
    comment += category;
    if (form == 1) {
      char file[48];
      std::snprintf(file, sizeof file, ", file:%08llx.jpg",
                    static_cast<unsigned long long>(Next() & 0xFFFFFFFF));
      comment += file;
    }
  };
  // Four postings in five get an empty string, which WritePosting then leaves out. Of the tags
  // that are written, 30 percent have plain text before them.
  const auto import_tag = [&]() -> std::string {
    if (!Chance(20)) return {};
    char tag[48];
    // The mask keeps 48 bits, exactly the twelve hexadecimal digits of the format.
    std::snprintf(tag, sizeof tag, "import:%012llx",
                  static_cast<unsigned long long>(Next() & 0xFFFFFFFFFFFFULL));
    return Chance(30) ? std::string("weekly, ") + tag : std::string(tag);
  };

  // The limits below are running totals, so the share of a kind is its limit minus the one before:
  // salaries, from 41 to 48, make up 8 percent. Changing one limit also changes the share of the
  // next kind.
  const int kind = static_cast<int>(Between(1, 100));
  if (kind <= 30) {
    // A purchase paid from one source whose amount is left to be inferred.
    tagged("food");
    WriteHeader(out, year, month, day, Pick(kShops), Chance(30) ? Pick(kMemos) : "", comment);
    WritePosting(out, Pick(kFoodAccounts), Dollars(Between(150, 25000)), import_tag());
    WritePosting(out, Pick(kSources), "");
  } else if (kind <= 40) {
    // A split purchase: two categories, the source inferred.
    tagged("home");
    WriteHeader(out, year, month, day, Pick(kShops), "", comment);
    WritePosting(out, "Expenses:Food:Groceries", Dollars(Between(500, 12000)));
    WritePosting(out, "Expenses:Household", Dollars(Between(100, 8000)), "split");
    WritePosting(out, Pick(kSources), "");
  } else if (kind <= 48) {
    // Salary split between two accounts (and sometimes a fee), every amount written.
    const std::int64_t gross = Between(250000, 600000);
    const std::int64_t saved = Between(10000, 50000);
    const bool fee = Chance(30);
    const std::int64_t fee_cents = fee ? Between(100, 900) : 0;
    WriteHeader(out, year, month, day, "Arbeitgeber GmbH", "salary", "");
    WritePosting(out, "Income:Salary", Dollars(-gross));
    // Checking receives what the other postings leave, so the sum is zero. With gross 300000,
    // saved 20000 and a fee of 500 it gets 279500 cents. The ranges keep it positive: the least
    // possible is 199100.
    WritePosting(out, "Assets:Bank:Checking", Dollars(gross - saved - fee_cents));
    WritePosting(out, "Assets:Bank:Savings", Dollars(saved));
    if (fee) WritePosting(out, "Expenses:Fees", Dollars(fee_cents), "bank fee");
  } else if (kind <= 56) {
    const std::int64_t amount = Between(1000, 200000);
    WriteHeader(out, year, month, day, "Transfer", Chance(50) ? "to savings" : "", "");
    WritePosting(out, "Assets:Bank:Savings", Dollars(amount));
    WritePosting(out, "Assets:Bank:Checking", Dollars(-amount));
  } else if (kind <= 62) {
    const std::int64_t amount = Between(5000, 150000);
    WriteHeader(out, year, month, day, "Visa payment", "", "");
    WritePosting(out, "Liabilities:CreditCard:Visa", Dollars(amount));
    WritePosting(out, "Assets:Bank:Checking", Dollars(-amount));
  } else if (kind <= 66) {
    // Spent in euros, converted at a total price.
    tagged("travel");
    const std::int64_t euros = Between(500, 90000);
    // The rate is in cents per euro, and the division drops any part of a cent: 1234 euro cents at
    // 107 give 1320, or $13.20. The total price and the card posting both use this rounded figure,
    // so they match exactly.
    const std::int64_t dollars = euros * Between(105, 118) / 100;
    WriteHeader(out, year, month, day, "Hôtel de la Paix", "", comment);
    WritePosting(out, "Expenses:Travel", After(euros, 2, "EUR") + " @@ " + Dollars(dollars));
    WritePosting(out, "Liabilities:CreditCard:Visa", Dollars(-dollars));
  } else if (kind <= 70) {
    // Spent in whole euros at a unit price, so the converted amount is exact.
    const std::int64_t euros = Between(5, 400);
    const std::int64_t rate = Between(105, 118);
    WriteHeader(out, year, month, day, "Café de Flore", "", "");
    // After expects hundredths, hence the factor of 100, while the card posting multiplies whole
    // euros by the rate in cents: 25.00 EUR at $1.12 is 2800 cents, with nothing to round.
    WritePosting(out, "Expenses:Travel", After(euros * 100, 2, "EUR") + " @ " + Dollars(rate));
    WritePosting(out, "Liabilities:CreditCard:Visa", Dollars(-euros * rate));
  } else if (kind <= 74) {
    // Shares bought at a unit cost.
    const std::int64_t shares = Between(1, 40);
    const std::int64_t cost = Between(12000, 18000);
    WriteHeader(out, year, month, day, "Broker", "buy ABC", "ticker:ABC");
    // Zero decimals write a bare share count. Five shares at a cost of 15000 cents read "5 ABC
    // {$150.00}" and take $750.00 from checking.
    WritePosting(out, "Assets:Broker", After(shares, 0, "ABC") + " {" + Dollars(cost) + "}");
    WritePosting(out, "Assets:Bank:Checking", Dollars(-shares * cost));
  } else if (kind <= 77) {
    // Shares sold at a unit price.
    const std::int64_t shares = Between(1, 10);
    const std::int64_t price = Between(12000, 19000);
    WriteHeader(out, year, month, day, "Broker", "sell ABC", "ticker:ABC");
    // The sale carries only a price and no cost, so shares times price equals the cash received
    // and no posting for a gain is needed to balance it.
    WritePosting(out, "Assets:Broker", After(-shares, 0, "ABC") + " @ " + Dollars(price));
    WritePosting(out, "Assets:Bank:Checking", Dollars(shares * price));
  } else if (kind <= 81) {
    WriteHeader(out, year, month, day, "Broker", "dividend", "ticker:ABC, quarter:Q1");
    // Here the open amount is on the first posting, so a reader cannot count on it being the last.
    WritePosting(out, "Assets:Bank:Checking", "");
    WritePosting(out, "Income:Dividends", Dollars(-Between(100, 30000)));
  } else if (kind <= 85) {
    // A budget allocation: virtual postings only.
    const std::int64_t amount = Between(5000, 60000);
    WriteHeader(out, year, month, day, "Budget allocation", "", "");
    // Square brackets mark virtual postings that must balance among themselves, which is why the
    // second one takes the exact negative.
    WritePosting(out, "[Budget:Food:Groceries]", Dollars(amount));
    WritePosting(out, "[Income:Ready to Assign]", Dollars(-amount));
  } else {
    tagged(Pick(kCategories));
    const std::int64_t amount = Between(100, 40000);
    WriteHeader(out, year, month, day, Pick(kOtherPayees), "", comment);
    WritePosting(out, Pick(kOtherExpenses), Dollars(amount), import_tag());
    WritePosting(out, "Liabilities:CreditCard:Visa", Dollars(-amount));
  }
  // This blank line ends the block for every kind; without it two transactions would be cut as one
  // by WriteYearFolder.
  out += '\n';
}

// The opening balances count as one of the transactions. A count of zero still sends the
// declarations, and a count of one has no price lines.
void JournalGenerator::Write(int transactions, const Sink& sink) {
  std::string out;
  // The size is checked only after a whole transaction, so the buffer runs a little past the chunk
  // size. The extra room holds that last record without a reallocation.
  out.reserve(kChunkSize + 4096);
  out += kDeclarations;

  int last_month = -1;
  for (int i = 0; i < transactions; ++i) {
    const auto [y, m, d] = DateOf(i, transactions);
    // The equity posting is inferred as the negative of the three balances, $-52,700.00. The
    // continue also skips the price block, so the first month's prices come with the second
    // transaction.
    if (i == 0) {
      WriteHeader(out, y, m, d, "Opening balances", "", "");
      WritePosting(out, "Assets:Bank:Checking", Dollars(1250000));
      WritePosting(out, "Assets:Bank:Savings", Dollars(4000000));
      WritePosting(out, "Assets:Cash", Dollars(20000));
      WritePosting(out, "Equity:Opening Balances", "");
      out += '\n';
      ++serial_;
      continue;
    }
    // Year times 12 plus month differs for every month, also across a year's end: December 2015
    // gives 24192 and January 2016 gives 24193. Prices carry the date of the transaction that
    // opens the month, and a month without transactions gets none.
    if (y * 12 + m != last_month) {
      // Monthly market prices.
      last_month = y * 12 + m;
      out += "P ";
      AppendDate(out, y, m, d, '-');
      out += " EUR " + Dollars(Between(105, 118)) + "\n";
      out += "P ";
      AppendDate(out, y, m, d, '-');
      // The two price lines share a block that starts with "P", not a digit, so WriteYearFolder
      // leaves them in the entry file.
      out += " ABC " + Dollars(Between(12000, 19000)) + "\n\n";
    }
    WriteTransaction(out, y, m, d);
    if (out.size() >= kChunkSize) {
      // The view points into the buffer cleared on the next line, so a sink must use or copy the
      // text before it returns. Pieces end between transactions, never inside one.
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

std::string JournalGenerator::Generate(int transactions) {
  std::string text;
  Write(transactions, [&text](std::string_view chunk) { text += chunk; });
  return text;
}

// Money moves from one account to the other: cents is positive for the receiving posting and
// negated for the paying one. The views refer to constants that last for the whole program, so
// nothing is copied until the text is appended.
void JournalGenerator::WritePlainTransaction(std::string& out, int year, int month, int day) {
  ++serial_;
  std::string_view payee;
  std::string_view to;
  std::string_view from;
  std::int64_t cents = 0;
  const int kind = static_cast<int>(Between(1, 100));
  if (kind <= 35) {
    payee = Pick(kPlainGroceries);
    to = "Expenses:Food:Groceries";
    from = Pick(kPlainSources);
    cents = Between(150, 25000);
  } else if (kind <= 55) {
    payee = Pick(kPlainRestaurants);
    to = "Expenses:Food:Dining";
    from = Pick(kPlainSources);
    cents = Between(300, 12000);
  } else if (kind <= 75) {
    // The account goes with the shop.
    const auto shop = static_cast<std::size_t>(Between(0, std::ssize(kPlainShops) - 1));
    // The same index picks the account, so a payee and its category agree: Bookshop goes with
    // Expenses:Books.
    payee = kPlainShops[shop];
    to = kPlainShopAccounts[shop];
    from = Pick(kPlainSources);
    cents = Between(100, 40000);
  } else if (kind <= 83) {
    payee = Pick(kPlainBills);
    to = "Expenses:Utilities";
    from = "Assets:Checking";
    cents = Between(2000, 30000);
  } else if (kind <= 89) {
    payee = "Employer Inc";
    to = "Assets:Checking";
    from = "Income:Salary";
    cents = Between(250000, 600000);
  } else if (kind <= 95) {
    payee = "Transfer to savings";
    to = "Assets:Savings";
    from = "Assets:Checking";
    cents = Between(1000, 200000);
  } else {
    payee = "Credit card payment";
    to = "Liabilities:CreditCard";
    from = "Assets:Checking";
    cents = Between(5000, 150000);
  }
  // The date line is written here and not through WriteHeader, which could add a status or a slash
  // date and would take two more draws.
  AppendDate(out, year, month, day, '-');
  out += ' ';
  out += payee;
  out += '\n';
  WritePosting(out, to, PlainDollars(cents));
  // Most people leave the balancing amount to be inferred; some write both.
  WritePosting(out, from, Chance(60) ? std::string() : PlainDollars(-cents));
  out += '\n';
}

// Starts with an empty buffer and no declarations, so a count of zero never calls the sink.
void JournalGenerator::WritePlain(int transactions, const Sink& sink) {
  std::string out;
  out.reserve(kChunkSize + 4096);
  for (int i = 0; i < transactions; ++i) {
    const auto [y, m, d] = DateOf(i, transactions);
    WritePlainTransaction(out, y, m, d);
    if (out.size() >= kChunkSize) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

std::string JournalGenerator::GeneratePlain(int transactions) {
  std::string text;
  WritePlain(transactions, [&text](std::string_view chunk) { text += chunk; });
  return text;
}

// Cuts `text` at its blank lines: dated blocks go to their year's file, the rest to the entry
// file.
bool WriteYearFolder(const std::string& text, const std::filesystem::path& folder) {
  std::string entry;
  std::map<int, std::string> years;
  std::size_t start = 0;
  while (start < text.size()) {
    // A block keeps its closing blank line, so joined blocks stay separated in their new file. The
    // last block runs to the end of the text if no blank line follows.
    std::size_t end = text.find("\n\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    const std::string_view block(text.data() + start, end - start);
    start = end;
    // A leading digit means a dated transaction, whose first four characters must be the year.
    // Directives, prices and comments start with other characters.
    if (block.size() >= 4 && block[0] >= '0' && block[0] <= '9') {
      years[std::stoi(std::string(block.substr(0, 4)))] += block;
    } else {
      entry += block;
    }
  }
  // Passing an error code makes a failure come back as false instead of an exception. Directories
  // that already exist are not an error.
  std::error_code error;
  std::filesystem::create_directories(folder / "includes", error);
  if (error) return false;
  // The map is ordered by year, so the include lines come out in ascending order, after the
  // directives already in entry.
  for (const auto& [year, records] : years) {
    // The name is relative, since an include is resolved from the folder of the file that contains
    // it.
    const std::string name = "includes/" + std::to_string(year) + ".journal";
    entry += "include " + name + "\n";
    // Binary mode keeps line ends as generated on every platform. An existing file for the year is
    // replaced, while files of years absent from this text stay on disk but are not included.
    std::ofstream out(folder / name, std::ios::binary);
    out << records;
    if (!out) return false;
  }
  // Written last, because entry gains its include lines in the loop above. If a year file fails,
  // the function returns before touching main.journal, and the year files already written remain.
  std::ofstream out(folder / "main.journal", std::ios::binary);
  out << entry;
  return static_cast<bool>(out);
}

}  // namespace quintavel::bench
