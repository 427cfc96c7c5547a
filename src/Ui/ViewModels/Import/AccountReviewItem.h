#pragma once

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One account of a journal about to be made from imported data: its top-level group (one of
// AccountTypes) and the rest of its path, both editable.
class AccountReviewItem : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the new-journal account review")
  Q_PROPERTY(
      QString accountType READ AccountType WRITE SetAccountType NOTIFY accountTypeChanged FINAL)
  Q_PROPERTY(
      QString accountName READ AccountName WRITE SetAccountName NOTIFY accountNameChanged FINAL)
  Q_PROPERTY(QString fullPath READ FullPath NOTIFY fullPathChanged FINAL)
  Q_PROPERTY(QStringList accountTypes READ AccountTypes CONSTANT FINAL)
  // The type's place in AccountTypes, for the type box.
  Q_PROPERTY(int accountTypeIndex READ AccountTypeIndex NOTIFY accountTypeChanged FINAL)

 public:
  explicit AccountReviewItem(QObject* parent = nullptr);

  // "Assets", "Liabilities", "Tracking", "Equity": the choices of the type box.
  static const QStringList& AccountTypes();
  // The type is the text before the first ":" when that is one of AccountTypes exactly and the
  // colon is not the first character, the name the rest; otherwise "Assets" and the whole path.
  static AccountReviewItem* FromPath(const QString& path, QObject* parent = nullptr);

  const QString& AccountType() const { return account_type_; }
  void SetAccountType(const QString& type);
  int AccountTypeIndex() const { return static_cast<int>(AccountTypes().indexOf(account_type_)); }
  const QString& AccountName() const { return account_name_; }
  void SetAccountName(const QString& name);
  QString FullPath() const { return account_type_ + u':' + account_name_; }
  // The imported path the row was made from.
  const QString& SourcePath() const { return source_path_; }

 signals:
  void accountTypeChanged();
  void accountNameChanged();
  void fullPathChanged();

 private:
  QString account_type_ = QStringLiteral("Assets");
  QString account_name_;
  QString source_path_;
};

}  // namespace quintavel
