#include "Infrastructure/Import/SimpleFin/SimpleFinJsonContext.h"

#include <nlohmann/json.hpp>

#include "Common/JsonWriter.h"
#include "Infrastructure/Json/JsonParse.h"

namespace quintavel {

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const QString& path, QStringView expected) {
  throw JsonError(QStringLiteral("The JSON value at %1 is not %2.").arg(path, expected));
}

const Json* Member(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

QString At(const QString& path, const char* name) {
  return path + u'.' + QString::fromLatin1(name);
}

std::optional<QString> ReadString(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) Fail(At(path, name), u"a string");
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// An array member: nothing for absent or null, else its elements.
const Json* ReadArray(const Json& object, const char* name, const QString& path) {
  const Json* value = Member(object, name);
  if (!value || value->is_null()) return nullptr;
  if (!value->is_array()) Fail(At(path, name), u"an array");
  return value;
}

void RequireObject(const Json& value, const QString& path) {
  if (!value.is_object()) Fail(path, u"an object");
}

SimpleFinTransactionDto ReadTransaction(const Json& object, const QString& path) {
  RequireObject(object, path);
  SimpleFinTransactionDto dto{.Id = ReadString(object, "id", path),
                              .Amount = ReadString(object, "amount", path),
                              .Description = ReadString(object, "description", path),
                              .Payee = ReadString(object, "payee", path)};
  if (const Json* posted = Member(object, "posted")) {
    if (posted->is_number_integer()) {
      dto.Posted = posted->get<std::int64_t>();
    } else if (posted->is_number_unsigned() &&
               posted->get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      dto.Posted = static_cast<std::int64_t>(posted->get<std::uint64_t>());
    } else {
      Fail(At(path, "posted"), u"a whole number of seconds");
    }
  }
  if (const Json* pending = Member(object, "pending"); pending && !pending->is_null()) {
    if (!pending->is_boolean()) Fail(At(path, "pending"), u"true or false");
    dto.Pending = pending->get<bool>();
  }
  return dto;
}

SimpleFinAccountDto ReadAccount(const Json& object, const QString& path) {
  RequireObject(object, path);
  SimpleFinAccountDto dto{.Id = ReadString(object, "id", path),
                          .Name = ReadString(object, "name", path),
                          .Balance = ReadString(object, "balance", path),
                          .Currency = ReadString(object, "currency", path)};
  if (const Json* org = Member(object, "org"); org && !org->is_null()) {
    RequireObject(*org, At(path, "org"));
    dto.Org = SimpleFinOrgDto{.Name = ReadString(*org, "name", At(path, "org"))};
  }
  if (const Json* transactions = ReadArray(object, "transactions", path)) {
    for (std::size_t i = 0; i < transactions->size(); ++i) {
      dto.Transactions.push_back(ReadTransaction(
          (*transactions)[i], At(path, "transactions") + QStringLiteral("[%1]").arg(i)));
    }
  }
  return dto;
}

}  // namespace

std::optional<SimpleFinAccountSetResponse> SimpleFinJsonContext::Deserialize(QByteArrayView bytes) {
  Json document;
  try {
    document = json::ParseWithDepthLimit<Json>(
        bytes, kMaxDepth,
        QStringLiteral("The document is nested deeper than the maximum of %1 levels."));
  } catch (const Json::exception& error) {
    throw JsonError(QStringLiteral("The response is not valid JSON: ") +
                    QString::fromUtf8(error.what()));
  }
  if (document.is_null()) return std::nullopt;
  const QString root = QStringLiteral("$");
  RequireObject(document, root);
  SimpleFinAccountSetResponse response;
  if (const Json* errors = ReadArray(document, "errors", root)) {
    for (std::size_t i = 0; i < errors->size(); ++i) {
      const Json& entry = (*errors)[i];
      if (entry.is_null()) {
        response.Errors.emplace_back();
      } else if (entry.is_string()) {
        response.Errors.push_back(QString::fromStdString(entry.get_ref<const std::string&>()));
      } else {
        Fail(QStringLiteral("$.errors[%1]").arg(i), u"a string");
      }
    }
  }
  if (const Json* accounts = ReadArray(document, "accounts", root)) {
    for (std::size_t i = 0; i < accounts->size(); ++i) {
      response.Accounts.push_back(
          ReadAccount((*accounts)[i], QStringLiteral("$.accounts[%1]").arg(i)));
    }
  }
  return response;
}

}  // namespace quintavel
