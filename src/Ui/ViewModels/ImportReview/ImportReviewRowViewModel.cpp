/*
 * Holds one import review row as the user sees and edits it, and hands its final state over for
 * applying. The constructor takes the starting values from the bank and journal sides of the
 * ReviewRow and keeps them as the initial values, against which later edits, rule results and
 * reverts are judged. Typed edits and rule results pass through the same payee, memo and category
 * setters, and rule_applying_ tells them apart. Changes are announced by property name; the review
 * listens for two of those names, recalculates, and sends balances back through the balance
 * setters.
 */
#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"

#include <QLocale>
#include <utility>

#include "Application/Services/ImportReviewChanges.h"
#include "Domain/Entities/Record.h"
#include "Domain/ImportReview/AccountText.h"
#include "Ui/ViewModels/Plan/PlanAmountText.h"

namespace quintavel {
namespace {

// The date of a row that has neither a bank nor a journal record, so that date_ is a valid QDate
// and not a null one.
const QDate kMinDate(1, 1, 1);

QString StatusName(ClearedStatus status) { return ToText(status); }

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// An absent or empty note leaves the text alone; an empty text becomes the note.
QString AppendNote(const QString& text, const QString& note) {
  if (note.isEmpty()) return text;
  if (text.isEmpty()) return note;
  return text + QStringLiteral("\n\n") + note;
}

}  // namespace

ImportReviewRowViewModel::~ImportReviewRowViewModel() = default;

// Payee, date and memo come from the bank first, the category from the journal first. The values
// are read through row_ and not through the row parameter, which has been moved from by then.
ImportReviewRowViewModel::ImportReviewRowViewModel(ReviewRow row, int index,
                                                   quintavel::FilterWindow filter_window,
                                                   QObject* parent)
    : ViewModelBase(parent), row_(std::move(row)), index_(index), filter_window_(filter_window) {
  const BankRecord* bank = row_.BankRecord.get();
  const Record* ours = row_.OurRecord ? &*row_.OurRecord : nullptr;
  // A bank row's memo is absent when its text is null.
  if (bank) {
    payee_ = bank->Payee;
    date_ = bank->Date;
  } else if (ours) {
    payee_ = ours->Payee;
    date_ = ours->Date;
  } else {
    date_ = kMinDate;
  }
  // The test is for null and not for empty: a bank memo that is present but empty still wins, and
  // the journal's memo is used only when the bank's is null.
  if (bank && !bank->Memo.isNull()) {
    memo_ = bank->Memo;
  } else if (ours && ours->Memo()) {
    memo_ = *ours->Memo();
  }
  // Taken before an edit or a rule can touch the fields. The setters compare with these values to
  // recognise a user's edit, and RevertRuleChanges puts them back.
  initial_payee_ = payee_;
  initial_memo_ = memo_;
  // A journal record the bank did not list is kept unless the user ticks it: a cheque not yet
  // cleared, a statement that starts part-way through a day or misread dates would otherwise
  // delete records on one press of Apply.
  if (row_.Classification == RecordMergeType::OursOnly) choice_ = ResolveChoice::Ours;

  if (ours) {
    if (const std::optional<AccountPath> account = ours->CategoryAccount()) {
      category_ = account->DisplayName();
    }
  }
  // A journal category that is missing, empty or Uncategorized gives way to the bank's.
  // Uncategorized in the journal and Groceries from the bank start the row with Groceries; if the
  // bank names none either, the row starts without a category.
  if (!category_ || category_->isEmpty() || *category_ == QStringLiteral("Uncategorized")) {
    category_.reset();
    if (bank && !bank->Category.isEmpty()) category_ = bank->Category;
  }
  initial_category_ = category_;

  if (bank) {
    // An outflow wins over an inflow and is negated: an outflow of 12.50 gives -12.50, an inflow
    // of 40 alone gives 40, and neither gives zero.
    bank_amount_ = bank->Outflow ? -*bank->Outflow : bank->Inflow.value_or(Decimal::Zero);
    editable_amount_ = bank_amount_;
  } else {
    editable_amount_ = OurOrigAmount();
  }
}

// The sign goes in front of the currency sign and the digits come from the absolute value, so
// -1234.5 reads -$1,234.50 in a US English locale.
QString ImportReviewRowViewModel::FormatAmount(Decimal amount) {
  const QString magnitude = PlanAmountText::FormatN2(amount.Abs(), QLocale());
  return (amount.Sign() < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + magnitude;
}

// A bank record that does not say whether it is pending counts as cleared here, and so does a row
// without a bank record.
ClearedStatus ImportReviewRowViewModel::BankStatus() const {
  const bool pending = row_.BankRecord && row_.BankRecord->IsPending.value_or(false);
  return pending ? ClearedStatus::Pending : ClearedStatus::Cleared;
}

// Only a StatusChanged row follows the user's choice. Other rows keep the journal record's status
// whenever there is one, even when the bank's side is accepted.
ClearedStatus ImportReviewRowViewModel::Status() const {
  if (Classification() == RecordMergeType::StatusChanged) {
    if (choice_ == ResolveChoice::Bank) return BankStatus();
    return row_.OurRecord ? row_.OurRecord->Status : ClearedStatus::Uncleared;
  }
  if (row_.OurRecord) return row_.OurRecord->Status;
  // This asks whether the pending flag is present, not whether it is true. An absent flag ends in
  // Uncleared, whereas BankStatus would say Cleared, so the two are not interchangeable.
  if (row_.BankRecord && row_.BankRecord->IsPending) {
    return *row_.BankRecord->IsPending ? ClearedStatus::Pending : ClearedStatus::Cleared;
  }
  return ClearedStatus::Uncleared;
}

// Takes the first posting on the reviewed account and does not add up later ones. Zero can mean no
// journal record, no such posting or a posting without an amount.
Decimal ImportReviewRowViewModel::OurOrigAmount() const {
  if (!row_.OurRecord) return Decimal::Zero;
  for (const Posting& posting : *row_.OurRecord->Postings) {
    if (IsReviewedAccount(posting.Account, row_.AccountPath)) {
      return posting.Amount ? posting.Amount->Amount : Decimal::Zero;
    }
  }
  return Decimal::Zero;
}

// Conflict and OursOnly share one word on the pill; AcceptTooltip is where they differ.
QString ImportReviewRowViewModel::PillText() const {
  switch (Classification()) {
    case RecordMergeType::Matched:
      return QStringLiteral("matched");
    case RecordMergeType::Conflict:
    case RecordMergeType::OursOnly:
      return QStringLiteral("conflict");
    case RecordMergeType::BankOnly:
      return QStringLiteral("new");
    case RecordMergeType::StatusChanged:
      return QStringLiteral("updated");
  }
  return QString();
}

// Classes without a case of their own show the tooltip the row arrived with, without the note
// about the date range.
QString ImportReviewRowViewModel::PillTooltip() const {
  switch (Classification()) {
    case RecordMergeType::Matched: {
      QString text = QStringLiteral("Matched");
      if (row_.OurRecord) {
        text += QStringLiteral(": ") + DateText(row_.OurRecord->Date) + u' ' +
                row_.OurRecord->Payee + u' ' + FormatAmount(OurOrigAmount());
      }
      return AppendNote(text, CrossFilterNote());
    }
    case RecordMergeType::StatusChanged: {
      // Read from the journal record and not from Status(), which already gives the bank's status
      // once the row is accepted and would show the same status on both ends of the arrow.
      const ClearedStatus ours = row_.OurRecord ? row_.OurRecord->Status : ClearedStatus::Uncleared;
      const QString text = QStringLiteral("Status changed: ") + StatusName(ours) +
                           QStringLiteral(" -> ") + StatusName(BankStatus());
      return AppendNote(text, CrossFilterNote());
    }
    default:
      return row_.Tooltip.value_or(QString());
  }
}

// The text tells what the next click does. For a conflict of $20.00 in the journal and $25.00 at
// the bank it offers to go back to $20.00 while accepted, and to take $25.00 while not.
QString ImportReviewRowViewModel::AcceptTooltip() const {
  const bool accepted = IsAccepted();
  switch (Classification()) {
    case RecordMergeType::Conflict:
      return accepted ? QStringLiteral("Uncheck to use ") + FormatAmount(OurOrigAmount()) +
                            QStringLiteral(" from Quintavel")
                      : QStringLiteral("Check to accept ") + FormatAmount(bank_amount_) +
                            QStringLiteral(" from your bank");
    // There is no bank record behind such a row, so accepting the bank's side means removing the
    // journal record.
    case RecordMergeType::OursOnly:
      return accepted ? QStringLiteral("Uncheck to keep ") + FormatAmount(OurOrigAmount()) +
                            QStringLiteral(" in Quintavel")
                      : QStringLiteral("Check to remove from Quintavel");
    case RecordMergeType::BankOnly:
      return accepted ? QStringLiteral("Uncheck to ignore this record")
                      : QStringLiteral("Check to accept ") + FormatAmount(bank_amount_) +
                            QStringLiteral(" from your bank");
    case RecordMergeType::StatusChanged: {
      const ClearedStatus ours = row_.OurRecord ? row_.OurRecord->Status : ClearedStatus::Uncleared;
      return accepted ? QStringLiteral("Uncheck to keep status as ") + StatusName(ours)
                      : QStringLiteral("Check to update status to ") + StatusName(BankStatus());
    }
    case RecordMergeType::Matched:
      return QString();
  }
  return QString();
}

QString ImportReviewRowViewModel::CrossFilterNote() const {
  if (!row_.BankRecord || !row_.OurRecord) return QString();
  // Without either end there is no range a record could lie outside of. One open end still makes a
  // range.
  if (!filter_window_.Start && !filter_window_.End) return QString();
  const bool bank_inside = filter_window_.Contains(row_.BankRecord->Date);
  const bool ours_inside = filter_window_.Contains(row_.OurRecord->Date);
  // A note is needed only when exactly one side is inside. For a range from day 1 to day 10, a
  // bank date on day 12 and a journal date on day 9, it names day 9.
  if (bank_inside == ours_inside) return QString();
  const QDate inside = bank_inside ? row_.BankRecord->Date : row_.OurRecord->Date;
  return QStringLiteral("Shown because this matches a record on ") + DateText(inside) +
         QStringLiteral(" inside your selected range.");
}

void ImportReviewRowViewModel::SetChoice(ResolveChoice choice) {
  if (choice_ == choice) return;
  OnPropertyChanging(QStringLiteral("Choice"));
  choice_ = choice;
  // The three derived values are announced after choice_ has changed, so listeners read the new
  // state. Choice goes last; it is the name on which the review recalculates.
  OnPropertyChanged(QStringLiteral("IsAccepted"));
  OnPropertyChanged(QStringLiteral("AcceptTooltip"));
  OnPropertyChanged(QStringLiteral("Status"));
  OnPropertyChanged(QStringLiteral("Choice"));
}

void ImportReviewRowViewModel::SetDate(const QDate& date) {
  SetProperty(date_, date, QStringLiteral("Date"));
}

void ImportReviewRowViewModel::SetPayee(const QString& payee) {
  if (payee_ == payee) return;
  OnPropertyChanging(QStringLiteral("Payee"));
  payee_ = payee;
  // The mark is never taken back. If ACME 12 is changed to Acme and then typed back as ACME 12,
  // the field stays closed to rules. It is set before the announcement, so listeners already see
  // IsPayeeTransformedByRule as false.
  if (!rule_applying_ && payee_ != initial_payee_) payee_edited_ = true;
  OnPropertyChanged(QStringLiteral("Payee"));
}

void ImportReviewRowViewModel::SetMemo(const QString& memo) {
  if (memo_ == memo) return;
  OnPropertyChanging(QStringLiteral("Memo"));
  memo_ = memo;
  if (!rule_applying_ && memo_ != initial_memo_) memo_edited_ = true;
  OnPropertyChanged(QStringLiteral("Memo"));
}

void ImportReviewRowViewModel::SetCategory(const std::optional<QString>& category) {
  if (category_ == category) return;
  OnPropertyChanging(QStringLiteral("Category"));
  category_ = category;
  // The category has one exemption more than payee and memo: choosing the value the rules gave it
  // is not an edit, so a control writing back what it shows does not freeze the field.
  if (!rule_applying_ && category_ != rule_category_ && category_ != initial_category_) {
    category_edited_ = true;
  }
  OnPropertyChanged(QStringLiteral("Category"));
}

void ImportReviewRowViewModel::SetEditingFlag(bool& flag, bool editing, const QString& name,
                                              ConditionField field) {
  // An unchanged flag returns early, so only the step from editing to not editing runs
  // OnEditEnded, and ending the same edit twice asks for one suggestion.
  if (flag == editing) return;
  OnPropertyChanging(name);
  flag = editing;
  if (!editing) OnEditEnded(field);
  OnPropertyChanged(name);
}

void ImportReviewRowViewModel::SetIsEditingPayee(bool editing) {
  SetEditingFlag(is_editing_payee_, editing, QStringLiteral("IsEditingPayee"),
                 ConditionField::Payee);
}

void ImportReviewRowViewModel::SetIsEditingMemo(bool editing) {
  SetEditingFlag(is_editing_memo_, editing, QStringLiteral("IsEditingMemo"), ConditionField::Memo);
}

void ImportReviewRowViewModel::SetIsEditingCategory(bool editing) {
  SetEditingFlag(is_editing_category_, editing, QStringLiteral("IsEditingCategory"),
                 ConditionField::Category);
}

void ImportReviewRowViewModel::OnEditEnded(ConditionField field) {
  switch (field) {
    case ConditionField::Payee:
      // The mark alone is not enough, as it stays set after the original text is typed back; the
      // comparison keeps such an edit from raising a suggestion.
      if (payee_edited_ && payee_ != initial_payee_) {
        emit RuleSuggestionRequested(field, initial_payee_, payee_, initial_payee_);
      }
      break;
    case ConditionField::Memo:
      if (memo_edited_ && memo_ != initial_memo_) {
        emit RuleSuggestionRequested(field, initial_memo_, memo_, initial_payee_);
      }
      break;
    case ConditionField::Category:
      if (category_edited_ && category_ && !category_->isEmpty()) {
        emit RuleSuggestionRequested(field, initial_payee_, *category_, initial_payee_);
      }
      break;
    case ConditionField::Amount:
      break;
  }
}

void ImportReviewRowViewModel::SetBankAmount(Decimal amount) {
  // AcceptTooltip contains the bank amount for some classes, so it is announced along with it.
  SetProperty(bank_amount_, amount, QStringLiteral("BankAmount"),
              {QStringLiteral("AcceptTooltip")});
}

void ImportReviewRowViewModel::SetEditableAmount(Decimal amount) {
  SetProperty(editable_amount_, amount, QStringLiteral("EditableAmount"));
}

void ImportReviewRowViewModel::SetBankBalance(Decimal balance) {
  // The review does not recalculate on the names of the balance setters, so it can call them while
  // showing a calculation without starting another.
  SetProperty(bank_balance_, balance, QStringLiteral("BankBalance"));
}

void ImportReviewRowViewModel::SetOurBalance(Decimal balance) {
  SetProperty(our_balance_, balance, QStringLiteral("OurBalance"));
}

void ImportReviewRowViewModel::SetDiff(Decimal diff) {
  SetProperty(diff_, diff, QStringLiteral("Diff"));
}

void ImportReviewRowViewModel::SetResolvedOurAmount(const std::optional<Decimal>& amount) {
  SetProperty(resolved_our_amount_, amount, QStringLiteral("ResolvedOurAmount"));
}

void ImportReviewRowViewModel::ApplyRuleResults(const std::optional<QString>& payee,
                                                const std::optional<QString>& memo,
                                                const std::optional<QString>& category) {
  // While this is up the setters do not take rule text for a user's edit. The catch block lowers
  // it too, because a flag left up would keep later edits from being marked.
  rule_applying_ = true;
  try {
    rule_payee_ = payee;
    rule_memo_ = memo;
    rule_category_ = category;
    if (payee && !payee_edited_) {
      SetPayee(*payee);
      // Announced even if SetPayee found the same text and returned early: a rule that yields the
      // text already shown still turns the mark on.
      OnPropertyChanged(QStringLiteral("IsPayeeTransformedByRule"));
    }
    if (memo && !memo_edited_) {
      SetMemo(*memo);
      OnPropertyChanged(QStringLiteral("IsMemoTransformedByRule"));
    }
    if (category && !category_edited_) {
      SetCategory(category);
      OnPropertyChanged(QStringLiteral("IsCategoryTransformedByRule"));
    }
  } catch (...) {
    rule_applying_ = false;
    throw;
  }
  rule_applying_ = false;
}

void ImportReviewRowViewModel::RevertRuleChanges() {
  rule_applying_ = true;
  try {
    if (!payee_edited_) SetPayee(initial_payee_);
    if (!memo_edited_) SetMemo(initial_memo_);
    if (!category_edited_) SetCategory(initial_category_);
    // Cleared before the three announcements, so that listeners read the marks as gone.
    rule_payee_.reset();
    rule_memo_.reset();
    rule_category_.reset();
    OnPropertyChanged(QStringLiteral("IsPayeeTransformedByRule"));
    OnPropertyChanged(QStringLiteral("IsMemoTransformedByRule"));
    OnPropertyChanged(QStringLiteral("IsCategoryTransformedByRule"));
  } catch (...) {
    rule_applying_ = false;
    throw;
  }
  rule_applying_ = false;
}

// The amount handed over is the editable one and not BankAmount, and the status is the one that
// follows from the choice.
ReviewedRow ImportReviewRowViewModel::Reviewed() const {
  return ReviewedRow{.Review = row_,
                     .Accepted = choice_ == ResolveChoice::Bank,
                     .Amount = EditableAmount(),
                     .Category = category_,
                     .Date = date_,
                     .Payee = payee_,
                     .Memo = memo_,
                     .Status = Status()};
}

}  // namespace quintavel
