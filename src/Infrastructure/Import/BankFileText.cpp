#include "Infrastructure/Import/BankFileText.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <array>

#include "Common/TwoDigitYear.h"

namespace quintavel::bank_text {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

std::optional<Decimal> ParseNumber(QStringView text, LoneComma lone_comma) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  if (text.front() == u'-' || text.front() == u'+') {
    negative = text.front() == u'-';
    text = text.mid(1);
  } else if (text.back() == u'-' || text.back() == u'+') {
    negative = text.back() == u'-';
    text = text.chopped(1);
  }
  qsizetype commas = 0;
  qsizetype periods = 0;
  qsizetype digits = 0;
  for (const QChar c : text) {
    if (c == u',') {
      ++commas;
    } else if (c == u'.') {
      ++periods;
    } else if (IsDigit(c)) {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;

  // Which character, if any, ends the integer part.
  QChar mark;
  if (commas > 0 && periods > 0) {
    mark = text.lastIndexOf(u',') > text.lastIndexOf(u'.') ? u',' : u'.';
    if ((mark == u',' ? commas : periods) > 1) return std::nullopt;
  } else if (periods == 1) {
    mark = u'.';
  } else if (commas == 1) {
    const QStringView after = text.mid(text.indexOf(u',') + 1);
    bool three_digits = after.size() == 3;
    for (const QChar c : after) three_digits = three_digits && IsDigit(c);
    if (lone_comma == LoneComma::Decimal || !three_digits) mark = u',';
  }

  QString plain;
  plain.reserve(text.size() + 1);
  if (negative) plain += u'-';
  bool after_mark = false;
  for (const QChar c : text) {
    if (IsDigit(c)) {
      plain += c;
    } else if (!mark.isNull() && c == mark) {
      plain += u'.';
      after_mark = true;
    } else if (after_mark) {
      return std::nullopt;  // grouping belongs to the integer part only
    }
  }
  return Decimal::TryParse(plain);
}

namespace {

// Reads a run of `min` to `max` ASCII digits at `pos`.
std::optional<int> ReadDigits(QStringView text, qsizetype& pos, int min, int max) {
  int value = 0;
  int count = 0;
  while (pos < text.size() && count < max && IsDigit(text[pos])) {
    value = value * 10 + (text[pos].unicode() - u'0');
    ++pos;
    ++count;
  }
  if (count < min) return std::nullopt;
  return value;
}

std::optional<QDate> MakeDate(int year, int month, int day) {
  if (year < 1 || year > 9999) return std::nullopt;
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

std::optional<QDate> MatchDatePattern(QStringView text, QStringView pattern) {
  int year = -1;
  int month = -1;
  int day = -1;
  qsizetype pos = 0;
  qsizetype p = 0;
  while (p < pattern.size()) {
    const QStringView rest = pattern.mid(p);
    std::optional<int> value;
    if (rest.startsWith(u"yyyy")) {
      value = ReadDigits(text, pos, 4, 4);
      year = value.value_or(-1);
      p += 4;
    } else if (rest.startsWith(u"yy")) {
      value = ReadDigits(text, pos, 2, 2);
      year = value ? FullYearOfTwoDigits(*value) : -1;
      p += 2;
    } else if (rest.startsWith(u"MM") || rest.startsWith(u"dd")) {
      value = ReadDigits(text, pos, 2, 2);
      (rest.front() == u'M' ? month : day) = value.value_or(-1);
      p += 2;
    } else if (rest.front() == u'M' || rest.front() == u'd') {
      value = ReadDigits(text, pos, 1, 2);
      (rest.front() == u'M' ? month : day) = value.value_or(-1);
      p += 1;
    } else {
      if (pos >= text.size() || text[pos] != rest.front()) return std::nullopt;
      ++pos;
      ++p;
      continue;
    }
    if (!value) return std::nullopt;
  }
  if (pos != text.size() || year < 0 || month < 0 || day < 0) return std::nullopt;
  return MakeDate(year, month, day);
}

namespace {

constexpr std::array<const char16_t*, 12> kMonthNames = {
    u"january", u"february", u"march",     u"april",   u"may",      u"june",
    u"july",    u"august",   u"september", u"october", u"november", u"december"};
constexpr std::array<const char16_t*, 7> kDayNames = {
    u"monday", u"tuesday", u"wednesday", u"thursday", u"friday", u"saturday", u"sunday"};

// 1 to 12 for a month's English name or its first three letters ("Sept" too), else 0.
int MonthNumber(QStringView word) {
  const QString lower = word.toString().toLower();
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    const QStringView name(kMonthNames[i]);
    if (lower == name || (lower.size() == 3 && name.startsWith(lower)) ||
        (i == 8 && lower == u"sept")) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

bool IsDayName(QStringView word) {
  const QString lower = word.toString().toLower();
  for (const char16_t* day : kDayNames) {
    const QStringView name(day);
    if (lower == name || (lower.size() == 3 && name.startsWith(lower))) return true;
  }
  return false;
}

// A cursor over the text with the small steps the free-form grammar needs.
struct Scanner {
  QStringView text;
  qsizetype pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  QChar Peek() const { return AtEnd() ? QChar() : text[pos]; }
  bool Take(QChar c) {
    if (Peek() != c) return false;
    ++pos;
    return true;
  }
  void SkipSpaces() {
    while (!AtEnd() && text[pos].isSpace()) ++pos;
  }
  // A run of separators between date parts: spaces, commas and one of "-", "/", ".".
  bool SkipSeparators() {
    const qsizetype start = pos;
    while (!AtEnd() && (text[pos].isSpace() || text[pos] == u',' || text[pos] == u'-' ||
                        text[pos] == u'/' || text[pos] == u'.')) {
      ++pos;
    }
    return pos > start;
  }
  QStringView Word() {
    const qsizetype start = pos;
    while (!AtEnd() && IsAsciiLetter(text[pos])) ++pos;
    return text.mid(start, pos - start);
  }
  std::optional<int> Digits(int min, int max) {
    qsizetype at = pos;
    auto value = ReadDigits(text, at, min, max);
    // A longer run of digits is not this part.
    if (value && at < text.size() && IsDigit(text[at])) return std::nullopt;
    if (value) pos = at;
    return value;
  }
};

// What may follow a date: a time of day ("10:30", "T10:30:15.25", "1:05 PM") and an offset from
// UTC ("Z", "UTC", "GMT", "+02:00", "-0500"). Fills `offset_seconds` when one is named; false
// when the rest of the text is anything else.
bool ReadTimeAndZone(Scanner& s, std::optional<int>& offset_seconds) {
  const bool iso_separator = s.Take(u'T') || s.Take(u't');
  s.SkipSpaces();
  if (IsDigit(s.Peek())) {
    const auto hour = s.Digits(1, 2);
    if (!hour || !s.Take(u':')) return false;
    const auto minute = s.Digits(2, 2);
    if (!minute || *minute > 59) return false;
    if (s.Take(u':')) {
      const auto second = s.Digits(2, 2);
      if (!second || *second > 59) return false;
      if ((s.Take(u'.') || s.Take(u',')) && !s.Digits(1, 9)) return false;
    }
    const qsizetype before_meridiem = s.pos;
    s.SkipSpaces();
    const QString meridiem = s.Word().toString().toLower();
    if (meridiem == u"am" || meridiem == u"pm") {
      if (*hour < 1 || *hour > 12) return false;
    } else {
      s.pos = before_meridiem;
      if (*hour > 23) return false;
    }
  } else if (iso_separator) {
    return false;
  }
  s.SkipSpaces();
  if (s.AtEnd()) return true;
  const QString zone = s.Word().toString().toUpper();
  if (zone == u"Z" || zone == u"UTC" || zone == u"GMT") {
    offset_seconds = 0;
  } else if (zone.isEmpty() && (s.Peek() == u'+' || s.Peek() == u'-')) {
    const bool negative = s.Peek() == u'-';
    ++s.pos;
    // "-0700" as well as "-07:00" and "-07".
    std::optional<int> hours;
    std::optional<int> minutes;
    if (const auto both = s.Digits(4, 4)) {
      hours = *both / 100;
      minutes = *both % 100;
    } else {
      hours = s.Digits(2, 2);
      s.Take(u':');
      minutes = s.AtEnd() ? std::optional<int>(0) : s.Digits(2, 2);
    }
    if (!hours || *hours > 14) return false;
    if (!minutes || *minutes > 59) return false;
    const int seconds = (*hours * 60 + *minutes) * 60;
    offset_seconds = negative ? -seconds : seconds;
  } else {
    return false;
  }
  s.SkipSpaces();
  return s.AtEnd();
}

// The day as written: a bank stamps a row with its own clock, so an offset from UTC after the
// time says where that clock stood and never moves the row to another day.
std::optional<QDate> ResolveDay(Scanner& s, int year, int month, int day) {
  const auto date = MakeDate(year, month, day);
  if (!date) return std::nullopt;
  std::optional<int> offset;
  if (!ReadTimeAndZone(s, offset)) return std::nullopt;
  return date;
}

// "2024-01-15", "2024/1/15", with an optional time.
std::optional<QDate> YearFirst(QStringView text) {
  Scanner s{text};
  const auto year = s.Digits(4, 4);
  if (!year) return std::nullopt;
  const QChar separator = s.Peek();
  if (separator != u'-' && separator != u'/' && separator != u'.') return std::nullopt;
  ++s.pos;
  if (IsAsciiLetter(s.Peek())) {
    const int month = MonthNumber(s.Word());
    if (month == 0 || !s.Take(separator)) return std::nullopt;
    const auto day = s.Digits(1, 2);
    if (!day) return std::nullopt;
    return ResolveDay(s, *year, month, *day);
  }
  const auto month = s.Digits(1, 2);
  if (!month || !s.Take(separator)) return std::nullopt;
  const auto day = s.Digits(1, 2);
  if (!day) return std::nullopt;
  return ResolveDay(s, *year, *month, *day);
}

// The two leading numbers of "1/15/2024", "15.01.2024 10:30", with the scanner left after the
// year.
struct NumericDate {
  int first = 0;
  int second = 0;
  int year = 0;
};

std::optional<NumericDate> ReadNumericDate(Scanner& s) {
  const auto first = s.Digits(1, 2);
  if (!first) return std::nullopt;
  const QChar separator = s.Peek();
  if (separator != u'/' && separator != u'-' && separator != u'.') return std::nullopt;
  ++s.pos;
  const auto second = s.Digits(1, 2);
  if (!second || !s.Take(separator)) return std::nullopt;
  const auto year = s.Digits(4, 4);
  if (!year) return std::nullopt;
  return NumericDate{*first, *second, *year};
}

// "1/15/2024", "15.01.2024 10:30 AM": day and month in the order given; with none given, only
// where the numbers themselves settle it (a value above 12, or day and month alike).
std::optional<QDate> NumericDayMonth(QStringView text, DayMonthOrder order) {
  Scanner s{text};
  const auto numbers = ReadNumericDate(s);
  if (!numbers) return std::nullopt;
  if (order == DayMonthOrder::Unknown) order = OrderOf(text);
  if (order == DayMonthOrder::Unknown) return std::nullopt;
  const bool day_first = order == DayMonthOrder::DayFirst;
  const int month = day_first ? numbers->second : numbers->first;
  const int day = day_first ? numbers->first : numbers->second;
  return ResolveDay(s, numbers->year, month, day);
}

// "January 15, 2024", "Jan 15 2024", "15 Jan 2024", "15-Jan-2024", "Mon, 15 Jan 2024 10:00 GMT".
std::optional<QDate> WithMonthName(QStringView text) {
  Scanner s{text};
  if (IsAsciiLetter(s.Peek())) {
    const qsizetype start = s.pos;
    const QStringView word = s.Word();
    if (IsDayName(word)) {
      s.Take(u'.');
      if (!s.SkipSeparators()) return std::nullopt;
    } else {
      s.pos = start;
    }
  }
  if (IsAsciiLetter(s.Peek())) {
    const int month = MonthNumber(s.Word());
    if (month == 0) return std::nullopt;
    s.Take(u'.');
    if (!s.SkipSeparators()) return std::nullopt;
    const auto day = s.Digits(1, 2);
    if (!day) return std::nullopt;
    const qsizetype suffix_start = s.pos;
    const QString suffix = s.Word().toString().toLower();
    if (!(suffix == u"st" || suffix == u"nd" || suffix == u"rd" || suffix == u"th")) {
      s.pos = suffix_start;
    }
    if (!s.SkipSeparators()) return std::nullopt;
    const auto year = s.Digits(4, 4);
    if (!year) return std::nullopt;
    return ResolveDay(s, *year, month, *day);
  }
  const auto day = s.Digits(1, 2);
  if (!day || !s.SkipSeparators()) return std::nullopt;
  const int month = MonthNumber(s.Word());
  if (month == 0) return std::nullopt;
  s.Take(u'.');
  if (!s.SkipSeparators()) return std::nullopt;
  const auto year = s.Digits(4, 4);
  if (!year) return std::nullopt;
  return ResolveDay(s, *year, month, *day);
}

}  // namespace

DayMonthOrder OrderOf(QStringView text) {
  Scanner s{text.trimmed()};
  const auto numbers = ReadNumericDate(s);
  if (!numbers) return DayMonthOrder::Unknown;
  if (numbers->first > 12 && numbers->second <= 12) return DayMonthOrder::DayFirst;
  if (numbers->second > 12 && numbers->first <= 12) return DayMonthOrder::MonthFirst;
  // Day and month alike read the same either way.
  if (numbers->first == numbers->second) return DayMonthOrder::MonthFirst;
  return DayMonthOrder::Unknown;
}

bool IsAmbiguousDate(QStringView text) {
  Scanner s{text.trimmed()};
  const auto numbers = ReadNumericDate(s);
  return numbers && numbers->first <= 12 && numbers->second <= 12 &&
         numbers->first != numbers->second;
}

DayMonthOrder InferDayMonthOrder(const QStringList& cells) {
  bool day_first = false;
  bool month_first = false;
  for (const QString& cell : cells) {
    Scanner s{QStringView(cell).trimmed()};
    const auto numbers = ReadNumericDate(s);
    if (!numbers) continue;
    if (numbers->first > 12 && numbers->second <= 12) day_first = true;
    if (numbers->second > 12 && numbers->first <= 12) month_first = true;
  }
  // A column that says both is no column of one order: each cell then stands on its own.
  if (day_first == month_first) return DayMonthOrder::Unknown;
  return day_first ? DayMonthOrder::DayFirst : DayMonthOrder::MonthFirst;
}

std::optional<QDate> ParseFreeFormDate(QStringView text, DayMonthOrder order) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (auto date = YearFirst(text)) return date;
  if (auto date = NumericDayMonth(text, order)) return date;
  return WithMonthName(text);
}

}  // namespace quintavel::bank_text
