/*
 * Ties the JSON names of the web API's bodies to the fields of their records and offers one
 * template that reads a body into a chosen response type. The macro writes a member table per
 * type; Object and List entries lead from a response to its data, then to the lists and their
 * items. Read starts from the table of the type asked for. Only the response types instantiated at
 * the end can be read from other source files.
 */
#include "Infrastructure/Import/YnabApi/YnabApiJsonContext.h"

#include "Infrastructure/Import/Json/JsonMapping.h"

namespace quintavel {

namespace json_mapping {

// Writes the MembersOf specialization for one type, with T as the short name its entries use. The
// array is static because the returned span points into it. Commas inside template arguments split
// the macro call into more arguments, but __VA_ARGS__ joins them again with their commas, so
// entries with and without outer parentheses both expand correctly.
#define QUINTAVEL_MEMBERS(Type, ...)                      \
  template <>                                             \
  std::span<const Member<Type>> MembersOf() {             \
    using T = Type;                                       \
    static constexpr Member<T> members[] = {__VA_ARGS__}; \
    return members;                                       \
  }

// Item types come before the types that hold them, so a table is declared before an entry could
// need it. Amounts use Integer because the API sends whole milliunits. The name "month" is text in
// YnabMonthSummaryDto and YnabMonthDto but an object in YnabMonthDetailData, so the entry kinds
// there are not interchangeable.
QUINTAVEL_MEMBERS(YnabBudgetDto, Text<T, &T::Id>("id"), Text<T, &T::Name>("name"),
                  Bool<T, &T::Deleted>("deleted"))
QUINTAVEL_MEMBERS(YnabAccountDto, Text<T, &T::Id>("id"), Text<T, &T::Name>("name"),
                  Text<T, &T::Type>("type"), Bool<T, &T::OnBudget>("on_budget"),
                  Bool<T, &T::Closed>("closed"), Bool<T, &T::Deleted>("deleted"),
                  Integer<T, &T::Balance>("balance"))
QUINTAVEL_MEMBERS(YnabSubTransactionDto, Text<T, &T::Id>("id"), Integer<T, &T::Amount>("amount"),
                  Text<T, &T::CategoryName>("category_name"),
                  Text<T, &T::CategoryId>("category_id"), Text<T, &T::Memo>("memo"),
                  Text<T, &T::TransferAccountId>("transfer_account_id"),
                  Bool<T, &T::Deleted>("deleted"))
QUINTAVEL_MEMBERS(YnabTransactionDto, Text<T, &T::Id>("id"), Text<T, &T::Date>("date"),
                  Integer<T, &T::Amount>("amount"), Text<T, &T::PayeeName>("payee_name"),
                  Text<T, &T::CategoryName>("category_name"),
                  Text<T, &T::CategoryId>("category_id"), Text<T, &T::AccountId>("account_id"),
                  Text<T, &T::AccountName>("account_name"),
                  Text<T, &T::TransferAccountId>("transfer_account_id"),
                  Text<T, &T::Cleared>("cleared"), Bool<T, &T::Approved>("approved"),
                  Bool<T, &T::Deleted>("deleted"), Text<T, &T::Memo>("memo"),
                  (List<T, YnabSubTransactionDto, &T::Subtransactions>("subtransactions")))
QUINTAVEL_MEMBERS(YnabCategoryDto, Text<T, &T::Id>("id"), Text<T, &T::Name>("name"),
                  Bool<T, &T::Hidden>("hidden"), Bool<T, &T::Deleted>("deleted"),
                  Integer<T, &T::Budgeted>("budgeted"))
QUINTAVEL_MEMBERS(YnabCategoryGroupDto, Text<T, &T::Id>("id"), Text<T, &T::Name>("name"),
                  Bool<T, &T::Hidden>("hidden"), Bool<T, &T::Deleted>("deleted"),
                  (List<T, YnabCategoryDto, &T::Categories>("categories")))
QUINTAVEL_MEMBERS(YnabMonthSummaryDto, Text<T, &T::Month>("month"), Bool<T, &T::Deleted>("deleted"))
QUINTAVEL_MEMBERS(YnabMonthCategoryDto, Text<T, &T::Id>("id"), Text<T, &T::Name>("name"),
                  Text<T, &T::CategoryGroupId>("category_group_id"),
                  Integer<T, &T::Budgeted>("budgeted"), Bool<T, &T::Hidden>("hidden"),
                  Bool<T, &T::Deleted>("deleted"))
QUINTAVEL_MEMBERS(YnabMonthDto, Text<T, &T::Month>("month"),
                  (List<T, YnabMonthCategoryDto, &T::Categories>("categories")))
QUINTAVEL_MEMBERS(YnabBudgetsData, (List<T, YnabBudgetDto, &T::Budgets>("budgets")))
QUINTAVEL_MEMBERS(YnabAccountsData, (List<T, YnabAccountDto, &T::Accounts>("accounts")))
QUINTAVEL_MEMBERS(YnabTransactionsData,
                  (List<T, YnabTransactionDto, &T::Transactions>("transactions")))
QUINTAVEL_MEMBERS(YnabCategoriesData,
                  (List<T, YnabCategoryGroupDto, &T::CategoryGroups>("category_groups")))
QUINTAVEL_MEMBERS(YnabMonthsData, (List<T, YnabMonthSummaryDto, &T::Months>("months")))
QUINTAVEL_MEMBERS(YnabMonthDetailData, (Object<T, YnabMonthDto, &T::Month>("month")))
QUINTAVEL_MEMBERS(YnabBudgetsResponse, (Object<T, YnabBudgetsData, &T::Data>("data")))
QUINTAVEL_MEMBERS(YnabAccountsResponse, (Object<T, YnabAccountsData, &T::Data>("data")))
QUINTAVEL_MEMBERS(YnabTransactionsResponse, (Object<T, YnabTransactionsData, &T::Data>("data")))
QUINTAVEL_MEMBERS(YnabCategoriesResponse, (Object<T, YnabCategoriesData, &T::Data>("data")))
QUINTAVEL_MEMBERS(YnabMonthsResponse, (Object<T, YnabMonthsData, &T::Data>("data")))
QUINTAVEL_MEMBERS(YnabMonthDetailResponse, (Object<T, YnabMonthDetailData, &T::Data>("data")))

#undef QUINTAVEL_MEMBERS

}  // namespace json_mapping

// The body lives in this source file, so callers elsewhere link only against the instantiations
// below. A new response type needs its own table, a table for every type nested in it, and an
// instantiation line.
template <class T>
std::optional<T> YnabApiJsonContext::Read(QByteArrayView utf8) {
  // No depth is passed, so the default limit of json_mapping::Read applies, unlike the YNAB4
  // reader, which passes its own.
  return json_mapping::Read<T>(utf8);
}

// T is deduced from the return type in each of these lines, which is why Read carries no explicit
// template argument.
template std::optional<YnabBudgetsResponse> YnabApiJsonContext::Read(QByteArrayView);
template std::optional<YnabAccountsResponse> YnabApiJsonContext::Read(QByteArrayView);
template std::optional<YnabTransactionsResponse> YnabApiJsonContext::Read(QByteArrayView);
template std::optional<YnabCategoriesResponse> YnabApiJsonContext::Read(QByteArrayView);
template std::optional<YnabMonthsResponse> YnabApiJsonContext::Read(QByteArrayView);
template std::optional<YnabMonthDetailResponse> YnabApiJsonContext::Read(QByteArrayView);

}  // namespace quintavel
