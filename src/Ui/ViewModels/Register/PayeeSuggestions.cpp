/*
 * Fills the payee drop-down in two sections, transfer targets first and known payees after them,
 * with a header row ahead of each. Typed text turns both sections from ranked lists into fuzzy
 * searches. Nothing is kept here between calls: the lists and the answers already worked out
 * belong to the RecordContext passed in.
 */
#include "Ui/ViewModels/Register/PayeeSuggestions.h"

#include "Application/Services/FuzzySearchService.h"

namespace quintavel {

namespace {

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

std::vector<AutoCompleteRow> PayeeSuggestions::For(const RecordContext& context,
                                                   const QString& account,
                                                   const std::optional<Decimal>& amount,
                                                   const QString& text, const QDate& today) {
  std::vector<AutoCompleteRow> rows;
  const bool searching = !IsBlank(text);

  std::vector<TransferPayee> transfers =
      context.GetTransferPayeeSuggestions(account, amount, today);
  // The search looks at the bare account name, so wording such as "Transfer To: " plays no part in
  // a match.
  if (searching) {
    transfers =
        FuzzySearchService::Search(
            std::move(transfers), text,
            std::vector<FuzzyField<TransferPayee>>{[](const TransferPayee& row) {
              return row.TransferAccount() ? row.TransferAccount()->Path.DisplayName() : QString();
            }})
            .ToVector();
  }
  if (!transfers.empty()) {
    rows.push_back(PayeeGroup(QStringLiteral("Payments and Transfers")));
    rows.insert(rows.end(), transfers.begin(), transfers.end());
  }

  std::vector<KnownPayee> known;
  bool more = false;
  if (searching) {
    known = FuzzySearchService::Search(
                context.GetAllKnownPayees(), text,
                std::vector<FuzzyField<KnownPayee>>{[](const KnownPayee& row) { return row.Text; }})
                .ToVector();
    // With no payee found the second header is left out too, so the result holds transfers alone
    // or is empty.
    if (known.empty()) return rows;
  } else {
    known = context.GetTopKnownPayees(25, account, today);
    // Counts payees of the whole journal, not of this account: with 26 the hint appears even if
    // the account itself has used only three.
    more = context.GetAvailablePayees().size() > 25;
  }
  rows.push_back(PayeeGroup(QStringLiteral("Known Payees")));
  rows.insert(rows.end(), known.begin(), known.end());
  if (more) rows.push_back(PayeeGroup(QStringLiteral("Type to search all payees...")));
  return rows;
}

}  // namespace quintavel
