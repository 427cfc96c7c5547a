#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

#include "Domain/Entities/Account.h"

namespace quintavel {

// Which way money moves in a transfer suggestion, seen from the row's account.
enum class TransferDirection {
  To = 0,      // money leaves the row's account
  From = 1,    // money arrives
  ToFrom = 2,  // either way: the row has no amount
};

// One row of the register's payee drop-down. A plain row is a hint; the kinds below are headers
// (PayeeGroup) and the selectable payees (TransferPayee, KnownPayee). The kind travels with the
// value, so rows can be kept in one list and handed to QML as they are.
class AutoCompleteRow {
  Q_GADGET
  QML_VALUE_TYPE(autoCompleteRow)
  Q_PROPERTY(QString text READ GetText CONSTANT FINAL)
  Q_PROPERTY(QString displayText READ ToString CONSTANT FINAL)
  Q_PROPERTY(bool isPayeeGroup READ IsPayeeGroup CONSTANT FINAL)
  Q_PROPERTY(bool isSelectable READ IsPayee CONSTANT FINAL)

 public:
  enum class Kind { Hint, PayeeGroup, TransferPayee, KnownPayee };

  AutoCompleteRow() = default;
  // A hint row.
  explicit AutoCompleteRow(QString text) : Text(std::move(text)) {}

  QString Text;

  Kind RowKind() const { return kind_; }
  bool IsPayeeGroup() const { return kind_ == Kind::PayeeGroup; }
  // A TransferPayee or a KnownPayee: a row the user can choose.
  bool IsPayee() const { return kind_ == Kind::TransferPayee || kind_ == Kind::KnownPayee; }
  // Of a TransferPayee: the account the transfer goes to or comes from, and the direction.
  const std::optional<quintavel::Account>& TransferAccount() const { return account_; }
  std::optional<TransferDirection> Direction() const { return direction_; }

  // What the box writes into its text when the row is chosen: empty for a PayeeGroup.
  QString ToString() const { return IsPayeeGroup() ? QString() : Text; }
  QString GetText() const { return Text; }

  // Same kind and text; a transfer row also the same account and direction.
  bool operator==(const AutoCompleteRow&) const = default;

  static QVariantList ToVariantList(const std::vector<AutoCompleteRow>& rows);

 protected:
  AutoCompleteRow(Kind kind, QString text, std::optional<quintavel::Account> account = {},
                  std::optional<TransferDirection> direction = {})
      : Text(std::move(text)), kind_(kind), account_(std::move(account)), direction_(direction) {}

 private:
  Kind kind_ = Kind::Hint;
  std::optional<quintavel::Account> account_;
  std::optional<TransferDirection> direction_;
};

// A header ("Known Payees") or the hint "Type to search all payees...".
struct PayeeGroup : AutoCompleteRow {
  explicit PayeeGroup(QString text) : AutoCompleteRow(Kind::PayeeGroup, std::move(text)) {}
};

// The base of the selectable rows.
struct Payee : AutoCompleteRow {
 protected:
  using AutoCompleteRow::AutoCompleteRow;
};

// A transfer suggestion whose text is a whole transfer payee ("Transfer To: Savings").
struct TransferPayee : Payee {
  TransferPayee(QString text, quintavel::Account account, TransferDirection direction)
      : Payee(Kind::TransferPayee, std::move(text), std::move(account), direction) {}
};

// A payee used before.
struct KnownPayee : Payee {
  explicit KnownPayee(QString text) : Payee(Kind::KnownPayee, std::move(text)) {}
};

}  // namespace quintavel
