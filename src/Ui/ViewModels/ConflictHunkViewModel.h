#pragma once

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "Application/ValueObjects/ConflictHunk.h"
#include "Application/ValueObjects/FieldDiff.h"
#include "Application/ValueObjects/HunkChoice.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One conflicting change of a journal file, as a card (ConflictHunkCard.qml): a summary of each
// side, the fields that differ, both texts on request, and the side to keep. The sync screen's
// conflict resolution and the budgeting-service re-import read `Choice` back when they apply.
class ConflictHunkViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the screen that shows the conflict")
  Q_PROPERTY(int choice READ ChoiceNumber NOTIFY choiceChanged FINAL)
  Q_PROPERTY(bool useLocal READ UseLocal WRITE SetUseLocal NOTIFY useLocalChanged FINAL)
  Q_PROPERTY(bool isDetailExpanded READ IsDetailExpanded WRITE SetIsDetailExpanded NOTIFY
                 isDetailExpandedChanged FINAL)
  Q_PROPERTY(QString typeLabel READ TypeLabel CONSTANT FINAL)
  Q_PROPERTY(QString localSummary READ LocalSummary CONSTANT FINAL)
  Q_PROPERTY(QString remoteSummary READ RemoteSummary CONSTANT FINAL)
  // Empty where the side has no text.
  Q_PROPERTY(QString compactOursText READ CompactOursTextOrEmpty CONSTANT FINAL)
  Q_PROPERTY(QString compactTheirsText READ CompactTheirsTextOrEmpty CONSTANT FINAL)
  // One map per changed field: fieldName, localValue, remoteValue.
  Q_PROPERTY(QVariantList changedFields READ ChangedFieldRows CONSTANT FINAL)

 public:
  // `fields` are the hunk's field differences as the caller computed them; a label replaces the
  // standard one made from the hunk's type.
  ConflictHunkViewModel(ConflictHunk hunk, std::vector<FieldDiff> fields,
                        std::optional<QString> type_label = std::nullopt,
                        QObject* parent = nullptr);

  const ConflictHunk& Hunk() const { return hunk_; }
  // The given differences in their order, without the "Payee" row.
  const std::vector<FieldDiff>& ChangedFields() const { return changed_fields_; }

  ConflictChoice Choice() const { return choice_; }
  // True exactly when the local side is kept. Setting it is how the card changes the choice; it
  // is announced even when the choice stays.
  bool UseLocal() const { return choice_ == ConflictChoice::KeepLocal; }
  void SetUseLocal(bool use_local);
  bool IsDetailExpanded() const { return is_detail_expanded_; }
  void SetIsDetailExpanded(bool expanded);

  QString TypeLabel() const;
  QString LocalSummary() const;
  QString RemoteSummary() const;
  // The side's text with every run of two or more spaces made one (line breaks and tabs kept).
  std::optional<QString> CompactOursText() const;
  std::optional<QString> CompactTheirsText() const;

  // The summary of one side: "(deleted)", the text's first line, "date payee amount" of a
  // transaction, "account " and the account of a declaration, or the block's first line.
  static QString Summarize(const std::optional<ParsedBlock>& parsed,
                           const std::optional<QString>& text);

 signals:
  void choiceChanged();
  void useLocalChanged();
  void isDetailExpandedChanged();

 private:
  int ChoiceNumber() const { return static_cast<int>(choice_); }
  QString CompactOursTextOrEmpty() const { return CompactOursText().value_or(QString()); }
  QString CompactTheirsTextOrEmpty() const { return CompactTheirsText().value_or(QString()); }
  QVariantList ChangedFieldRows() const;

  const ConflictHunk hunk_;
  const std::vector<FieldDiff> changed_fields_;
  const std::optional<QString> type_label_;
  ConflictChoice choice_ = ConflictChoice::KeepLocal;
  bool is_detail_expanded_ = false;
};

}  // namespace quintavel
