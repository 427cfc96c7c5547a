#pragma once

#include <QDate>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Common/CompactOptional.h"
#include "Common/Decimal.h"
#include "Common/OutOfLine.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/PostingList.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/Attachment.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/MixedAmount.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Domain/ValueObjects/Tag.h"

namespace quintavel {

// The members of a record that most records leave empty (memo, header comment, other tags,
// attachments and indented comment lines), kept together in one block behind one pointer that is
// null while all of them are empty. The block is shared between copies and copied before a change.
// Record reads and sets them; this type only holds the pointer. Equal when both hold equal
// members: the texts by value, the two lists by identity (see Record).
class RecordDetails {
 public:
  friend bool operator==(const RecordDetails& a, const RecordDetails& b) noexcept;

 private:
  friend struct Record;
  template <class T>
  using List = std::shared_ptr<const std::vector<T>>;
  struct Block : QSharedData {
    OutOfLine<QString> Memo{};
    OutOfLine<QString> Comment{};
    List<Tag> OtherTags = NoItems<Tag>();
    List<Attachment> Attachments = NoItems<Attachment>();
    OutOfLineList<QStringList> CommentLines{};
    // hledger's secondary date ("2024-01-07=2024-01-09"), kept as written after the "=".
    OutOfLine<QString> SecondaryDate{};

    bool IsEmpty() const noexcept {
      return !Memo && !Comment && OtherTags == NoItems<Tag>() &&
             Attachments == NoItems<Attachment>() && CommentLines.isEmpty() && !SecondaryDate;
    }
  };

  // The same object as Record::EmptyList.
  template <class T>
  static const List<T>& NoItems() {
    static const std::vector<T> none;
    static const List<T> empty(List<T>(), &none);
    return empty;
  }

  const Block& Get() const noexcept { return BlockOrEmpty(block_); }
  template <class T>
  static bool IsAbsent(const List<T>& list) noexcept {
    return list == NoItems<T>();
  }
  static bool IsAbsent(const auto& value) noexcept {
    if constexpr (requires { value.isEmpty(); }) {
      return value.isEmpty();
    } else {
      return !value.has_value();
    }
  }
  // Setting an empty value on a record without the block allocates nothing; emptying the last
  // member drops the block. On a block nothing else shares, changes are made in place.
  template <class Member>
  void Set(Member Block::*member, Member value) {
    SetBlockMember(block_, member, std::move(value),
                   [](const Member& member_value) { return IsAbsent(member_value); });
  }

  QExplicitlySharedDataPointer<Block> block_;
};

// One transaction of the journal: a dated header and its postings, in journal order.
//
// Equality compares Id, Date, Status, Payee, Memo, Comment, CommentLines and Source by value but
// the three lists by identity (the same list object): two records read separately from the same
// text are not equal, while a copy with only its date changed still equals what it shares its
// lists with. Copies made with the With... helpers (or by copying and calling a setter) share
// every list they do not replace.
struct Record {
  // An immutable list, shared between copies and compared by identity (the postings have a
  // list type of their own, PostingList, that behaves alike).
  template <class T>
  using List = std::shared_ptr<const std::vector<T>>;

  // The one empty list every new record starts with, so two new records are equal. It owns
  // nothing (no reference count), so copying and dropping records that share it touches no
  // counter that every record would share.
  template <class T>
  static const List<T>& EmptyList() {
    return RecordDetails::NoItems<T>();
  }

  RecordId Id{};
  // 0001-01-01, given as its day number: that is a constant, so making records costs no
  // calendar arithmetic.
  QDate Date = QDate::fromJulianDay(1'721'426);
  QString Payee{};
  // Memo, header comment, other tags, attachments and comment lines: read and set through the
  // members below. A public member only so that records can be built with designated
  // initialisers.
  RecordDetails Details{};
  PostingList Postings{};
  // Absent for a record not yet written. Declared so that the status below sits in its last
  // word (a record is 112 bytes, not 120).
  [[no_unique_address]] CompactOptional<SourceLocation> Source{};
  ClearedStatus Status = ClearedStatus::Uncleared;

  const OutOfLine<QString>& Memo() const noexcept { return Details.Get().Memo; }
  // The free text of the header comment.
  const OutOfLine<QString>& Comment() const noexcept { return Details.Get().Comment; }
  const List<Tag>& OtherTags() const noexcept { return Details.Get().OtherTags; }
  const List<Attachment>& Attachments() const noexcept { return Details.Get().Attachments; }
  // Indented comment lines between the header and the first posting, verbatim, written back as
  // they were (comment lines after a posting belong to that posting).
  const OutOfLineList<QStringList>& CommentLines() const noexcept {
    return Details.Get().CommentLines;
  }

  // The secondary date as written after the header's "=", which nothing else reads: it is kept so
  // that a rewritten header gives it back.
  const OutOfLine<QString>& SecondaryDate() const noexcept { return Details.Get().SecondaryDate; }
  void SetSecondaryDate(OutOfLine<QString> date) {
    Details.Set(&RecordDetails::Block::SecondaryDate, std::move(date));
  }

  void SetMemo(OutOfLine<QString> memo) {
    Details.Set(&RecordDetails::Block::Memo, std::move(memo));
  }
  void SetComment(OutOfLine<QString> comment) {
    Details.Set(&RecordDetails::Block::Comment, std::move(comment));
  }
  // Setting a member on a copy leaves the original as it was. A null list becomes the empty list.
  void SetOtherTags(List<Tag> tags);
  void SetAttachments(List<Attachment> attachments);
  void SetCommentLines(OutOfLineList<QStringList> lines) {
    Details.Set(&RecordDetails::Block::CommentLines, std::move(lines));
  }
  void AppendCommentLine(const QString& line);

  // Copies with one member replaced; the lists not replaced stay shared. A null list becomes the
  // empty list.
  Record WithId(const RecordId& id) const;
  Record WithDate(const QDate& date) const;
  Record WithStatus(ClearedStatus status) const;
  Record WithPayee(const QString& payee) const;
  Record WithMemo(const std::optional<QString>& memo) const;
  Record WithComment(const std::optional<QString>& comment) const;
  Record WithOtherTags(List<Tag> tags) const;
  Record WithOtherTags(std::vector<Tag> tags) const;
  Record WithAttachments(List<Attachment> attachments) const;
  Record WithAttachments(std::vector<Attachment> attachments) const;
  Record WithPostings(PostingList postings) const;
  Record WithPostings(std::vector<Posting> postings) const;
  Record WithSource(const std::optional<SourceLocation>& source) const;

  // The postings that are not virtual, in order.
  std::vector<Posting> RealPostings() const;
  // No real posting (a record without postings counts as virtual); budget allocations are.
  bool IsVirtual() const;
  // Exactly two postings, both real, both to accounts whose root names an asset or liability
  // (a tracking account does not count).
  bool IsTransfer() const;
  // The account of the first real posting whose path's root names one of `kinds`.
  std::optional<AccountPath> FirstRealAccountOfType(const QList<AccountType>& kinds) const;
  // The first real asset account, else the first real posting's account.
  std::optional<AccountPath> PrimaryAccount() const;
  // The first real expense or income account.
  std::optional<AccountPath> CategoryAccount() const;
  // The account of the first real posting whose display name equals `name` ignoring case.
  std::optional<AccountPath> FindAccountByDisplayName(const QString& name) const;
  // Per commodity, the sum of the real postings' amounts.
  MixedAmount TotalMixed() const;
  // The sum of the real postings' amounts in the commodity most of them use (on a tie the one
  // that appears first); Money::Zero() when none has an amount.
  Money TotalAmount() const;
  // How many units of `to` one unit of `from` costs, as implied by the first posting whose price
  // relates the two (1 when they are the same currency); nothing when no posting does.
  std::optional<Decimal> GetInlinePrice(const QString& from, const QString& to) const;
  // The record with its one missing real amount set to balance the others, marked inferred.
  // Unchanged (an equal copy) when not exactly one real posting lacks an amount or the other
  // amounts mix commodities.
  Record WithInferredAmounts() const;
  // The same in place on a list of postings; false (unchanged) when there is nothing to infer.
  static bool InferAmounts(std::vector<Posting>& postings);

  bool operator==(const Record&) const = default;
  QString ToString() const;

  // Asks the processor early for the shared parts a copy of this record counts a reference to
  // (its payee text and its details), so that copying many records in a row overlaps the waits
  // for memory instead of taking them one by one.
  void PrefetchForCopy() const noexcept {
    // Only the address of the text's header is read, never written.
    __builtin_prefetch(const_cast<QString&>(Payee).data_ptr().d_ptr(), 1);
    __builtin_prefetch(Details.block_.data(), 1);
  }
};

// A load keeps one record per journal record and moves each several times: each one stays within
// 112 bytes.
static_assert(sizeof(void*) != 8 || sizeof(Record) <= 112);

// Follows equality: the lists by identity.
std::size_t qHash(const Record& record, std::size_t seed = 0) noexcept;

}  // namespace quintavel

template <>
struct std::hash<quintavel::Record> {
  std::size_t operator()(const quintavel::Record& record) const noexcept {
    return quintavel::qHash(record);
  }
};
