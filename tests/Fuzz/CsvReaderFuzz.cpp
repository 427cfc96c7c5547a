// libFuzzer entry for the CSV reader: the first byte picks the delimiter, the header flag and the
// date pattern; the rest is the file. Every record goes through the record reader, the splitter
// and the row parser, and every field through the amount and date rules.
#include <QBuffer>
#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Infrastructure/Import/CsvLineReader.h"
#include "Infrastructure/Import/CsvRowParser.h"

using quintavel::CsvColumnMapping;
using quintavel::CsvLineReader;
using quintavel::CsvParseOptions;
using quintavel::CsvRowParser;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  static constexpr std::array<char16_t, 4> kDelimiters = {u',', u';', u'\t', u'|'};
  static const std::array<std::optional<QString>, 4> kFormats = {
      std::nullopt, QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy"),
      QStringLiteral("M/d/yyyy")};
  static const std::array<std::optional<QString>, 3> kEncodings = {
      std::nullopt, QStringLiteral("windows-1252"), QStringLiteral("UTF-16LE")};
  const CsvParseOptions options{.Delimiter = kDelimiters[selector & 3],
                                .HasHeaderRow = (selector & 4) != 0,
                                .DateFormat = kFormats[(selector >> 3) & 3],
                                .Encoding = kEncodings[((selector >> 5) & 3) % 3]};
  CsvColumnMapping mapping{.DateColumn = 0,
                           .DescriptionColumn = 1,
                           .CategoryColumn = 4,
                           .MemoColumn = 5,
                           .InvertAmounts = (selector & 0x80) != 0};
  if (selector & 0x40) {
    mapping.InflowColumn = 2;
    mapping.OutflowColumn = 3;
  } else {
    mapping.AmountColumn = 2;
  }

  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  CsvLineReader reader(device, options.Encoding);
  int row = 0;
  while (const std::optional<QString> line = reader.ReadRecord(options.Delimiter)) {
    const auto parsed = CsvRowParser::ParseRow(*line, ++row, mapping, options);
    (void)parsed;
    for (const QString& field : CsvRowParser::ParseCsvLine(*line, options.Delimiter)) {
      (void)CsvRowParser::TryParseAmount(field);
      (void)CsvRowParser::TryParseDate(field.trimmed(), options.DateFormat);
    }
  }
  return 0;
}
