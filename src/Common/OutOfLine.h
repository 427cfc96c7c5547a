#pragma once

#include <QSharedData>
#include <QString>
#include <QStringView>
#include <concepts>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

namespace quintavel {

// An optional value kept out of line behind one pointer: for members that most objects leave
// empty, so that the objects stay small and an empty member costs neither memory nor a reference
// count when copied. It reads like std::optional<T>; the value itself is immutable and shared
// between copies, and assigning replaces it.
template <class T>
class OutOfLine {
 public:
  using value_type = T;

  OutOfLine() noexcept = default;
  OutOfLine(std::nullopt_t) noexcept {}       // NOLINT(google-explicit-constructor)
  OutOfLine(const std::optional<T>& value) {  // NOLINT(google-explicit-constructor)
    if (value) box_ = new Box(*value);
  }
  OutOfLine(std::optional<T>&& value) {  // NOLINT(google-explicit-constructor)
    if (value) box_ = new Box(std::move(*value));
  }
  template <class V>
  requires(!std::same_as<std::remove_cvref_t<V>, OutOfLine> &&
           !std::same_as<std::remove_cvref_t<V>, std::optional<T>> &&
           !std::same_as<std::remove_cvref_t<V>, std::nullopt_t> && std::constructible_from<T, V&&>)
      OutOfLine(V&& value)  // NOLINT(google-explicit-constructor)
      : box_(new Box(T(std::forward<V>(value)))) {}

  bool has_value() const noexcept { return box_; }
  explicit operator bool() const noexcept { return has_value(); }
  const T& operator*() const noexcept { return box_->Value; }
  const T* operator->() const noexcept { return &box_->Value; }
  const T& value() const {
    if (!box_) throw std::bad_optional_access();
    return box_->Value;
  }
  template <class V>
  T value_or(V&& fallback) const {
    return box_ ? box_->Value : static_cast<T>(std::forward<V>(fallback));
  }
  void reset() noexcept { box_.reset(); }
  template <class... Args>
  const T& emplace(Args&&... args) {
    box_ = new Box(T(std::forward<Args>(args)...));
    return box_->Value;
  }

  std::optional<T> ToOptional() const {
    return box_ ? std::optional<T>(box_->Value) : std::nullopt;
  }
  operator std::optional<T>() const { return ToOptional(); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
    if (a.box_ == b.box_) return true;
    if (!a.box_ || !b.box_) return false;
    return a.box_->Value == b.box_->Value;
  }
  friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
    if (!a.box_ || !b) return !a.box_ && !b;
    return a.box_->Value == *b;
  }
  friend bool operator==(const OutOfLine& a, std::nullopt_t) noexcept { return !a.box_; }
  // A template, so that a value of another type (a string literal, say) matches it exactly
  // rather than converting ambiguously to an OutOfLine or an optional.
  template <class V>
  requires(!std::same_as<V, OutOfLine> && !std::same_as<V, std::optional<T>> &&
           !std::same_as<V, std::nullopt_t> &&
           (std::convertible_to<const V&, T> ||
            (std::same_as<T, QString> && std::convertible_to<const V&, QStringView>))) friend bool
  operator==(const OutOfLine& a, const V& b) {
    if (!a.box_) return false;
    if constexpr (std::convertible_to<const V&, T>) {
      return a.box_->Value == static_cast<const T&>(b);
    } else {
      return QStringView(a.box_->Value) == QStringView(b);
    }
  }

 private:
  struct Box : QSharedData {
    explicit Box(T value) : Value(std::move(value)) {}
    T Value;
  };
  QExplicitlySharedDataPointer<Box> box_;
};

}  // namespace quintavel

namespace quintavel {

// A list (a QList or QStringList) that most objects leave empty, kept out of line behind one
// pointer that is null while the list is empty. It reads like a const list.
template <class List>
class OutOfLineList {
 public:
  using value_type = typename List::value_type;
  using const_iterator = typename List::const_iterator;

  OutOfLineList() noexcept = default;
  OutOfLineList(List list) {  // NOLINT(google-explicit-constructor)
    if (!list.isEmpty()) box_ = new Box(std::move(list));
  }
  OutOfLineList(std::initializer_list<value_type> items) : OutOfLineList(List(items)) {}

  const List& Get() const noexcept { return box_ ? box_->Value : Empty(); }
  operator const List&() const noexcept { return Get(); }  // NOLINT(google-explicit-constructor)
  bool isEmpty() const noexcept { return !box_; }
  qsizetype size() const noexcept { return box_ ? box_->Value.size() : 0; }
  const_iterator begin() const noexcept { return Get().cbegin(); }
  const_iterator end() const noexcept { return Get().cend(); }
  const value_type& operator[](qsizetype i) const { return Get()[i]; }

  void append(const value_type& item) {
    if (!box_) {
      box_ = new Box(List{item});
      return;
    }
    box_.detach();
    box_->Value.append(item);
  }

  friend bool operator==(const OutOfLineList& a, const OutOfLineList& b) {
    return a.box_ == b.box_ || a.Get() == b.Get();
  }
  friend bool operator==(const OutOfLineList& a, const List& b) { return a.Get() == b; }

 private:
  struct Box : QSharedData {
    explicit Box(List value) : Value(std::move(value)) {}
    List Value;
  };
  static const List& Empty() noexcept {
    static const List none;
    return none;
  }
  QExplicitlySharedDataPointer<Box> box_;
};

// Members that most values leave empty can be kept together in one block (a QSharedData with
// `bool IsEmpty() const`) behind one pointer that is null while all of them are empty, so a value
// without them pays one null pointer. The block is shared between copies and copied before a
// change.

// The block's members, or those of a block with all of them empty.
template <class Block>
const Block& BlockOrEmpty(const QExplicitlySharedDataPointer<Block>& block) noexcept {
  static const Block none;
  return block ? *block : none;
}

// The block to change in place: made when absent, copied first when shared.
template <class Block>
Block& EditBlock(QExplicitlySharedDataPointer<Block>& block) {
  if (block) {
    block.detach();
  } else {
    block = new Block;
  }
  return *block;
}

// Sets one member of the block. An empty value (`is_absent`) set where there is no block
// allocates nothing, nor copies a shared block whose member is empty already; emptying the last
// member drops the block.
template <class Block, class Member, class IsAbsent>
void SetBlockMember(QExplicitlySharedDataPointer<Block>& block, Member Block::*member, Member value,
                    IsAbsent is_absent) {
  if (is_absent(value) && (!block || is_absent(block.constData()->*member))) return;
  EditBlock(block).*member = std::move(value);
  if (block->IsEmpty()) block.reset();
}

}  // namespace quintavel
