#include "Application/ValueObjects/FieldDiff.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "Common/RecordText.h"

namespace quintavel {

namespace {

const ParsedPosting* PostingAt(const ParsedTransaction& transaction, std::size_t index) {
  const auto& postings = transaction.Postings;
  return postings && index < postings->size() ? &(*postings)[index] : nullptr;
}

std::size_t PostingCount(const ParsedTransaction& transaction) {
  return transaction.Postings ? transaction.Postings->size() : 0;
}

QString ValueOrNone(const ParsedPosting* posting, QString ParsedPosting::*field) {
  if (posting == nullptr || (posting->*field).isNull()) return QStringLiteral("(none)");
  return posting->*field;
}

}  // namespace

std::vector<FieldDiff> FieldDiff::Compute(const std::optional<ParsedBlock>& ours,
                                          const std::optional<ParsedBlock>& theirs) {
  std::vector<FieldDiff> diffs;
  if (!ours || !theirs || !ours->Transaction || !theirs->Transaction) return diffs;
  const ParsedTransaction& local = *ours->Transaction;
  const ParsedTransaction& remote = *theirs->Transaction;

  const auto add_if_different = [&diffs](QString name, const QString& local_value,
                                         const QString& remote_value) {
    if (local_value != remote_value) diffs.push_back({std::move(name), local_value, remote_value});
  };
  add_if_different(QStringLiteral("Date"), local.Date, remote.Date);
  add_if_different(QStringLiteral("Status"), local.Status, remote.Status);
  add_if_different(QStringLiteral("Payee"), local.Payee, remote.Payee);

  const std::size_t count = std::max(PostingCount(local), PostingCount(remote));
  for (std::size_t i = 0; i < count; ++i) {
    const ParsedPosting* local_posting = PostingAt(local, i);
    const ParsedPosting* remote_posting = PostingAt(remote, i);
    const QString number = QString::number(i + 1);
    add_if_different(QStringLiteral("Account ") + number,
                     ValueOrNone(local_posting, &ParsedPosting::Account),
                     ValueOrNone(remote_posting, &ParsedPosting::Account));
    add_if_different(QStringLiteral("Amount ") + number,
                     ValueOrNone(local_posting, &ParsedPosting::Amount),
                     ValueOrNone(remote_posting, &ParsedPosting::Amount));
  }
  return diffs;
}

QString FieldDiff::ToString() const {
  return RecordText(
      u"FieldDiff",
      {{u"FieldName", FieldName}, {u"LocalValue", LocalValue}, {u"RemoteValue", RemoteValue}});
}

}  // namespace quintavel
