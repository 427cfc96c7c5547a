#include "Infrastructure/Import/Ynab/YnabCsv.h"

#include <QStringDecoder>

#include "Common/Exceptions.h"

namespace quintavel::ynab {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsMinus(QChar c) { return c == u'-' || c == u'\u2212'; }

bool IsGroupBlank(QChar c) {
  return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\'' || c == u'\u2019';
}

QString Quoted(QStringView text) { return u'"' + text.toString() + u'"'; }

// The stretch from the first to the last digit of a cell, with what stands around it.
struct Number {
  QStringView Before;
  QStringView Core;
  QStringView After;
};

std::optional<Number> SplitNumber(QStringView text) {
  qsizetype first = -1;
  qsizetype last = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i])) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return std::nullopt;
  return Number{text.first(first), text.sliced(first, last - first + 1), text.sliced(last + 1)};
}

// The decimal mark that one amount shows, if it shows one.
std::optional<QChar> MarkShown(QStringView core) {
  const qsizetype dots = core.count(u'.');
  const qsizetype commas = core.count(u',');
  if (dots > 0 && commas > 0) return core.lastIndexOf(u'.') > core.lastIndexOf(u',') ? u'.' : u',';
  if (dots + commas == 0) return std::nullopt;
  const QChar mark = dots > 0 ? u'.' : u',';
  if (dots + commas > 1) return mark == u'.' ? u',' : u'.';
  const qsizetype after = core.size() - core.indexOf(mark) - 1;
  if (after != 3) return mark;
  return std::nullopt;  // "1,234": a thousands group as much as three decimals
}

// Day, month and year numbers of a date, in the order written.
struct DateParts {
  int First = 0;
  int Second = 0;
  int Third = 0;
  bool YearFirst = false;
};

std::optional<DateParts> SplitDate(QStringView text) {
  text = text.trimmed();
  QChar separator;
  for (const QChar c : text) {
    if (c == u'/' || c == u'-' || c == u'.') {
      separator = c;
      break;
    }
  }
  if (separator.isNull()) return std::nullopt;
  const QList<QStringView> parts = text.split(separator);
  if (parts.size() != 3) return std::nullopt;
  for (const QStringView part : parts) {
    if (part.isEmpty() || part.size() > 4) return std::nullopt;
    for (const QChar c : part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  DateParts date{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[0].size() == 4};
  if (date.YearFirst) {
    if (parts[1].size() > 2 || parts[2].size() > 2) return std::nullopt;
  } else if (parts[2].size() != 4 || parts[0].size() > 2 || parts[1].size() > 2) {
    return std::nullopt;
  }
  return date;
}

}  // namespace

QString DecodeText(const QByteArray& bytes) {
  const std::optional<QStringConverter::Encoding> encoding =
      QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
  return decoder.decode(bytes);
}

std::vector<CsvRow> ReadCsv(QStringView text) {
  std::vector<CsvRow> rows;
  QStringList cells;
  QString cell;
  bool in_quotes = false;
  bool blank = true;  // the record so far is white space only
  int line = 1;
  int start_line = 1;

  const auto end_record = [&] {
    if (rows.empty() && blank) return false;  // an empty first line: no header, no rows
    if (!blank) {
      cells.append(cell);
      rows.push_back(CsvRow{start_line, cells});
    }
    cells.clear();
    cell.clear();
    blank = true;
    return true;
  };

  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool line_break = c == u'\n' || c == u'\r';
    const qsizetype break_length =
        c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    if (in_quotes) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          cell += u'"';
          ++i;
        } else {
          in_quotes = false;
        }
      } else if (line_break) {
        cell += u'\n';
        i += break_length - 1;
        ++line;
      } else {
        cell += c;
      }
      continue;
    }
    if (line_break) {
      i += break_length - 1;
      ++line;
      if (!end_record()) return rows;
      start_line = line;
      continue;
    }
    if (!c.isSpace()) blank = false;
    if (c == u'"') {
      in_quotes = true;
    } else if (c == u',') {
      cells.append(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  end_record();
  return rows;
}

AmountFormat AmountFormat::Detect(const std::vector<Cell>& cells) {
  const Cell* dot = nullptr;
  const Cell* comma = nullptr;
  for (const Cell& cell : cells) {
    const std::optional<Number> number = SplitNumber(cell.Text);
    if (!number) continue;
    const std::optional<QChar> mark = MarkShown(number->Core);
    if (!mark) continue;
    const Cell*& first = *mark == u'.' ? dot : comma;
    if (!first) first = &cell;
  }
  if (dot && comma) {
    throw TextFormatError(
        QStringLiteral("The amounts are written in two number formats: %1 (%2) has \".\" as "
                       "decimal mark, %3 (%4) has \",\"")
            .arg(Quoted(dot->Text), dot->Where, Quoted(comma->Text), comma->Where));
  }
  return AmountFormat(comma ? u',' : u'.');
}

std::optional<Decimal> AmountFormat::Parse(QStringView cell) const {
  cell = cell.trimmed();
  if (cell.isEmpty()) return Decimal::Zero;
  const std::optional<Number> number = SplitNumber(cell);
  if (!number) return std::nullopt;

  // Around the number: a currency symbol, blanks, one sign or one pair of parentheses.
  int minus = 0;
  int opening = 0;
  int closing = 0;
  const auto scan = [&](QStringView side, bool before) {
    for (qsizetype i = 0; i < side.size(); ++i) {
      const QChar c = side[i];
      if (IsMinus(c)) {
        ++minus;
      } else if (c == u'(') {
        if (!before) return false;
        ++opening;
      } else if (c == u')') {
        if (before) return false;
        ++closing;
      } else if (c == u'.' || c == u',') {
        // A mark right beside the digits belongs to the number (".5", "12."): not this format.
        const bool touches = before ? i == side.size() - 1 : i == 0;
        if (touches) return false;
      }
    }
    return true;
  };
  if (!scan(number->Before, true) || !scan(number->After, false)) return std::nullopt;
  if (opening != closing || opening > 1 || minus > 1 || (opening == 1 && minus == 1)) {
    return std::nullopt;
  }

  const QChar group = decimal_mark_ == u'.' ? u',' : u'.';
  QString digits;
  digits.reserve(number->Core.size() + 1);
  if (minus == 1 || opening == 1) digits += u'-';
  bool seen_mark = false;
  for (const QChar c : number->Core) {
    if (IsDigit(c)) {
      digits += c;
    } else if (c == decimal_mark_) {
      if (seen_mark) return std::nullopt;
      seen_mark = true;
      digits += u'.';
    } else if (c == group || IsGroupBlank(c)) {
      if (seen_mark) return std::nullopt;  // digits after the decimal mark are not grouped
    } else {
      return std::nullopt;
    }
  }
  return Decimal::TryParse(digits);
}

Decimal AmountFormat::ParseOrThrow(const Cell& cell) const {
  const std::optional<Decimal> amount = Parse(cell.Text);
  if (!amount) {
    throw TextFormatError(cell.Where + QStringLiteral(": the amount ") + Quoted(cell.Text) +
                          QStringLiteral(" cannot be read"));
  }
  return *amount;
}

DateOrder DateOrder::Detect(const std::vector<Cell>& cells) {
  const Cell* day_first = nullptr;
  const Cell* month_first = nullptr;
  const Cell* ambiguous = nullptr;
  for (const Cell& cell : cells) {
    const std::optional<DateParts> date = SplitDate(cell.Text);
    if (!date || date->YearFirst) continue;
    if (date->First > 12 && date->Second <= 12) {
      if (!day_first) day_first = &cell;
    } else if (date->Second > 12 && date->First <= 12) {
      if (!month_first) month_first = &cell;
    } else if (date->First != date->Second && !ambiguous) {
      ambiguous = &cell;
    }
  }
  if (day_first && month_first) {
    throw TextFormatError(
        QStringLiteral("The dates are written in two orders: %1 (%2) has the day first, %3 (%4) "
                       "the month first")
            .arg(Quoted(day_first->Text), day_first->Where, Quoted(month_first->Text),
                 month_first->Where));
  }
  if (!day_first && !month_first && ambiguous) {
    throw TextFormatError(
        QStringLiteral("The dates can be read day first or month first, and no date tells which: "
                       "%1 (%2) could be either")
            .arg(Quoted(ambiguous->Text), ambiguous->Where));
  }
  return DateOrder(day_first != nullptr);
}

std::optional<QDate> DateOrder::Parse(QStringView text) const {
  const std::optional<DateParts> parts = SplitDate(text);
  if (!parts) return std::nullopt;
  QDate date;
  if (parts->YearFirst) {
    date = QDate(parts->First, parts->Second, parts->Third);
  } else if (day_first_) {
    date = QDate(parts->Third, parts->Second, parts->First);
  } else {
    date = QDate(parts->Third, parts->First, parts->Second);
  }
  if (!date.isValid()) return std::nullopt;
  return date;
}

QDate DateOrder::ParseOrThrow(const Cell& cell) const {
  const std::optional<QDate> date = Parse(cell.Text);
  if (!date) {
    throw TextFormatError(cell.Where + QStringLiteral(": the date ") + Quoted(cell.Text) +
                          QStringLiteral(" cannot be read"));
  }
  return *date;
}

}  // namespace quintavel::ynab
