#pragma once

#include <QtQml/qqmlregistration.h>

#include <QSet>
#include <QString>
#include <memory>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One source account of the account-mapping step and the journal account it goes to. The source
// account is shown, never edited; the target is the user's. IsNew marks a target the journal
// does not have yet (names compared ignoring letter case).
class AccountMappingRowViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the account-mapping step")
  Q_PROPERTY(QString sourceAccount READ SourceAccount CONSTANT FINAL)
  Q_PROPERTY(QString sourceKey READ SourceKey CONSTANT FINAL)
  Q_PROPERTY(QString targetAccount READ TargetAccount WRITE SetTargetAccount NOTIFY
                 targetAccountChanged FINAL)
  Q_PROPERTY(bool isNew READ IsNew NOTIFY isNewChanged FINAL)

 public:
  // The existing journal account names, case-folded; one set shared by the rows of a step.
  using NameSet = std::shared_ptr<const QSet<QString>>;

  // Without a set of existing names every non-blank target is new.
  explicit AccountMappingRowViewModel(QString source_account = {}, QString source_key = {},
                                      QString target_account = {}, NameSet existing = nullptr,
                                      QObject* parent = nullptr);

  const QString& SourceAccount() const { return source_account_; }
  const QString& SourceKey() const { return source_key_; }
  const QString& TargetAccount() const { return target_account_; }
  void SetTargetAccount(const QString& target);
  bool IsNew() const;

 signals:
  void targetAccountChanged();
  void isNewChanged();

 private:
  QString source_account_;
  QString source_key_;
  QString target_account_;
  NameSet existing_;
};

}  // namespace quintavel
