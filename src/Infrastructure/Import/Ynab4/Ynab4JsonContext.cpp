/*
 * Ties the JSON member names of the YNAB4 files to the fields of their structs and runs the shared
 * reader over a file's bytes. Each MembersOf specialization returns a table that pairs one exact
 * JSON name with one field and the kind of value expected there. ReadMeta, ReadDevice and
 * ReadBudget choose the root type; a List entry names its element type, whose own table describes
 * the elements. The tables are constants, so calls share no changing state.
 */
#include "Infrastructure/Import/Ynab4/Ynab4JsonContext.h"

#include "Infrastructure/Import/Json/JsonMapping.h"

namespace quintavel {

namespace json_mapping {

// MembersOf takes no arguments, so the compiler works out which type is being specialized from the
// return type alone.
template <>
std::span<const Member<Ynab4Meta>> MembersOf() {
  using T = Ynab4Meta;
  // The array must be static: the returned span only points at it, and a local array would be gone
  // once the function returns.
  static constexpr Member<T> members[] = {
      Text<T, &T::RelativeDataFolderName>("relativeDataFolderName")};
  return members;
}

template <>
std::span<const Member<Ynab4Device>> MembersOf() {
  using T = Ynab4Device;
  // The quoted names are the file format and must keep their exact spelling and case; a misspelt
  // one would be skipped as undeclared, and its field would silently keep the default.
  static constexpr Member<T> members[] = {
      Text<T, &T::DeviceGUID>("deviceGUID"), Bool<T, &T::HasFullKnowledge>("hasFullKnowledge"),
      Text<T, &T::Knowledge>("knowledge"), Text<T, &T::ShortDeviceId>("shortDeviceId")};
  return members;
}

template <>
std::span<const Member<Ynab4Account>> MembersOf() {
  using T = Ynab4Account;
  static constexpr Member<T> members[] = {
      Text<T, &T::AccountName>("accountName"), Text<T, &T::EntityId>("entityId"),
      Text<T, &T::AccountType>("accountType"), Bool<T, &T::OnBudget>("onBudget"),
      Bool<T, &T::Hidden>("hidden"),           Bool<T, &T::IsTombstone>("isTombstone")};
  return members;
}

template <>
std::span<const Member<Ynab4SubCategory>> MembersOf() {
  using T = Ynab4SubCategory;
  static constexpr Member<T> members[] = {
      Text<T, &T::Name>("name"), Text<T, &T::EntityId>("entityId"),
      Text<T, &T::MasterCategoryId>("masterCategoryId"), Bool<T, &T::IsTombstone>("isTombstone")};
  return members;
}

// Stands below the table of Ynab4SubCategory, its element type, because a specialization has to be
// declared before any use that would instantiate it. A new nested type needs the same order.
template <>
std::span<const Member<Ynab4MasterCategory>> MembersOf() {
  using T = Ynab4MasterCategory;
  static constexpr Member<T> members[] = {
      Text<T, &T::Name>("name"), Text<T, &T::EntityId>("entityId"),
      List<T, Ynab4SubCategory, &T::SubCategories>("subCategories"),
      Bool<T, &T::IsTombstone>("isTombstone")};
  return members;
}

template <>
std::span<const Member<Ynab4Payee>> MembersOf() {
  using T = Ynab4Payee;
  static constexpr Member<T> members[] = {
      Text<T, &T::Name>("name"), Text<T, &T::EntityId>("entityId"),
      Text<T, &T::TargetAccountId>("targetAccountId"), Bool<T, &T::IsTombstone>("isTombstone")};
  return members;
}

template <>
std::span<const Member<Ynab4SubTransaction>> MembersOf() {
  using T = Ynab4SubTransaction;
  // The table has no "isTombstone" entry, so such a member on a split part would be skipped like
  // any other undeclared one.
  static constexpr Member<T> members[] = {
      Text<T, &T::EntityId>("entityId"),
      Text<T, &T::CategoryId>("categoryId"),
      Number<T, &T::Amount>("amount"),
      Text<T, &T::Memo>("memo"),
      Text<T, &T::PayeeId>("payeeId"),
      Text<T, &T::TargetAccountId>("targetAccountId"),
      Text<T, &T::TransferTransactionId>("transferTransactionId")};
  return members;
}

template <>
std::span<const Member<Ynab4Transaction>> MembersOf() {
  using T = Ynab4Transaction;
  // The date is taken as plain text, so a malformed one does not fail here; it is left to whoever
  // converts the transaction.
  static constexpr Member<T> members[] = {
      Text<T, &T::EntityId>("entityId"),
      Text<T, &T::AccountId>("accountId"),
      Text<T, &T::PayeeId>("payeeId"),
      Text<T, &T::CategoryId>("categoryId"),
      Number<T, &T::Amount>("amount"),
      Text<T, &T::Date>("date"),
      Text<T, &T::Memo>("memo"),
      Text<T, &T::Cleared>("cleared"),
      List<T, Ynab4SubTransaction, &T::SubTransactions>("subTransactions"),
      Text<T, &T::TransferTransactionId>("transferTransactionId"),
      Bool<T, &T::IsTombstone>("isTombstone")};
  return members;
}

template <>
std::span<const Member<Ynab4MonthlySubCategoryBudget>> MembersOf() {
  using T = Ynab4MonthlySubCategoryBudget;
  static constexpr Member<T> members[] = {Text<T, &T::CategoryId>("categoryId"),
                                          Number<T, &T::Budgeted>("budgeted")};
  return members;
}

template <>
std::span<const Member<Ynab4MonthlyBudget>> MembersOf() {
  using T = Ynab4MonthlyBudget;
  static constexpr Member<T> members[] = {
      Text<T, &T::Month>("month"), Text<T, &T::EntityId>("entityId"),
      List<T, Ynab4MonthlySubCategoryBudget, &T::MonthlySubCategoryBudgets>(
          "monthlySubCategoryBudgets")};
  return members;
}

template <>
std::span<const Member<Ynab4Budget>> MembersOf() {
  using T = Ynab4Budget;
  // These five lists are what is kept from the budget file; other members at the root are passed
  // over with their whole value.
  static constexpr Member<T> members[] = {
      List<T, Ynab4Account, &T::Accounts>("accounts"),
      List<T, Ynab4MasterCategory, &T::MasterCategories>("masterCategories"),
      List<T, Ynab4Payee, &T::Payees>("payees"),
      List<T, Ynab4Transaction, &T::Transactions>("transactions"),
      List<T, Ynab4MonthlyBudget, &T::MonthlyBudgets>("monthlyBudgets")};
  return members;
}

}  // namespace json_mapping

std::optional<Ynab4Meta> Ynab4JsonContext::ReadMeta(QByteArrayView utf8) {
  return json_mapping::Read<Ynab4Meta>(utf8, kMaxDepth);
}

std::optional<Ynab4Device> Ynab4JsonContext::ReadDevice(QByteArrayView utf8) {
  return json_mapping::Read<Ynab4Device>(utf8, kMaxDepth);
}

// The declared members nest five levels deep: root object, "transactions" list, transaction,
// "subTransactions" list, part. The limit of 64 therefore leaves ample room.
std::optional<Ynab4Budget> Ynab4JsonContext::ReadBudget(QByteArrayView utf8) {
  return json_mapping::Read<Ynab4Budget>(utf8, kMaxDepth);
}

}  // namespace quintavel
