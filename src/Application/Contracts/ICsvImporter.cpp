#include "Application/Contracts/ICsvImporter.h"

#include <QLocale>
#include <array>

#include "Common/RecordText.h"

namespace quintavel {

std::optional<QChar> ICsvImporter::DetectDelimiter(QStringView line) {
  static constexpr std::array<char16_t, 3> kCandidates = {u',', u';', u'\t'};
  std::array<int, 3> counts{};
  bool in_quotes = false;
  for (const QChar c : line) {
    if (c == u'"') {
      in_quotes = !in_quotes;
      continue;
    }
    if (in_quotes) continue;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
      if (c == kCandidates[i]) ++counts[i];
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  if (counts[best] == 0) return std::nullopt;
  return QChar(kCandidates[best]);
}

QString CsvParseOptions::ToString() const {
  return RecordText(u"CsvParseOptions", {{u"Delimiter", ToText(Delimiter)},
                                         {u"HasHeaderRow", ToText(HasHeaderRow)},
                                         {u"DateFormat", ToText(DateFormat)},
                                         {u"Encoding", ToText(Encoding)}});
}

bool CsvColumnMapping::IsValid() const noexcept {
  return DateColumn >= 0 && DescriptionColumn >= 0 &&
         (AmountColumn.has_value() || InflowColumn.has_value() || OutflowColumn.has_value());
}

QString CsvColumnMapping::ToString() const {
  return RecordText(u"CsvColumnMapping", {{u"DateColumn", ToText(DateColumn)},
                                          {u"DescriptionColumn", ToText(DescriptionColumn)},
                                          {u"AmountColumn", ToText(AmountColumn)},
                                          {u"InflowColumn", ToText(InflowColumn)},
                                          {u"OutflowColumn", ToText(OutflowColumn)},
                                          {u"CategoryColumn", ToText(CategoryColumn)},
                                          {u"MemoColumn", ToText(MemoColumn)},
                                          {u"DefaultAccount", DefaultAccount},
                                          {u"DefaultCategory", DefaultCategory},
                                          {u"InvertAmounts", ToText(InvertAmounts)},
                                          {u"IsValid", ToText(IsValid())}});
}

QString CsvHeaders::ToString() const {
  const QString columns = Columns ? u'[' + Columns->join(QStringLiteral(", ")) + u']' : QString();
  return RecordText(u"CsvHeaders", {{u"Columns", columns}, {u"RowCount", ToText(RowCount)}});
}

QString CsvParsedRow::ToString() const {
  return RecordText(u"CsvParsedRow", {{u"RowNumber", ToText(RowNumber)},
                                      {u"Date", QLocale().toString(Date, QLocale::ShortFormat)},
                                      {u"Payee", Payee},
                                      {u"Amount", Amount.ToString()},
                                      {u"Category", ToText(Category)},
                                      {u"Memo", ToText(Memo)},
                                      {u"Error", ToText(Error)},
                                      {u"IsValid", ToText(IsValid())}});
}

}  // namespace quintavel
