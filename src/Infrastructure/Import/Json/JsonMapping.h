#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Exceptions.h"
#include "Infrastructure/Import/Json/JsonTextTree.h"

// Reads JSON documents straight into plain structs in one pass, without a document tree. Each
// struct T lists its members once, as a span of json_mapping::Member<T> returned by a
// specialisation of json_mapping::MembersOf<T>(); the kinds of member (texts, booleans, exact
// decimals, 64-bit integers, lists and nested structs) fix how strictly each value is read.
//
// Shared rules: strict JSON (no comments, no trailing commas); member names matched exactly, in
// any order; members a struct does not declare are skipped with their whole value; a missing
// member keeps the struct's default; null is accepted for texts, lists and nested structs and
// reads as no value; a boolean must be true or false. A fault throws TextFormatError naming where
// it is ("The JSON value at $.data.accounts[3].balance is not a whole number."). The literal null
// as the whole document gives no object.
namespace quintavel::json_mapping {

// One value that is not a container, as the reader hands it over.
struct Scalar {
  using Kind = JsonTextNode::Kind;  // never Array or Object here
  Kind kind = Kind::Null;
  bool flag = false;
  const QString* text = nullptr;  // a number's text or a string's value
};

[[noreturn]] void Misfit(const QString& path, QStringView expected);

// A JSON number literal, exactly as the grammar allows it.
bool IsJsonNumber(QStringView text);

// A JSON number's text as an exact decimal; nothing beyond the decimal range.
std::optional<Decimal> DecimalFromJsonText(const QString& text);

// A number's text as the reader writes a whole number in the signed (or unsigned) 64-bit range.
std::optional<std::int64_t> Int64FromJsonText(const QString& text);
std::optional<std::uint64_t> UInt64FromJsonText(const QString& text);

// A frame of the reading: the container being filled.
class Frame {
 public:
  explicit Frame(const Frame* parent) : parent_(parent) {}
  virtual ~Frame() = default;

  virtual void Key(const QString&) {}
  // A value that is not a container arrives for the current member or element.
  virtual void Value(const Scalar& value) = 0;
  // A container opens for the current member or element; nullptr skips it whole.
  virtual std::unique_ptr<Frame> Open(bool object) = 0;

  // Where this frame's container stands, and where its current member or element stands.
  QString Path() const { return parent_ ? parent_->ChildPath() : QStringLiteral("$"); }
  virtual QString ChildPath() const = 0;

 private:
  const Frame* parent_;
};

template <class T>
struct Member {
  const char* name;
  void (*value)(T&, const Scalar&, const QString& path);
  std::unique_ptr<Frame> (*open)(T&, bool object, const Frame* frame);
};

// Specialised for every struct that is read.
template <class T>
std::span<const Member<T>> MembersOf();

template <class T>
class ObjectFrame final : public Frame {
 public:
  ObjectFrame(T* target, const Frame* parent)
      : Frame(parent), target_(target), members_(MembersOf<T>()) {}

  void Key(const QString& name) override {
    current_ = nullptr;
    for (const Member<T>& member : members_) {
      if (name == QLatin1String(member.name)) {
        current_ = &member;
        break;
      }
    }
  }
  void Value(const Scalar& value) override {
    if (current_) current_->value(*target_, value, ChildPath());
  }
  std::unique_ptr<Frame> Open(bool object) override {
    if (!current_) return nullptr;
    return current_->open(*target_, object, this);
  }
  QString ChildPath() const override {
    return Path() + u'.' + QString::fromLatin1(current_ ? current_->name : "");
  }

 private:
  T* target_;
  std::span<const Member<T>> members_;
  const Member<T>* current_ = nullptr;
};

template <class T>
class ListFrame final : public Frame {
 public:
  ListFrame(std::vector<T>* target, const Frame* parent) : Frame(parent), target_(target) {}

  void Value(const Scalar&) override { Misfit(NextPath(), u"an object"); }
  std::unique_ptr<Frame> Open(bool object) override {
    if (!object) Misfit(NextPath(), u"an object");
    target_->emplace_back();
    return std::make_unique<ObjectFrame<T>>(&target_->back(), this);
  }
  QString ChildPath() const override {
    return Path() + u'[' + QString::number(target_->size() - 1) + u']';
  }

 private:
  QString NextPath() const { return Path() + u'[' + QString::number(target_->size()) + u']'; }

  std::vector<T>* target_;
};

template <class T>
class RootFrame final : public Frame {
 public:
  explicit RootFrame(std::optional<T>* target) : Frame(nullptr), target_(target) {}

  void Value(const Scalar& value) override {
    if (value.kind != Scalar::Kind::Null) Misfit(QStringLiteral("$"), u"an object");
  }
  std::unique_ptr<Frame> Open(bool object) override {
    if (!object) Misfit(QStringLiteral("$"), u"an object");
    target_->emplace();
    return std::make_unique<ObjectFrame<T>>(&**target_, nullptr);
  }
  QString ChildPath() const override { return QStringLiteral("$"); }

 private:
  std::optional<T>* target_;
};

// --- the kinds of member ---

enum class Expected { Text, Bool, Number, Integer };

template <class T, Expected E>
std::unique_ptr<Frame> NoContainer(T&, bool, const Frame* frame) {
  Misfit(frame->ChildPath(), E == Expected::Text      ? u"a string"
                             : E == Expected::Bool    ? u"true or false"
                             : E == Expected::Integer ? u"a whole number"
                                                      : u"a number");
}

template <class T, std::optional<QString> T::*M>
void SetText(T& target, const Scalar& value, const QString& path) {
  if (value.kind == Scalar::Kind::Null) {
    target.*M = std::nullopt;
  } else if (value.kind == Scalar::Kind::String) {
    target.*M = *value.text;
  } else {
    Misfit(path, u"a string");
  }
}

template <class T, bool T::*M>
void SetBool(T& target, const Scalar& value, const QString& path) {
  if (value.kind != Scalar::Kind::Bool) Misfit(path, u"true or false");
  target.*M = value.flag;
}

// A JSON number, or a string holding exactly a JSON number, as an exact decimal.
template <class T, Decimal T::*M>
void SetDecimal(T& target, const Scalar& value, const QString& path) {
  std::optional<Decimal> number;
  switch (value.kind) {
    case Scalar::Kind::Number:
      if (const std::optional<std::int64_t> whole = Int64FromJsonText(*value.text)) {
        number = Decimal(*whole);
      } else if (const std::optional<std::uint64_t> large = UInt64FromJsonText(*value.text)) {
        number = Decimal(*large);
      } else {
        number = DecimalFromJsonText(*value.text);
      }
      break;
    case Scalar::Kind::String:
      if (!IsJsonNumber(*value.text)) Misfit(path, u"a number");
      number = DecimalFromJsonText(*value.text);
      break;
    default:
      Misfit(path, u"a number");
  }
  if (!number) Misfit(path, u"a number within the decimal range");
  target.*M = *number;
}

// A JSON number without fraction or exponent in the signed 64-bit range; nothing else.
template <class T, std::int64_t T::*M>
void SetInteger(T& target, const Scalar& value, const QString& path) {
  std::optional<std::int64_t> whole;
  if (value.kind == Scalar::Kind::Number) whole = Int64FromJsonText(*value.text);
  if (!whole) Misfit(path, u"a whole number");
  target.*M = *whole;
}

template <class T, class E, std::optional<std::vector<E>> T::*M>
void SetNullList(T& target, const Scalar& value, const QString& path) {
  if (value.kind != Scalar::Kind::Null) Misfit(path, u"an array");
  target.*M = std::nullopt;
}

template <class T, class E, std::optional<std::vector<E>> T::*M>
std::unique_ptr<Frame> OpenList(T& target, bool object, const Frame* frame) {
  if (object) Misfit(frame->ChildPath(), u"an array");
  target.*M = std::vector<E>();
  return std::make_unique<ListFrame<E>>(&*(target.*M), frame);
}

template <class T, class E, std::optional<E> T::*M>
void SetNullObject(T& target, const Scalar& value, const QString& path) {
  if (value.kind != Scalar::Kind::Null) Misfit(path, u"an object");
  target.*M = std::nullopt;
}

template <class T, class E, std::optional<E> T::*M>
std::unique_ptr<Frame> OpenObject(T& target, bool object, const Frame* frame) {
  if (!object) Misfit(frame->ChildPath(), u"an object");
  target.*M = E();
  return std::make_unique<ObjectFrame<E>>(&*(target.*M), frame);
}

template <class T, std::optional<QString> T::*M>
constexpr Member<T> Text(const char* name) {
  return {name, &SetText<T, M>, &NoContainer<T, Expected::Text>};
}
template <class T, bool T::*M>
constexpr Member<T> Bool(const char* name) {
  return {name, &SetBool<T, M>, &NoContainer<T, Expected::Bool>};
}
template <class T, Decimal T::*M>
constexpr Member<T> Number(const char* name) {
  return {name, &SetDecimal<T, M>, &NoContainer<T, Expected::Number>};
}
template <class T, std::int64_t T::*M>
constexpr Member<T> Integer(const char* name) {
  return {name, &SetInteger<T, M>, &NoContainer<T, Expected::Integer>};
}
template <class T, class E, std::optional<std::vector<E>> T::*M>
constexpr Member<T> List(const char* name) {
  return {name, &SetNullList<T, E, M>, &OpenList<T, E, M>};
}
template <class T, class E, std::optional<E> T::*M>
constexpr Member<T> Object(const char* name) {
  return {name, &SetNullObject<T, E, M>, &OpenObject<T, E, M>};
}

// Hands the reader's events to the frame on top; skips whole values nobody reads.
class Reader final : public JsonTextHandler {
 public:
  Reader(std::unique_ptr<Frame> root, int max_depth);

  void Scalar(JsonTextNode::Kind kind, const QString& text, bool flag) override;
  void Key(const QString& name) override;
  void Open(bool object) override;
  void Close() override;

  int MaxDepth() const { return max_depth_; }

 private:
  std::vector<std::unique_ptr<Frame>> frames_;
  int skipping_ = 0;
  int max_depth_;
};

void Parse(QByteArrayView utf8, Reader& reader);

// The document read as T; nothing for the literal null.
template <class T>
std::optional<T> Read(QByteArrayView utf8, int max_depth = 64) {
  std::optional<T> result;
  Reader reader(std::make_unique<RootFrame<T>>(&result), max_depth);
  Parse(utf8, reader);
  return result;
}

}  // namespace quintavel::json_mapping
