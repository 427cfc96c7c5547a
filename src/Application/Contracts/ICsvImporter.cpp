#include "Application/Contracts/ICsvImporter.h"

#include <QLocale>

#include "Common/RecordText.h"

namespace quintavel {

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
