#pragma once

// The record as the journal will hold it once written, and whether what is read back is it: for
// the sources of RecordRepo (not part of its interface).

#include <QString>

#include "Domain/Entities/RecordFwd.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel::record_repo {

// The record as the journal will hold it once written: the serializer puts each text field on
// one line, so the record is found again by what it will read back as.
// A payee or memo that the header could not hold as it stands (white space around it, a ";" or a
// "|", a leading status mark) takes the form the serializer writes; `stored`, the record as
// the journal holds it, keeps a text the edit left alone as it was read.
Record AsWritten(const Record& record, const Record* stored = nullptr);
// Whether the record read back carries the amounts it was written with: a directive before its
// place (a commodity's decimal mark) can make the same text read as another amount.
bool ReadsAsWritten(const Record& read, const Record& written);
// Whether a record's text, read alone with the decimal marks of its place, is the record again.
bool ReadsBackAlone(const QString& text, const QString& file,
                    const JournalParser::DecimalMarks& marks, const Record& written);
// The refusal of a write after which the record in `file` would read with other amounts.
QString ReadsDifferently(const QString& file);
// A path made absolute and clean, as records' files are compared.
QString FullPath(const QString& path);

}  // namespace quintavel::record_repo
