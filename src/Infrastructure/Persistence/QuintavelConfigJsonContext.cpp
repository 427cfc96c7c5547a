/*
 * Converts the configuration to indented UTF-8 JSON and back. Writing passes one JsonWriter down
 * through a function per record type, and absent values leave no key behind. Reading parses the
 * bytes into a document that keeps the order of its keys, then walks it with matching readers that
 * carry the path reached so far, so that a value of the wrong type ends the reading with a
 * JsonError naming its place. Each key is spelled once in a writer and once in a reader, and the
 * two must agree. Keys no reader asks for are ignored, so they are gone after the next write.
 */
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "Infrastructure/Json/JsonParse.h"

namespace quintavel {

namespace {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Writing

void WriteOptional(JsonWriter& writer, QStringView key, const std::optional<QString>& value) {
  // Absence is written as no key at all, never as null; an empty text is present and is written as
  // "".
  if (value) writer.Key(key).String(*value);
}

// The existing records mark a text that was never given with a null QString.
void WriteNullable(JsonWriter& writer, QStringView key, const QString& value) {
  if (!value.isNull()) writer.Key(key).String(value);
}

void WriteOptional(JsonWriter& writer, QStringView key, const std::optional<bool>& value) {
  // This tests whether there is a value, not whether it is true: false is written, and only an
  // absent one is left out.
  if (value) writer.Key(key).Bool(*value);
}

// Wraps the value in an object of its own, so a port of 22 becomes {"value": 22}. A null text
// still gives the object, as {}, which ReadValueObject turns back into a null text.
template <class ValueObject>
void WriteValueObject(JsonWriter& writer, QStringView key, const ValueObject& value) {
  writer.Key(key).BeginObject();
  if constexpr (std::is_same_v<decltype(value.Value), QString>) {
    WriteNullable(writer, u"value", value.Value);
  } else {
    writer.Key(u"value").Integer(value.Value);
  }
  writer.EndObject();
}

void WriteCondition(JsonWriter& writer, const ConditionDto& condition) {
  writer.BeginObject();
  WriteOptional(writer, u"field", condition.Field);
  WriteOptional(writer, u"op", condition.Op);
  WriteOptional(writer, u"value", condition.Value);
  WriteOptional(writer, u"value2", condition.Value2);
  writer.EndObject();
}

// An empty list is written as [] and so stays distinct from an absent one, which has no key. Each
// level of subgroups nests the output two levels deeper, one for the array and one for the object,
// and the writer is given kMaxDepth as its limit.
void WriteGroup(JsonWriter& writer, const ConditionGroupDto& group) {
  writer.BeginObject();
  writer.Key(u"matchAll").Bool(group.MatchAll);
  if (group.Conditions) {
    writer.Key(u"conditions").BeginArray();
    for (const ConditionDto& condition : *group.Conditions) WriteCondition(writer, condition);
    writer.EndArray();
  }
  if (group.Groups) {
    writer.Key(u"groups").BeginArray();
    for (const ConditionGroupDto& subgroup : *group.Groups) WriteGroup(writer, subgroup);
    writer.EndArray();
  }
  writer.EndObject();
}

void WriteRule(JsonWriter& writer, const RuleDto& rule) {
  writer.BeginObject();
  WriteOptional(writer, u"name", rule.Name);
  if (rule.Conditions) {
    // Only the key is written here. WriteGroup writes the braces itself, because it also writes
    // groups that stand in an array without a key.
    writer.Key(u"conditions");
    WriteGroup(writer, *rule.Conditions);
  }
  if (rule.Actions) {
    writer.Key(u"actions").BeginArray();
    for (const ActionDto& action : *rule.Actions) {
      writer.BeginObject();
      WriteOptional(writer, u"type", action.Type);
      WriteOptional(writer, u"value", action.Value);
      writer.EndObject();
    }
    writer.EndArray();
  }
  writer.EndObject();
}

// The keys every remote has. Git-backed kinds write "isGitBacked" before "id", file stores after.
template <class Kind>
void WriteRemoteCommon(JsonWriter& writer, const Kind& remote) {
  // The flag follows from the kind alone. The reader does not look at it, since the tag already
  // settles which kind is built.
  if constexpr (Kind::IsGitBacked) {
    writer.Key(u"isGitBacked").Bool(true);
    WriteNullable(writer, u"id", remote.Id);
  } else {
    WriteNullable(writer, u"id", remote.Id);
    writer.Key(u"isGitBacked").Bool(false);
  }
  WriteOptional(writer, u"corsProxyUrl", remote.CorsProxyUrl);
}

void WriteRemote(JsonWriter& writer, const SyncConfig& remote) {
  writer.BeginObject();
  // The tag has to be the first key, because ReadTag refuses an object that begins with any other.
  writer.Key(u"$type").String(QString(remote.Tag()));
  std::visit(
      [&writer](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        // The branches are chosen at compile time, as each kind has only its own fields. A new
        // kind needs a branch here and one in ReadRemote.
        if constexpr (std::is_same_v<Kind, GitHubSyncConfig>) {
          WriteValueObject(writer, u"repo", kind.Repo);
          WriteOptional(writer, u"oAuthClientId", kind.OAuthClientId);
        } else if constexpr (std::is_same_v<Kind, GitLabSyncConfig> ||
                             std::is_same_v<Kind, GiteaSyncConfig>) {
          WriteValueObject(writer, u"server", kind.Server);
          WriteValueObject(writer, u"repo", kind.Repo);
          WriteOptional(writer, u"oAuthClientId", kind.OAuthClientId);
        } else if constexpr (std::is_same_v<Kind, GenericGitSyncConfig>) {
          WriteValueObject(writer, u"remoteUrl", kind.RemoteUrl);
        } else if constexpr (std::is_same_v<Kind, S3SyncConfig>) {
          WriteValueObject(writer, u"endpoint", kind.Endpoint);
          WriteValueObject(writer, u"bucket", kind.Bucket);
          WriteValueObject(writer, u"region", kind.Region);
          WriteValueObject(writer, u"prefix", kind.Prefix);
        } else if constexpr (std::is_same_v<Kind, WebDavSyncConfig>) {
          WriteValueObject(writer, u"server", kind.Server);
          WriteValueObject(writer, u"path", kind.Path);
        } else if constexpr (std::is_same_v<Kind, SftpSyncConfig>) {
          WriteValueObject(writer, u"host", kind.Host);
          WriteValueObject(writer, u"port", kind.Port);
          WriteValueObject(writer, u"path", kind.Path);
          WriteValueObject(writer, u"username", kind.Username);
        } else {
          // Stops the build when a kind without a branch is added, instead of letting it be
          // written as this last one.
          static_assert(std::is_same_v<Kind, DropboxSyncConfig>);
          WriteValueObject(writer, u"path", kind.Path);
        }
        WriteRemoteCommon(writer, kind);
      },
      remote.Value());
  writer.EndObject();
}

void WriteAccountMap(JsonWriter& writer, const AccountMap& map) {
  writer.BeginObject();
  writer.Key(u"$type").String(QString(map.Tag()));
  std::visit(
      [&writer](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        // The other kinds have no keys of their own and write just the common ones below. Nothing
        // stops the build here when a new kind brings its own fields, so they need a branch added
        // by hand.
        if constexpr (std::is_same_v<Kind, AccountMap::SimpleFin>) {
          writer.Key(u"isEnabled").Bool(kind.IsEnabled);
        } else if constexpr (std::is_same_v<Kind, AccountMap::Harrowmint>) {
          WriteOptional(writer, u"accountFilter", kind.AccountFilter);
          WriteOptional(writer, u"scriptPath", kind.ScriptPath);
        }
        WriteNullable(writer, u"sourceAccountKey", kind.SourceAccountKey);
        WriteNullable(writer, u"displayName", kind.DisplayName);
        WriteOptional(writer, u"quintavelAccount", kind.QuintavelAccount);
      },
      map.Value());
  writer.EndObject();
}

void WriteProfile(JsonWriter& writer, const BankFileImportProfileDto& profile) {
  writer.BeginObject();
  WriteOptional(writer, u"accountPath", profile.AccountPath);
  // The delimiter is a single UTF-16 unit, viewed in place as a text of length 1.
  if (profile.Delimiter) writer.Key(u"delimiter").String(QStringView(&*profile.Delimiter, 1));
  WriteOptional(writer, u"dateFormat", profile.DateFormat);
  WriteOptional(writer, u"invertAmounts", profile.InvertAmounts);
  WriteOptional(writer, u"useSplitAmounts", profile.UseSplitAmounts);
  if (profile.ColumnMappings) {
    writer.Key(u"columnMappings").BeginObject();
    // The column headers themselves are the keys, written in the order the profile holds them.
    for (const auto& [header, role] : *profile.ColumnMappings) writer.Key(header).String(role);
    writer.EndObject();
  }
  writer.EndObject();
}

// Leaves out the key for an absent list and writes [] for an empty one. `write_item` must write
// exactly one complete value for each item.
template <class T, class WriteItem>
void WriteList(JsonWriter& writer, QStringView key, const std::optional<std::vector<T>>& items,
               WriteItem write_item) {
  if (!items) return;
  writer.Key(key).BeginArray();
  for (const T& item : *items) write_item(writer, item);
  writer.EndArray();
}

// ---------------------------------------------------------------------------------------------
// Reading

[[noreturn]] void Fail(const QString& path, QStringView expected) {
  // A bad port in the first remote reads "The JSON value could not be converted to Int32. Path:
  // $.remotes[0].port.value". Both texts are filled in by one call, so a "%1" inside the path,
  // which can hold a column header from the document, is not replaced in its turn.
  throw JsonError(
      QStringLiteral("The JSON value could not be converted to %1. Path: %2").arg(expected, path));
}

// "$.rules[2]" and "name" give "$.rules[2].name". The path serves messages only, so a dot inside a
// key is not escaped.
QString Member(const QString& path, std::string_view key) {
  return path + u'.' + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

QString Element(const QString& path, std::size_t index) {
  return path + u'[' + QString::number(index) + u']';
}

// A present string, never a null QString even when empty (null marks absence in our records).
QString ToQString(const std::string& text) {
  if (text.empty()) return QString(0, QChar());
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives a null pointer for a missing key, but a valid pointer to a null value for a key written as
// null; callers that treat both as absent must test for both. The pointer leads into the document,
// which has to outlive it.
const Json* Find(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A member that may be absent: missing or null gives nothing, else it must be a string.
std::optional<QString> ReadOptionalString(const Json& object, std::string_view key,
                                          const QString& path) {
  const Json* value = Find(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) Fail(Member(path, key), u"String");
  return ToQString(value->get_ref<const std::string&>());
}

// As above, for the records that mark absence with a null QString.
QString ReadNullableString(const Json& object, std::string_view key, const QString& path) {
  return ReadOptionalString(object, key, path).value_or(QString());
}

std::optional<bool> ReadOptionalBool(const Json& object, std::string_view key,
                                     const QString& path) {
  const Json* value = Find(object, key);
  // A null counts as absent here, while ReadRequiredBool refuses it.
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) Fail(Member(path, key), u"Boolean");
  return value->get<bool>();
}

// A boolean that is always written: missing gives `missing`, null is an error.
bool ReadRequiredBool(const Json& object, std::string_view key, const QString& path, bool missing) {
  const Json* value = Find(object, key);
  // The caller picks the value for a missing key: "matchAll" falls back to false, "isEnabled" to
  // true.
  if (value == nullptr) return missing;
  if (!value->is_boolean()) Fail(Member(path, key), u"Boolean");
  return value->get<bool>();
}

// Called before a value's members are read. Find reports each key of a non-object as missing, so
// without this check a rule given as the number 5 would read as a rule with nothing in it.
void RequireObject(const Json& value, const QString& path, QStringView type) {
  if (!value.is_object()) Fail(path, type);
}

// A list member: missing or null gives nothing; elements must be objects, each read by `read`.
template <class T, class ReadItem>
std::optional<std::vector<T>> ReadList(const Json& object, std::string_view key,
                                       const QString& path, QStringView item_type,
                                       ReadItem read_item) {
  const Json* value = Find(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  const QString list_path = Member(path, key);
  if (!value->is_array()) Fail(list_path, u"List");
  std::vector<T> items;
  items.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const QString item_path = Element(list_path, i);
    // One element of the wrong type fails the whole document; no element is skipped. The path
    // names it by its index from zero, as in "$.rules[1]".
    RequireObject((*value)[i], item_path, item_type);
    items.push_back(read_item((*value)[i], item_path));
  }
  return items;
}

template <class ValueObject>
ValueObject ReadValueObject(const Json& object, std::string_view key, const QString& path,
                            QStringView type) {
  const Json* value = Find(object, key);
  // A missing key gives the default value object, but null is an error, unlike for the optional
  // texts, because the writer puts an object here each time.
  if (value == nullptr) return ValueObject{};
  const QString object_path = Member(path, key);
  RequireObject(*value, object_path, type);
  // The type of the wrapped field decides how "value" is read: a text may be missing or null, a
  // number may be missing but not null.
  if constexpr (std::is_same_v<decltype(ValueObject::Value), QString>) {
    return ValueObject{ReadNullableString(*value, "value", object_path)};
  } else {
    const Json* number = Find(*value, "value");
    if (number == nullptr) return ValueObject{};
    const QString number_path = Member(object_path, "value");
    // True for signed and unsigned integers, but not for a number written with a fraction: 22.0 is
    // refused although its value is whole.
    if (number->is_number_integer()) {
      // Signed and unsigned integers alike must fit 32 bits.
      if (number->is_number_unsigned()) {
        // The unsigned case is kept apart because a value beyond the signed 64-bit range would
        // change when read as signed. 2147483647 is accepted; 2147483648 falls through to the
        // failure below.
        const auto n = number->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
          return ValueObject{static_cast<std::int32_t>(n)};
        }
      } else {
        const auto n = number->get<std::int64_t>();
        if (n >= std::numeric_limits<std::int32_t>::min() &&
            n <= std::numeric_limits<std::int32_t>::max()) {
          return ValueObject{static_cast<std::int32_t>(n)};
        }
      }
    }
    // Reached by whatever did not return above: an integer out of range, a fraction, a text or
    // null.
    Fail(number_path, u"Int32");
  }
}

// The texts are taken as they stand; a field or operator name that means nothing is no error at
// this point.
ConditionDto ReadCondition(const Json& object, const QString& path) {
  return ConditionDto{
      .Field = ReadOptionalString(object, "field", path),
      .Op = ReadOptionalString(object, "op", path),
      .Value = ReadOptionalString(object, "value", path),
      .Value2 = ReadOptionalString(object, "value2", path),
  };
}

// Calls itself through ReadList for the subgroups. The recursion is bounded because Deserialize
// parses with a depth limit before any reader runs.
ConditionGroupDto ReadGroup(const Json& object, const QString& path) {
  return ConditionGroupDto{
      .MatchAll = ReadRequiredBool(object, "matchAll", path, false),
      .Conditions =
          ReadList<ConditionDto>(object, "conditions", path, u"ConditionDto", ReadCondition),
      .Groups =
          ReadList<ConditionGroupDto>(object, "groups", path, u"ConditionGroupDto", ReadGroup),
  };
}

ActionDto ReadAction(const Json& object, const QString& path) {
  return ActionDto{
      .Type = ReadOptionalString(object, "type", path),
      .Value = ReadOptionalString(object, "value", path),
  };
}

RuleDto ReadRule(const Json& object, const QString& path) {
  RuleDto rule{.Name = ReadOptionalString(object, "name", path)};
  // The conditions are one object and not a list, so the test for missing or null that ReadList
  // makes is made here.
  if (const Json* conditions = Find(object, "conditions");
      conditions != nullptr && !conditions->is_null()) {
    const QString group_path = Member(path, "conditions");
    RequireObject(*conditions, group_path, u"ConditionGroupDto");
    rule.Conditions = ReadGroup(*conditions, group_path);
  }
  rule.Actions = ReadList<ActionDto>(object, "actions", path, u"ActionDto", ReadAction);
  return rule;
}

// The kind's tag: "$type" must be the object's first key, a string, and one of `tags`.
QString ReadTag(const Json& object, const QString& path, QStringView type) {
  // The test for an empty object comes first, as there would be no first key to look at. The
  // document type keeps the keys in the order of the text, which gives "first" its meaning: {"id":
  // "x", "$type": "..."} is refused although the tag is there.
  if (object.empty() || object.begin().key() != "$type") {
    throw JsonError(
        QStringLiteral("The first property of a %1 must be \"$type\" naming its kind. Path: %2")
            .arg(type, path));
  }
  const Json& tag = object.begin().value();
  if (!tag.is_string()) Fail(Member(path, "$type"), u"String");
  // A tag that names no kind passes here; the caller reports it through FailTag once none of its
  // comparisons has matched.
  return QString::fromStdString(tag.get<std::string>());
}

// Never returns, which lets ReadRemote and ReadAccountMap end with this call in place of a value.
[[noreturn]] void FailTag(const QString& tag, const QString& path, QStringView type) {
  throw JsonError(QStringLiteral("The kind \"%1\" is not a known %2. Path: %3")
                      .arg(tag, type, Member(path, "$type")));
}

// Completes a kind whose own fields are already filled in. The caller reads those while building
// the argument, so an error in them is reported before one in the common keys.
template <class Kind>
Kind ReadRemoteCommon(Kind kind, const Json& object, const QString& path) {
  kind.Id = ReadNullableString(object, "id", path);
  kind.CorsProxyUrl = ReadOptionalString(object, "corsProxyUrl", path);
  return kind;
}

SyncConfig ReadRemote(const Json& object, const QString& path) {
  const QString tag = ReadTag(object, path, u"SyncConfig");
  if (tag == GitHubSyncConfig::kTag) {
    return ReadRemoteCommon(
        GitHubSyncConfig{.Repo = ReadValueObject<RepoName>(object, "repo", path, u"RepoName"),
                         .OAuthClientId = ReadOptionalString(object, "oAuthClientId", path)},
        object, path);
  }
  // These two kinds have the same keys, so the values are read once and the tag then picks the
  // type that receives them.
  if (tag == GitLabSyncConfig::kTag || tag == GiteaSyncConfig::kTag) {
    const auto server = ReadValueObject<ServerUrl>(object, "server", path, u"ServerUrl");
    const auto repo = ReadValueObject<RepoName>(object, "repo", path, u"RepoName");
    const auto client_id = ReadOptionalString(object, "oAuthClientId", path);
    if (tag == GitLabSyncConfig::kTag) {
      return ReadRemoteCommon(
          GitLabSyncConfig{.Server = server, .Repo = repo, .OAuthClientId = client_id}, object,
          path);
    }
    return ReadRemoteCommon(
        GiteaSyncConfig{.Server = server, .Repo = repo, .OAuthClientId = client_id}, object, path);
  }
  if (tag == GenericGitSyncConfig::kTag) {
    return ReadRemoteCommon(GenericGitSyncConfig{.RemoteUrl = ReadValueObject<ServerUrl>(
                                                     object, "remoteUrl", path, u"ServerUrl")},
                            object, path);
  }
  if (tag == S3SyncConfig::kTag) {
    return ReadRemoteCommon(
        S3SyncConfig{.Endpoint = ReadValueObject<ServerUrl>(object, "endpoint", path, u"ServerUrl"),
                     .Bucket = ReadValueObject<BucketName>(object, "bucket", path, u"BucketName"),
                     .Region = ReadValueObject<AwsRegion>(object, "region", path, u"AwsRegion"),
                     .Prefix = ReadValueObject<RemotePath>(object, "prefix", path, u"RemotePath")},
        object, path);
  }
  if (tag == WebDavSyncConfig::kTag) {
    return ReadRemoteCommon(
        WebDavSyncConfig{.Server = ReadValueObject<ServerUrl>(object, "server", path, u"ServerUrl"),
                         .Path = ReadValueObject<RemotePath>(object, "path", path, u"RemotePath")},
        object, path);
  }
  if (tag == SftpSyncConfig::kTag) {
    return ReadRemoteCommon(
        SftpSyncConfig{
            .Host = ReadValueObject<ServerUrl>(object, "host", path, u"ServerUrl"),
            .Port = ReadValueObject<SftpPort>(object, "port", path, u"SftpPort"),
            .Path = ReadValueObject<RemotePath>(object, "path", path, u"RemotePath"),
            .Username = ReadValueObject<Username>(object, "username", path, u"Username")},
        object, path);
  }
  if (tag == DropboxSyncConfig::kTag) {
    return ReadRemoteCommon(
        DropboxSyncConfig{.Path = ReadValueObject<RemotePath>(object, "path", path, u"RemotePath")},
        object, path);
  }
  // Tags are compared exactly, case included, so a different spelling of a known kind ends here
  // too.
  FailTag(tag, path, u"SyncConfig");
}

// The counterpart of the three common keys that WriteAccountMap puts last. A missing account stays
// an absent optional, while the other two become null texts.
template <class Kind>
Kind ReadMapCommon(Kind kind, const Json& object, const QString& path) {
  kind.SourceAccountKey = ReadNullableString(object, "sourceAccountKey", path);
  kind.DisplayName = ReadNullableString(object, "displayName", path);
  kind.QuintavelAccount = ReadOptionalString(object, "quintavelAccount", path);
  return kind;
}

AccountMap ReadAccountMap(const Json& object, const QString& path) {
  const QString tag = ReadTag(object, path, u"AccountMap");
  if (tag == AccountMap::SimpleFin::kTag) {
    // A map without "isEnabled" counts as enabled.
    return ReadMapCommon(
        AccountMap::SimpleFin{.IsEnabled = ReadRequiredBool(object, "isEnabled", path, true)},
        object, path);
  }
  if (tag == AccountMap::Harrowmint::kTag) {
    return ReadMapCommon(
        AccountMap::Harrowmint{.AccountFilter = ReadOptionalString(object, "accountFilter", path),
                               .ScriptPath = ReadOptionalString(object, "scriptPath", path)},
        object, path);
  }
  // This kind and the three after it have no keys of their own, so a default value is completed
  // with the common ones.
  if (tag == AccountMap::YnabCsv::kTag) return ReadMapCommon(AccountMap::YnabCsv{}, object, path);
  if (tag == AccountMap::YnabApi::kTag) return ReadMapCommon(AccountMap::YnabApi{}, object, path);
  if (tag == AccountMap::Ynab4::kTag) return ReadMapCommon(AccountMap::Ynab4{}, object, path);
  if (tag == AccountMap::Hledger::kTag) return ReadMapCommon(AccountMap::Hledger{}, object, path);
  FailTag(tag, path, u"AccountMap");
}

BankFileImportProfileDto ReadProfile(const Json& object, const QString& path) {
  BankFileImportProfileDto profile{.AccountPath = ReadOptionalString(object, "accountPath", path)};
  if (const auto delimiter = ReadOptionalString(object, "delimiter", path)) {
    // The length is counted in UTF-16 units: ";" and a tab pass, while "", ";;" and a character
    // that takes two units, such as an emoji, fail.
    if (delimiter->size() != 1) Fail(Member(path, "delimiter"), u"Char");
    profile.Delimiter = delimiter->at(0);
  }
  profile.DateFormat = ReadOptionalString(object, "dateFormat", path);
  profile.InvertAmounts = ReadOptionalBool(object, "invertAmounts", path);
  profile.UseSplitAmounts = ReadOptionalBool(object, "useSplitAmounts", path);
  if (const Json* mappings = Find(object, "columnMappings");
      mappings != nullptr && !mappings->is_null()) {
    const QString mappings_path = Member(path, "columnMappings");
    RequireObject(*mappings, mappings_path, u"Dictionary");
    // Collected as a list of pairs, so the columns keep the order they have in the document.
    BankFileImportProfile::ColumnMapping columns;
    for (const auto& [header, role] : mappings->items()) {
      // A role that is null is an error here, unlike in the optional texts: each header must come
      // with a role.
      if (!role.is_string()) Fail(Member(mappings_path, header), u"String");
      columns.emplace_back(ToQString(header), ToQString(role.get_ref<const std::string&>()));
    }
    profile.ColumnMappings = std::move(columns);
  }
  return profile;
}

QString ParserMessage(const nlohmann::json::exception& error) {
  // Drop the library's "[json.exception.parse_error.101] " prefix; the rest says what and where.
  QString message = QString::fromUtf8(error.what());
  if (message.startsWith(u'[')) {
    const qsizetype end = message.indexOf(QStringLiteral("] "));
    if (end >= 0) message = message.mid(end + 2);
  }
  return message;
}

}  // namespace

QByteArray QuintavelConfigJsonContext::Serialize(const QuintavelConfig& config) {
  // Deserialize reads with the same depth limit. The order of the calls below is the order of the
  // keys in the output.
  JsonWriter writer(JsonWriter::Style::Indented, kMaxDepth);
  writer.BeginObject();
  WriteList(writer, u"rules", config.Rules, WriteRule);
  WriteList(writer, u"remotes", config.Remotes, WriteRemote);
  WriteOptional(writer, u"currencySymbol", config.CurrencySymbol);
  WriteOptional(writer, u"currencyPosition", config.CurrencyPosition);
  WriteOptional(writer, u"applyRulesOnImport", config.ApplyRulesOnImport);
  WriteList(writer, u"bankFileImportProfiles", config.BankFileImportProfiles, WriteProfile);
  WriteList(writer, u"accountMaps", config.AccountMaps, WriteAccountMap);
  WriteOptional(writer, u"autoFetchInterval", config.AutoFetchInterval);
  WriteOptional(writer, u"lastPriceFetch", config.LastPriceFetch);
  WriteOptional(writer, u"costBasisMethod", config.CostBasisMethod);
  writer.EndObject();
  return writer.ToUtf8();
}

std::optional<QuintavelConfig> QuintavelConfigJsonContext::Deserialize(QByteArrayView bytes) {
  Json document;
  try {
    document = json::ParseWithDepthLimit<Json>(
        bytes, kMaxDepth,
        QStringLiteral("The document is nested deeper than the maximum of %1 levels."));
  } catch (const nlohmann::json::exception& error) {
    // Errors of the library are turned into JsonError, so broken syntax reaches the caller as the
    // same type as a value of the wrong kind.
    throw JsonError(ParserMessage(error));
  }

  // Must come before the object check, which would refuse null. A document holding just null gives
  // no configuration, while {} gives one with each member absent.
  if (document.is_null()) return std::nullopt;
  // The start of each path in the messages; the readers append member names and indexes to it on
  // the way down.
  const QString root = QStringLiteral("$");
  RequireObject(document, root, u"QuintavelConfig");
  return QuintavelConfig{
      .Rules = ReadList<RuleDto>(document, "rules", root, u"RuleDto", ReadRule),
      .Remotes = ReadList<SyncConfig>(document, "remotes", root, u"SyncConfig", ReadRemote),
      .CurrencySymbol = ReadOptionalString(document, "currencySymbol", root),
      .CurrencyPosition = ReadOptionalString(document, "currencyPosition", root),
      .ApplyRulesOnImport = ReadOptionalBool(document, "applyRulesOnImport", root),
      .BankFileImportProfiles = ReadList<BankFileImportProfileDto>(
          document, "bankFileImportProfiles", root, u"BankFileImportProfileDto", ReadProfile),
      .AccountMaps =
          ReadList<AccountMap>(document, "accountMaps", root, u"AccountMap", ReadAccountMap),
      .AutoFetchInterval = ReadOptionalString(document, "autoFetchInterval", root),
      .LastPriceFetch = ReadOptionalString(document, "lastPriceFetch", root),
      .CostBasisMethod = ReadOptionalString(document, "costBasisMethod", root),
  };
}

}  // namespace quintavel
