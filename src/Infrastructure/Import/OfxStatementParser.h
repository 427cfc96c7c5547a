#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

#include "Application/Contracts/IOfxImporter.h"
#include "Common/Result.h"

namespace quintavel {

// The text-level rules of the OFX importer, free of any file access so that each can be tested
// (and fuzzed) on its own. No document tree is built: transaction blocks and values are found by
// tag, which reads the SGML form (values up to the end of the line, closing tags optional) and
// the XML form alike. Stateless; callable from any thread; linear in the length of the text.
class OfxStatementParser {
 public:
  // The tags read, each matched without regard to case.
  static constexpr char16_t kTrnType[] = u"<TRNTYPE>";
  static constexpr char16_t kDatePosted[] = u"<DTPOSTED>";
  static constexpr char16_t kAmount[] = u"<TRNAMT>";
  static constexpr char16_t kName[] = u"<NAME>";
  static constexpr char16_t kMemo[] = u"<MEMO>";
  static constexpr char16_t kFitId[] = u"<FITID>";
  static constexpr char16_t kCheckNum[] = u"<CHECKNUM>";
  static constexpr char16_t kCurDef[] = u"<CURDEF>";
  static constexpr char16_t kAccountId[] = u"<ACCTID>";
  static constexpr char16_t kAccountType[] = u"<ACCTTYPE>";
  static constexpr char16_t kBankId[] = u"<BANKID>";
  static constexpr char16_t kOrg[] = u"<ORG>";
  static constexpr char16_t kStartDate[] = u"<DTSTART>";
  static constexpr char16_t kEndDate[] = u"<DTEND>";

  // The file's bytes as text: a byte-order mark names a Unicode encoding; otherwise the header's
  // declaration (the XML declaration's encoding, or the SGML header's ENCODING and CHARSET, such
  // as CHARSET:1252) is followed, and UTF-8 is the default. A file that declares a single-byte
  // character set but is valid UTF-8 with characters beyond ASCII is read as UTF-8, the mislabel
  // being far likelier than such a byte sequence.
  static QString DecodeOfxBytes(QByteArrayView bytes);

  // Every transaction block and the account of a whole file's text; fails without "<OFX>" or
  // without any transaction block.
  static Result<OfxParseResult> ParseOfxContent(QString text, const OfxImportOptions& options);

  static std::optional<OfxAccountInfo> ParseAccountInfo(QStringView text);
  // One block (opening tag included) as the row numbered `row_number`.
  static OfxParsedTransaction ParseTransaction(QStringView block, int row_number,
                                               const OfxImportOptions& options);
  // 20240115, 20240115120000.000[-5:EST]: the first eight characters as year, month and day;
  // shorter or other values through the free-form date forms.
  static std::optional<QDate> TryParseOfxDate(QStringView value);

  // The first value of `tag` in `text`, not trimmed: after the tag, white space (line feeds too,
  // as OFX 2.x writers may wrap a value onto its own line) is passed over, then the run of
  // characters up to a "<" or a line feed is taken with its entities decoded, and a CDATA section
  // is taken as written, across lines. An occurrence with no value is skipped. Nothing when the
  // tag has no value.
  static std::optional<QString> FindValue(QStringView text, QStringView tag);
};

}  // namespace quintavel
