#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Common/OutOfLine.h"
#include "Domain/Entities/Posting.h"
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

// One transaction of the journal: a dated header and its postings, in journal order.
//
// Equality compares Id, Date, Status, Payee, Memo, Comment and Source by value but the three
// lists by identity (the same list object): two records read separately from the same text are
// not equal, while a copy with only its date changed still equals what it shares its lists with.
// Copies made with the With... helpers (or by copying and assigning a member) share every list
// they do not replace.
struct Record {
  // An immutable list, shared between copies and compared by identity.
  template <class T>
  using List = std::shared_ptr<const std::vector<T>>;

  // The one empty list every new record starts with, so two new records are equal. It owns
  // nothing (no reference count), so copying and dropping records that share it touches no
  // counter that every record would share.
  template <class T>
  static const List<T>& EmptyList() {
    static const std::vector<T> none;
    static const List<T> empty(List<T>(), &none);
    return empty;
  }

  RecordId Id{};
  // 0001-01-01, given as its day number: that is a constant, so making records costs no
  // calendar arithmetic.
  QDate Date = QDate::fromJulianDay(1'721'426);
  ClearedStatus Status = ClearedStatus::Uncleared;
  QString Payee{};
  // Absent from most records, so kept out of line.
  OutOfLine<QString> Memo{};
  // The free text of the header comment.
  OutOfLine<QString> Comment{};
  List<Tag> OtherTags = EmptyList<Tag>();
  List<Attachment> Attachments = EmptyList<Attachment>();
  List<Posting> Postings = EmptyList<Posting>();
  // Indented comment lines between the header and the first posting, verbatim, written back as
  // they were (comment lines after a posting belong to that posting).
  OutOfLineList<QStringList> CommentLines{};
  // Absent for a record not yet written.
  std::optional<SourceLocation> Source{};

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
  Record WithPostings(List<Posting> postings) const;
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

 private:
  const std::vector<Posting>& PostingList() const;
};

// Follows equality: the lists by identity.
std::size_t qHash(const Record& record, std::size_t seed = 0) noexcept;

}  // namespace quintavel

template <>
struct std::hash<quintavel::Record> {
  std::size_t operator()(const quintavel::Record& record) const noexcept {
    return quintavel::qHash(record);
  }
};
