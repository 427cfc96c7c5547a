#include "Infrastructure/Import/CsvRowParser.h"

#include <array>

#include "Infrastructure/Import/BankFileText.h"

namespace quintavel {
namespace {

bool Inside(const QStringList& fields, int column) { return column >= 0 && column < fields.size(); }

}  // namespace

QStringList CsvRowParser::ParseCsvLine(QStringView line, QChar delimiter) {
  QStringList fields;
  QString field;
  bool in_quotes = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (in_quotes) {
      if (c == u'"') {
        if (i + 1 < line.size() && line[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          in_quotes = false;
        }
      } else {
        field += c;
      }
    } else if (c == u'"') {
      in_quotes = true;
    } else if (c == delimiter) {
      fields.append(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.append(field);
  return fields;
}

std::optional<QDate> CsvRowParser::TryParseDate(QStringView text,
                                                const std::optional<QString>& date_format,
                                                bank_text::DayMonthOrder order) {
  if (date_format && !date_format->isEmpty()) {
    if (auto date = bank_text::MatchDatePattern(text, *date_format)) return date;
  }
  static constexpr std::array<const char16_t*, 2> kPatterns = {u"yyyy-MM-dd", u"yyyy/MM/dd"};
  for (const char16_t* pattern : kPatterns) {
    if (auto date = bank_text::MatchDatePattern(text, pattern)) return date;
  }
  return bank_text::ParseFreeFormDate(text, order);
}

bank_text::DayMonthOrder CsvRowParser::InferDateOrder(const std::vector<QString>& lines,
                                                      const CsvColumnMapping& mapping,
                                                      const CsvParseOptions& options) {
  QStringList cells;
  for (const QString& line : lines) {
    const QStringList fields = ParseCsvLine(line, options.Delimiter);
    if (!Inside(fields, mapping.DateColumn)) continue;
    const QString cell = fields[mapping.DateColumn].trimmed();
    // A cell the stated format reads says nothing about the others.
    if (options.DateFormat && !options.DateFormat->isEmpty() &&
        bank_text::MatchDatePattern(cell, *options.DateFormat)) {
      continue;
    }
    cells.append(cell);
  }
  return bank_text::InferDayMonthOrder(cells);
}

std::optional<Decimal> CsvRowParser::TryParseAmount(QStringView cell) {
  if (cell.trimmed().isEmpty()) return Decimal::Zero;
  QString text;
  text.reserve(cell.size());
  for (const QChar c : cell) {
    // Currency signs, and the spaces (plain and no-break) that group digits in many countries.
    if (c == u'$' || c == u'€' || c == u'£' || c == u' ' || c == u'\u00A0' || c == u'\u202F') {
      continue;
    }
    text += c;
  }
  QStringView number = QStringView(text).trimmed();
  QString negated;
  if (number.size() >= 2 && number.front() == u'(' && number.back() == u')') {
    negated = u'-' + number.mid(1, number.size() - 2).toString();
    number = negated;
  }
  return bank_text::ParseNumber(number, bank_text::LoneComma::DecimalUnlessThreeDigits);
}

namespace {

// A text cell that held line breaks (a quoted multi-line cell) on one line: a payee or memo
// becomes part of a journal line, where a line break would end it.
QString OneLine(const QString& cell) {
  if (!cell.contains(u'\n')) return cell;
  QStringList parts;
  for (QStringView part : QStringView(cell).split(u'\n')) {
    part = part.trimmed();
    if (!part.isEmpty()) parts.append(part.toString());
  }
  return parts.join(u' ');
}

// The trimmed cell at `column`, or nothing when the column is absent, outside the line, or the
// cell is blank.
std::optional<QString> OptionalCell(const QStringList& fields, const std::optional<int>& column) {
  if (!column || *column < 0 || *column >= fields.size()) return std::nullopt;
  QString cell = OneLine(fields[*column].trimmed());
  if (cell.isEmpty()) return std::nullopt;
  return cell;
}

}  // namespace

CsvParsedRow CsvRowParser::ParseRow(QStringView line, int row_number,
                                    const CsvColumnMapping& mapping, const CsvParseOptions& options,
                                    bank_text::DayMonthOrder order) {
  const QStringList fields = ParseCsvLine(line, options.Delimiter);
  CsvParsedRow row{.RowNumber = row_number};

  if (!Inside(fields, mapping.DateColumn)) {
    row.Error = QStringLiteral("Date column out of range");
    return row;
  }
  const QString date_cell = fields[mapping.DateColumn].trimmed();
  const auto date = TryParseDate(date_cell, options.DateFormat, order);
  if (!date) {
    row.Error = (bank_text::IsAmbiguousDate(date_cell) ? QString::fromLatin1(kAmbiguousDate)
                                                       : QStringLiteral("Invalid date: ")) +
                date_cell;
    return row;
  }

  if (!Inside(fields, mapping.DescriptionColumn)) {
    row.Error = QStringLiteral("Description column out of range");
    return row;
  }
  row.Date = *date;
  row.Payee = OneLine(fields[mapping.DescriptionColumn].trimmed());

  Decimal amount;
  if (mapping.AmountColumn) {
    if (!Inside(fields, *mapping.AmountColumn)) {
      row.Error = QStringLiteral("Amount column out of range");
      return row;
    }
    // An empty cell is no amount at all (a cut-off or misread row), not a zero one.
    const QString& cell = fields[*mapping.AmountColumn];
    const auto parsed = cell.trimmed().isEmpty() ? std::nullopt : TryParseAmount(cell);
    if (!parsed) {
      row.Error = QStringLiteral("Invalid amount: ") + cell;
      return row;
    }
    amount = *parsed;
  } else {
    // A split cell that cannot be read is an error like any other amount: counting it as 0
    // would import a wrong amount without a word.
    // A row needs a number in at least one of the two: with both empty or outside the line
    // there is no amount to import.
    Decimal split[2];
    const std::optional<int> columns[2] = {mapping.InflowColumn, mapping.OutflowColumn};
    std::optional<QString> first_cell;
    bool any_number = false;
    for (int i = 0; i < 2; ++i) {
      if (!columns[i] || !Inside(fields, *columns[i])) continue;
      const QString& cell = fields[*columns[i]];
      if (!first_cell) first_cell = cell;
      if (cell.trimmed().isEmpty()) continue;
      any_number = true;
      const auto parsed = TryParseAmount(cell);
      if (!parsed) {
        row.Error = QStringLiteral("Invalid amount: ") + cell;
        return row;
      }
      // A number in the outflow column is money going out whatever its sign: banks that
      // write their debits as "-4.50" there mean 4.50 out, not in.
      split[i] = i == 1 ? parsed->Abs() : *parsed;
    }
    if (!first_cell) {
      row.Error = QStringLiteral("Amount column out of range");
      return row;
    }
    if (!any_number) {
      row.Error = QStringLiteral("Invalid amount: ") + *first_cell;
      return row;
    }
    try {
      amount = split[0] - split[1];
    } catch (const OverflowError&) {
      row.Error = QStringLiteral("Invalid amount: ") + fields[*mapping.InflowColumn];
      return row;
    }
  }
  row.Amount = mapping.InvertAmounts ? -amount : amount;
  row.Category = OptionalCell(fields, mapping.CategoryColumn);
  row.Memo = OptionalCell(fields, mapping.MemoColumn);
  if (const std::optional<QString> balance = OptionalCell(fields, mapping.BalanceColumn)) {
    if (const std::optional<Decimal> value = TryParseAmount(*balance)) {
      row.Balance = mapping.InvertAmounts ? -*value : *value;
    }
  }
  return row;
}

}  // namespace quintavel
