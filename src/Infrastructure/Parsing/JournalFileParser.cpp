#include "Infrastructure/Parsing/JournalFileParser.h"

#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "Common/Sha256.h"
#include "Infrastructure/Parsing/JournalText.h"
#include "Infrastructure/Parsing/RecordComment.h"

namespace quintavel::journal_parsing {

void FileParser::RunRange(QByteArrayView bytes, qsizetype from, qsizetype to, int lines_before,
                          JournalParser::DecimalMarks marks) {
  body_ = bytes;
  marks_ = std::move(marks);
  line_number_ = lines_before;
  offset_ = from;
  const char* const data = bytes.data();
  const char* const range = data + from;
  const qsizetype size = to - from;
  qsizetype pos = from + ForEachLineEndingInNewline(range, size, [&](qsizetype at, qsizetype end) {
                    ++line_number_;
                    HandleLine(QByteArrayView(range + at, end - at));
                    offset_ += end - at + (end < size ? 1 : 0);
                    return !stopped_;
                  });
  // From the first carriage return on, lines also end at "\r\n" and at a lone "\r".
  while (pos < to && !stopped_) {
    const qsizetype end = LineEnd(data, pos, to, true);
    const qsizetype terminator = TerminatorAt(data, end, to);
    ++line_number_;
    HandleLine(QByteArrayView(data + pos, end - pos));
    offset_ += end - pos + terminator;
    pos = end + terminator;
  }
  if (!stopped_) EndTransaction(false);
  if (!waiting_.empty()) HandOnWaiting();
}

void FileParser::FindCuts(QByteArrayView body, qsizetype part_bytes, std::size_t& headers,
                          const JournalParser::DecimalMarks& start,
                          const std::function<void(Cut)>& take) {
  marks_ = start;
  const char* const data = body.data();
  const qsizetype size = body.size();
  // A long body's last stretch is cut finer, so that the threads run out of work at about the
  // same time. A short one (a year file of a folder) is cut into whole parts: the files queued
  // after it keep the threads busy, and every part builds its tables afresh (cut finer, a folder
  // of year files took 1.2x the wall time of the same records in one file).
  const bool long_body = size > 8 * part_bytes;
  const auto next_after = [&](qsizetype pos) {
    return pos + (long_body && size - pos <= 8 * part_bytes ? part_bytes / 4 : part_bytes);
  };
  qsizetype next_cut = next_after(0);
  int lines = 0;
  const auto look_at = [&](qsizetype pos, qsizetype end) {
    const QByteArrayView line(data + pos, end - pos);
    if (!line.isEmpty() && line[0] >= '0' && line[0] <= '9') {
      ++headers;
      if (pos >= next_cut && !in_comment_block_) {
        take(Cut{pos, lines, marks_});
        next_cut = next_after(pos);
      }
    }
    // Only comment blocks and commodity directives change how later lines read.
    if (in_comment_block_) {
      if (line.startsWith("end comment")) in_comment_block_ = false;
    } else if (!line.isEmpty() && (line[0] == 'c' || line[0] == 'C')) {
      stopped_ = true;  // nothing is reported while looking
      const QStringView text = Decode(line);
      if (text.trimmed() == u"comment") {
        in_comment_block_ = true;
      } else {
        ReadCommodity(text);
      }
    }
    ++lines;
    return true;
  };
  // From the first carriage return on, lines also end at "\r\n" and at a lone "\r".
  for (qsizetype pos = ForEachLineEndingInNewline(data, size, look_at); pos < size;) {
    const qsizetype end = LineEnd(data, pos, size, true);
    look_at(pos, end);
    pos = end + TerminatorAt(data, end, size);
  }
}

void FileParser::Emit(ParseResult&& result) {
  // Records read before this result go first: the results keep the order of the text.
  if (!waiting_.empty()) HandOnWaiting();
  if (!stopped_ && !sink_(std::move(result))) stopped_ = true;
}

void FileParser::AddWaitingKey() {
  key_.truncate(0);
  JournalParser::AppendContentKey(key_, current_, postings_);
  const std::size_t from = waiting_keys_.size();
  waiting_keys_.resize(from + static_cast<std::size_t>(encoder_.requiredSpace(key_.size())));
  char* const end = encoder_.appendToBuffer(waiting_keys_.data() + from, key_);
  waiting_keys_.resize(static_cast<std::size_t>(end - waiting_keys_.data()));
  waiting_key_ends_.push_back(waiting_keys_.size());
}

void FileParser::EmitRecord(Record&& record) {
  waiting_.push_back(std::move(record));
  if (waiting_.size() == kWaitingRecords) HandOnWaiting();
}

void FileParser::HandOnWaiting() {
  QByteArrayView keys[kWaitingRecords];
  std::size_t from = 0;
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    keys[i] = QByteArrayView(waiting_keys_.data() + from,
                             static_cast<qsizetype>(waiting_key_ends_[i] - from));
    from = waiting_key_ends_[i];
  }
  Sha256::Digest digests[kWaitingRecords];
  Sha256::OfEach(keys, waiting_.size(), digests);
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    // The id of the content's first occurrence: look-alikes are numbered as the records reach
    // the caller, in the order of the text (OccurrenceCounter).
    waiting_[i].Id =
        RecordId::FromDigest(QByteArrayView(reinterpret_cast<const char*>(digests[i].data()),
                                            static_cast<qsizetype>(digests[i].size())));
    if (!stopped_ && !sink_(RecordParseResult{std::move(waiting_[i])})) stopped_ = true;
  }
  waiting_.clear();
  waiting_keys_.clear();
  waiting_key_ends_.clear();
}

QStringView FileParser::Decode(QByteArrayView bytes) {
  const qsizetype needed = decoder_.requiredSpace(bytes.size());
  if (buffer_.size() < needed) buffer_.resize(std::max<qsizetype>(needed, 256));
  QChar* const begin = buffer_.data();
  QChar* const end = decoder_.appendToBuffer(begin, bytes);
  return QStringView(begin, end - begin);
}

void FileParser::HandleLine(QByteArrayView bytes) {
  if (in_comment_block_) {
    // Everything up to "end comment" is comment text, dated lines included.
    if (bytes.startsWith("end comment")) in_comment_block_ = false;
    return;
  }
  qsizetype first = 0;
  while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t' ||
                                  bytes[first] == '\v' || bytes[first] == '\f')) {
    ++first;
  }
  if (first == bytes.size()) return EndTransaction(true);
  const QStringView line = Decode(bytes);
  const qsizetype start = SkipSpace(line, 0);
  if (start == line.size()) return EndTransaction(true);

  // A line at the left margin always ends a transaction, so a record's text is its header and
  // the indented lines right after it: the same block an in-place rewrite replaces.
  const bool indented = bytes[0] == ' ' || bytes[0] == '\t';
  if (!indented) EndTransaction(false);

  if (line[start] == u';') {
    if (open_) return AddCommentLine(line);
    Emit(CommentParseResult{line.sliced(start + 1).trimmed().toString(), line_number_});
    return;
  }
  if (indented) {
    if (open_) AddPosting(line);
    return;
  }
  switch (line[0].unicode()) {
    case u'~':
      return Skip(QStringLiteral("Periodic transaction not read"), line);
    case u'=':
      return Skip(QStringLiteral("Automated transaction not read"), line);
    case u'Y':
    case u'D':
      if (line.size() > 1 && line[1].isSpace()) {
        return Skip(QStringLiteral("Directive not read"), line);
      }
      return;
    case u'y':
    case u'd':
      if (MatchKeyword(line, u"year") > 0 || MatchKeyword(line, u"decimal-mark") > 0) {
        return Skip(QStringLiteral("Directive not read"), line);
      }
      return;
    case u'0':
    case u'1':
    case u'2':
    case u'3':
    case u'4':
    case u'5':
    case u'6':
    case u'7':
    case u'8':
    case u'9':
      return StartTransaction(line);
    case u'i':
    case u'I':
      return ReadInclude(line);
    case u'a':
    case u'A':
      // Aliases and "apply account" rename the accounts of the lines after them.
      if (MatchKeyword(line, u"alias") > 0 || MatchKeyword(line, u"apply") > 0) {
        return Skip(QStringLiteral("Directive not read"), line);
      }
      return ReadAccount(line);
    case u'P':
      return ReadPrice(line);
    case u'c':
    case u'C':
      if (line.trimmed() == u"comment") {
        in_comment_block_ = true;
        return;
      }
      return ReadCommodity(line);
    default:
      return;
  }
}

void FileParser::StartTransaction(QStringView line) {
  const std::optional<HeaderMatch> match = MatchHeader(line);
  const std::optional<QDate> date = match ? ReadDate(match->Date) : std::nullopt;
  if (!date) {
    // Its postings are skipped too: no transaction is open.
    return Skip(QStringLiteral("Date not read"), line);
  }

  Record record;
  record.Date = *date;
  record.Status = match->Mark == u'*'   ? ClearedStatus::Cleared
                  : match->Mark == u'!' ? ClearedStatus::Pending
                                        : ClearedStatus::Uncleared;
  const QStringView rest = match->Rest.trimmed();
  const qsizetype comment_at = IndexOf(rest, u"  ;", u';');
  const QStringView head = comment_at >= 0 ? rest.first(comment_at).trimmed() : rest;
  const qsizetype bar = IndexOf(head, u" | ", u'|');
  // "Shop |" with nothing after the bar is payee "Shop" and no memo, as hledger reads it.
  const bool empty_memo = bar < 0 && head.endsWith(u" |");
  // "| only memo" is no payee and the memo "only memo", as hledger reads it.
  const bool memo_only = bar < 0 && !empty_memo && head.startsWith(u"| ");
  record.Payee = interner_.Text(bar >= 0     ? head.first(bar).trimmed()
                                : empty_memo ? head.first(head.size() - 2).trimmed()
                                : memo_only  ? QStringView(u"")
                                             : head);
  // Memo, comment, tags and attachments all come from the text after the payee.
  if (memo_only) {
    record.Details = HeaderDetails(true, rest.sliced(2));
  } else if (bar >= 0) {
    record.Details = HeaderDetails(true, rest.sliced(bar + 3));
  } else if (comment_at >= 0) {
    record.Details = HeaderDetails(false, rest.sliced(comment_at + 3));
  } else {
    record.Details = no_memo_details_;
  }
  if (!match->SecondaryDate.isEmpty()) record.SetSecondaryDate(match->SecondaryDate.toString());
  current_ = std::move(record);
  open_ = true;
  start_offset_ = offset_;
  start_line_ = line_number_;
  amount_column_ = kDefaultColumn;
}

RecordDetails FileParser::HeaderDetails(bool memo, QStringView tail) {
  tail_key_.truncate(0);
  tail_key_ += memo ? u'|' : u';';
  tail_key_ += tail;
  if (const auto found = header_tails_.find(View(tail_key_)); found != header_tails_.end()) {
    return found->second;
  }
  Record record;
  QStringView comment = tail;
  if (memo) {
    const qsizetype comment_at = IndexOf(tail, u"  ;", u';');
    record.SetMemo((comment_at >= 0 ? tail.first(comment_at) : tail).trimmed().toString());
    comment = comment_at >= 0 ? tail.sliced(comment_at + 3) : QStringView();
  } else {
    record.Details = no_memo_details_;
  }
  if (!comment.isNull()) {
    RecordComment::Parsed parsed = RecordComment::Parse(comment.trimmed(), &interner_);
    record.SetComment(std::move(parsed.Comment));
    if (!parsed.OtherTags.empty()) {
      record.SetOtherTags(std::make_shared<const std::vector<Tag>>(std::move(parsed.OtherTags)));
    }
    if (!parsed.Attachments.empty()) {
      record.SetAttachments(
          std::make_shared<const std::vector<Attachment>>(std::move(parsed.Attachments)));
    }
  }
  // The key views its own copy of the text, which stays put while the table grows.
  header_tails_.emplace(View(header_tail_texts_.emplace_back(tail_key_)), record.Details);
  return record.Details;
}

void FileParser::AddCommentLine(QStringView line) {
  if (postings_.empty()) {
    current_.AppendCommentLine(line.toString());
  } else {
    postings_.back().AppendCommentLine(line.toString());
  }
}

void FileParser::AddPosting(QStringView line) {
  JournalParser::PostingWithColumn parsed =
      JournalParser::ParsePostingWithColumn(line, marks_, &interner_);
  if (!parsed.Posting) {
    Emit(
        ErrorParseResult{QStringLiteral("Could not parse posting"), line_number_, line.toString()});
    return;
  }
  const Posting& posting = *parsed.Posting;
  if (posting.HasUnreadAmount()) {
    Skip(QStringLiteral("Amount not read"), line);
  } else if (!posting.Amount && posting.BalanceAssertion()) {
    Skip(QStringLiteral("Balance assignment not evaluated"), line);
  } else if (parsed.AmbiguousThousands) {
    Skip(QStringLiteral("Amount read with a thousands comma; hledger reads it as a decimal "
                        "comma unless a commodity directive declares the form"),
         line);
  }
  const QString& account = posting.Account.Text();
  if (account.startsWith(u'(') && account.endsWith(u')')) {
    Skip(QStringLiteral("Unbalanced virtual posting read as a real posting"), line);
  }
  postings_.push_back(std::move(*parsed.Posting));
  if (parsed.Column > 0 && amount_column_ == kDefaultColumn) amount_column_ = parsed.Column;
}

void FileParser::EndTransaction(bool followed_by_blank_line) {
  if (!open_) return;
  open_ = false;
  AddWaitingKey();
  current_.Source = SourceLocation{file_,          start_offset_,
                                   start_line_,    static_cast<int>(offset_ - start_offset_),
                                   amount_column_, followed_by_blank_line};
  current_.Source->TextHash = SourceLocation::HashText(
      body_.data() + start_offset_, static_cast<std::size_t>(offset_ - start_offset_));
  if (!postings_.empty()) {
    if (options_.InferAmounts) Record::InferAmounts(postings_);
    // The scratch list keeps its room for the next record.
    current_.Postings = lists_.Add(postings_);
  }
  postings_.clear();
  amount_column_ = kDefaultColumn;
  EmitRecord(std::move(current_));
  current_ = Record();
}

JournalParser::Sink Numbering(const JournalParser::Sink& sink, OccurrenceCounter& counter) {
  return [&sink, &counter](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) counter.Number(record->Record);
    return sink(std::move(result));
  };
}

}  // namespace quintavel::journal_parsing
