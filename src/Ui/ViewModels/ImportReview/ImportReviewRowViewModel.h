#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "Common/Decimal.h"
#include "Domain/ImportReview/FilterWindow.h"
#include "Domain/ImportReview/ReviewRow.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Domain/ValueObjects/ConditionField.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

struct ReviewedRow;

// One reconciled row of the import review: what the row shows (date, payee, memo and category,
// edited inline), its class pill and tooltips, the accept box, and the balances the review
// computes for it. The row never reconciles and never writes the journal: the review sets its
// balances after every recalculation, applies and reverts rules through it and reads the user's
// choice and edits when the import is applied.
//
// A field the user edits by hand is frozen against rules for good. When an inline edit ends with
// a change worth a rule, the row raises RuleSuggestionRequested.
//
// Decimals reach QML as Decimal values; enumerations as their numbers.
class ImportReviewRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Review rows are made by the import review")
  Q_PROPERTY(int index READ Index CONSTANT FINAL)
  Q_PROPERTY(int classification READ ClassificationValue CONSTANT FINAL)
  Q_PROPERTY(bool isMatched READ IsMatched CONSTANT FINAL)
  Q_PROPERTY(bool hasResolve READ HasResolve CONSTANT FINAL)
  Q_PROPERTY(bool hasBankRecord READ HasBankRecord CONSTANT FINAL)
  Q_PROPERTY(bool isEditable READ IsEditable CONSTANT FINAL)
  Q_PROPERTY(QString pillText READ PillText CONSTANT FINAL)
  Q_PROPERTY(QString pillTooltip READ PillTooltip CONSTANT FINAL)
  Q_PROPERTY(int bankStatus READ BankStatusValue CONSTANT FINAL)
  Q_PROPERTY(QVariant ourOrigAmount READ OurOrigAmountValue CONSTANT FINAL)
  Q_PROPERTY(int choice READ ChoiceValue WRITE SetChoiceValue NOTIFY choiceChanged FINAL)
  Q_PROPERTY(bool isAccepted READ IsAccepted NOTIFY isAcceptedChanged FINAL)
  Q_PROPERTY(QString acceptTooltip READ AcceptTooltip NOTIFY acceptTooltipChanged FINAL)
  Q_PROPERTY(int status READ StatusValue NOTIFY statusChanged FINAL)
  Q_PROPERTY(QVariant bankBalance READ BankBalanceValue NOTIFY bankBalanceChanged FINAL)
  Q_PROPERTY(QVariant ourBalance READ OurBalanceValue NOTIFY ourBalanceChanged FINAL)
  Q_PROPERTY(QVariant diff READ DiffValue NOTIFY diffChanged FINAL)
  // Null when absent.
  Q_PROPERTY(
      QVariant resolvedOurAmount READ ResolvedOurAmountValue NOTIFY resolvedOurAmountChanged FINAL)
  Q_PROPERTY(QString payee READ Payee WRITE SetPayee NOTIFY payeeChanged FINAL)
  Q_PROPERTY(QString memo READ Memo WRITE SetMemo NOTIFY memoChanged FINAL)
  // A null text when absent.
  Q_PROPERTY(QString category READ CategoryText WRITE SetCategoryText NOTIFY categoryChanged FINAL)
  Q_PROPERTY(bool isEditingPayee READ IsEditingPayee WRITE SetIsEditingPayee NOTIFY
                 isEditingPayeeChanged FINAL)
  Q_PROPERTY(bool isEditingMemo READ IsEditingMemo WRITE SetIsEditingMemo NOTIFY
                 isEditingMemoChanged FINAL)
  Q_PROPERTY(bool isEditingCategory READ IsEditingCategory WRITE SetIsEditingCategory NOTIFY
                 isEditingCategoryChanged FINAL)
  // A variant for QML, whose tools have no date type.
  Q_PROPERTY(QVariant date READ DateValue NOTIFY dateChanged FINAL)
  Q_PROPERTY(QVariant editableAmount READ EditableAmountValue NOTIFY editableAmountChanged FINAL)
  Q_PROPERTY(QVariant bankAmount READ BankAmountValue NOTIFY bankAmountChanged FINAL)
  Q_PROPERTY(bool isPayeeTransformedByRule READ IsPayeeTransformedByRule NOTIFY
                 isPayeeTransformedByRuleChanged FINAL)
  Q_PROPERTY(bool isMemoTransformedByRule READ IsMemoTransformedByRule NOTIFY
                 isMemoTransformedByRuleChanged FINAL)
  Q_PROPERTY(bool isCategoryTransformedByRule READ IsCategoryTransformedByRule NOTIFY
                 isCategoryTransformedByRuleChanged FINAL)

 public:
  ImportReviewRowViewModel(ReviewRow row, int index, FilterWindow filter_window,
                           QObject* parent = nullptr);
  // Out of line: what it holds is complete only where it is made.
  ~ImportReviewRowViewModel() override;

  // "-" for a negative amount, "$", then the magnitude with two decimals and the current
  // locale's group separators; always "$", whatever the journal's currency.
  static QString FormatAmount(Decimal amount);

  const ReviewRow& Row() const { return row_; }
  int Index() const { return index_; }
  const quintavel::FilterWindow& FilterWindow() const { return filter_window_; }

  RecordMergeType Classification() const { return row_.Classification; }
  bool IsMatched() const { return Classification() == RecordMergeType::Matched; }
  bool HasResolve() const { return !IsMatched(); }
  bool HasBankRecord() const { return row_.BankRecord != nullptr; }
  bool IsEditable() const {
    return Classification() == RecordMergeType::Conflict ||
           Classification() == RecordMergeType::BankOnly;
  }
  ClearedStatus BankStatus() const;
  ClearedStatus Status() const;
  Decimal OurOrigAmount() const;
  QString PillText() const;
  QString PillTooltip() const;
  QString AcceptTooltip() const;

  ResolveChoice Choice() const { return choice_; }
  void SetChoice(ResolveChoice choice);
  bool IsAccepted() const { return choice_ == ResolveChoice::Bank; }
  // The row as the user left it, as applying the review writes it.
  ReviewedRow Reviewed() const;

  QDate Date() const { return date_; }
  QVariant DateValue() const { return date_; }
  void SetDate(const QDate& date);
  QString Payee() const { return payee_; }
  void SetPayee(const QString& payee);
  QString Memo() const { return memo_; }
  void SetMemo(const QString& memo);
  const std::optional<QString>& Category() const { return category_; }
  void SetCategory(const std::optional<QString>& category);
  const QString& InitialPayee() const { return initial_payee_; }
  const QString& InitialMemo() const { return initial_memo_; }
  const std::optional<QString>& InitialCategory() const { return initial_category_; }
  const std::optional<QString>& RulePayee() const { return rule_payee_; }
  const std::optional<QString>& RuleMemo() const { return rule_memo_; }
  const std::optional<QString>& RuleCategory() const { return rule_category_; }
  bool IsPayeeEdited() const { return payee_edited_; }
  bool IsMemoEdited() const { return memo_edited_; }
  bool IsCategoryEdited() const { return category_edited_; }
  // Whether the rules last gave the field its shown value.
  bool IsPayeeTransformedByRule() const { return rule_payee_ && !payee_edited_; }
  bool IsMemoTransformedByRule() const { return rule_memo_ && !memo_edited_; }
  bool IsCategoryTransformedByRule() const { return rule_category_ && !category_edited_; }

  bool IsEditingPayee() const { return is_editing_payee_; }
  void SetIsEditingPayee(bool editing);
  bool IsEditingMemo() const { return is_editing_memo_; }
  void SetIsEditingMemo(bool editing);
  bool IsEditingCategory() const { return is_editing_category_; }
  void SetIsEditingCategory(bool editing);

  Decimal BankAmount() const { return bank_amount_; }
  void SetBankAmount(Decimal amount);
  Decimal EditableAmount() const { return editable_amount_; }
  void SetEditableAmount(Decimal amount);
  Decimal BankBalance() const { return bank_balance_; }
  void SetBankBalance(Decimal balance);
  Decimal OurBalance() const { return our_balance_; }
  void SetOurBalance(Decimal balance);
  Decimal Diff() const { return diff_; }
  void SetDiff(Decimal diff);
  const std::optional<Decimal>& ResolvedOurAmount() const { return resolved_our_amount_; }
  void SetResolvedOurAmount(const std::optional<Decimal>& amount);

  // The rules' results for the three fields (none: the rules left the field alone). Fields the
  // user edited keep the user's text.
  void ApplyRuleResults(const std::optional<QString>& payee, const std::optional<QString>& memo,
                        const std::optional<QString>& category);
  // Gives the fields the user did not edit their values from construction again.
  void RevertRuleChanges();

  // QML spellings.
  int ClassificationValue() const { return static_cast<int>(Classification()); }
  int BankStatusValue() const { return static_cast<int>(BankStatus()); }
  int StatusValue() const { return static_cast<int>(Status()); }
  int ChoiceValue() const { return static_cast<int>(choice_); }
  void SetChoiceValue(int choice) { SetChoice(static_cast<ResolveChoice>(choice)); }
  QString CategoryText() const { return category_.value_or(QString()); }
  void SetCategoryText(const QString& category) { SetCategory(category); }
  QVariant OurOrigAmountValue() const { return QVariant::fromValue(OurOrigAmount()); }
  QVariant BankBalanceValue() const { return QVariant::fromValue(bank_balance_); }
  QVariant OurBalanceValue() const { return QVariant::fromValue(our_balance_); }
  QVariant DiffValue() const { return QVariant::fromValue(diff_); }
  QVariant ResolvedOurAmountValue() const {
    return resolved_our_amount_ ? QVariant::fromValue(*resolved_our_amount_) : QVariant();
  }
  QVariant EditableAmountValue() const { return QVariant::fromValue(editable_amount_); }
  QVariant BankAmountValue() const { return QVariant::fromValue(bank_amount_); }

 signals:
  // An inline edit ended with a change a rule could make: the edited field, the value the rule
  // would match (the initial payee for a category), the new value and the initial payee.
  void RuleSuggestionRequested(quintavel::ConditionField field, const QString& initial_value,
                               const QString& new_value, const QString& initial_payee);

  void choiceChanged();
  void isAcceptedChanged();
  void acceptTooltipChanged();
  void statusChanged();
  void bankBalanceChanged();
  void ourBalanceChanged();
  void diffChanged();
  void resolvedOurAmountChanged();
  void payeeChanged();
  void memoChanged();
  void categoryChanged();
  void isEditingPayeeChanged();
  void isEditingMemoChanged();
  void isEditingCategoryChanged();
  void dateChanged();
  void editableAmountChanged();
  void bankAmountChanged();
  void isPayeeTransformedByRuleChanged();
  void isMemoTransformedByRuleChanged();
  void isCategoryTransformedByRuleChanged();

 private:
  // The note on a matched or status-changed row whose two sides fall on either side of the
  // user's date range; empty otherwise.
  QString CrossFilterNote() const;
  // Runs the check of an inline edit that just ended, before the editing flag is announced.
  void OnEditEnded(ConditionField field);
  void SetEditingFlag(bool& flag, bool editing, const QString& name, ConditionField field);

  ReviewRow row_;
  int index_ = 0;
  quintavel::FilterWindow filter_window_;
  ResolveChoice choice_ = ResolveChoice::Bank;
  QDate date_;
  QString payee_;
  QString memo_;
  std::optional<QString> category_;
  QString initial_payee_;
  QString initial_memo_;
  std::optional<QString> initial_category_;
  std::optional<QString> rule_payee_;
  std::optional<QString> rule_memo_;
  std::optional<QString> rule_category_;
  bool payee_edited_ = false;
  bool memo_edited_ = false;
  bool category_edited_ = false;
  bool rule_applying_ = false;
  bool is_editing_payee_ = false;
  bool is_editing_memo_ = false;
  bool is_editing_category_ = false;
  Decimal bank_amount_;
  Decimal editable_amount_;
  Decimal bank_balance_;
  Decimal our_balance_;
  Decimal diff_;
  std::optional<Decimal> resolved_our_amount_;
};

}  // namespace quintavel
