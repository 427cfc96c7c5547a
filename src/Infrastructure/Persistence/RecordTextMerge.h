#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

namespace quintavel {

// Rewrites a record's block so that only what an edit changed is written anew. The old block's
// bytes are matched line by line with the text the serializer writes for the record as it was
// read (`read_as`): a line of the new text equal to a line of `read_as` keeps the old bytes of
// that line (its spacing, number form, invalid UTF-8 and line break), and on a changed header
// line each part the edit left alone (date form, status mark, payee, memo, comment) keeps its
// bytes too. So a record written back unchanged keeps every byte, and a payee edit leaves its
// posting lines and its memo as they were.
class RecordTextMerge final {
 public:
  // The bytes to put in place of `old_block` (the record's lines as the file holds them, with the
  // blank line after it when `read_as` ends with one), new lines taking the line break `ending`.
  // None when the old block does not line up with `read_as` one line for one (a line the parser
  // skipped, say) or when the merged text would read differently from `new_text`: the caller
  // then writes `new_text` whole.
  static std::optional<QByteArray> Merge(QByteArrayView old_block, QStringView read_as,
                                         QStringView new_text, QByteArrayView ending);
};

}  // namespace quintavel
