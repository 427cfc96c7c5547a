#pragma once

#include <compare>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace quintavel {

// A std::optional that lets the member after it sit in its tail: declared
// `[[no_unique_address]]`, the bytes after its flag are free for the next member (a bool next to
// it then takes no room of its own). Used where millions are kept: a posting's amount.
// Converts to and from std::optional; reads and compares like one.
template <class T>
class CompactOptional {
 public:
  using value_type = T;

  constexpr CompactOptional() noexcept {}
  constexpr CompactOptional(std::nullopt_t) noexcept {}
  CompactOptional(const T& value) { Construct(value); }
  CompactOptional(T&& value) { Construct(std::move(value)); }
  CompactOptional(const std::optional<T>& value) {
    if (value) Construct(*value);
  }
  CompactOptional(std::optional<T>&& value) {
    if (value) Construct(std::move(*value));
  }
  CompactOptional(const CompactOptional& other) {
    if (other.engaged_) Construct(*other);
  }
  CompactOptional(CompactOptional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.engaged_) Construct(std::move(*other));
  }
  ~CompactOptional() { reset(); }

  CompactOptional& operator=(const CompactOptional& other) {
    if (this != &other) AssignFrom(other);
    return *this;
  }
  static constexpr bool kNothrowMove =
      std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;
  CompactOptional& operator=(CompactOptional&& other) noexcept(kNothrowMove) {
    if (this != &other) AssignFrom(std::move(other));
    return *this;
  }
  CompactOptional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  CompactOptional& operator=(const T& value) {
    Assign(value);
    return *this;
  }
  CompactOptional& operator=(T&& value) {
    Assign(std::move(value));
    return *this;
  }
  CompactOptional& operator=(const std::optional<T>& value) {
    if (value) {
      Assign(*value);
    } else {
      reset();
    }
    return *this;
  }
  CompactOptional& operator=(std::optional<T>&& value) {
    if (value) {
      Assign(std::move(*value));
    } else {
      reset();
    }
    return *this;
  }

  operator std::optional<T>() const& { return engaged_ ? std::optional<T>(**this) : std::nullopt; }
  operator std::optional<T>() && {
    return engaged_ ? std::optional<T>(std::move(**this)) : std::nullopt;
  }

  bool has_value() const noexcept { return engaged_; }
  explicit operator bool() const noexcept { return engaged_; }

  T& operator*() & noexcept { return *Get(); }
  const T& operator*() const& noexcept { return *Get(); }
  T&& operator*() && noexcept { return std::move(*Get()); }
  T* operator->() noexcept { return Get(); }
  const T* operator->() const noexcept { return Get(); }

  T& value() & {
    if (!engaged_) throw std::bad_optional_access();
    return *Get();
  }
  const T& value() const& {
    if (!engaged_) throw std::bad_optional_access();
    return *Get();
  }
  template <class U>
  T value_or(U&& fallback) const& {
    return engaged_ ? **this : static_cast<T>(std::forward<U>(fallback));
  }

  void reset() noexcept {
    if (!engaged_) return;
    Get()->~T();
    engaged_ = false;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    Construct(std::forward<Args>(args)...);
    return *Get();
  }

  friend bool operator==(const CompactOptional& a, const CompactOptional& b) {
    if (a.engaged_ != b.engaged_) return false;
    return !a.engaged_ || *a == *b;
  }
  friend bool operator==(const CompactOptional& a, std::nullopt_t) noexcept { return !a.engaged_; }
  friend bool operator==(const CompactOptional& a, const T& b) { return a.engaged_ && *a == b; }
  friend bool operator==(const CompactOptional& a, const std::optional<T>& b) {
    if (a.engaged_ != b.has_value()) return false;
    return !a.engaged_ || *a == *b;
  }

 private:
  T* Get() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* Get() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }

  template <class... Args>
  void Construct(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    engaged_ = true;
  }
  template <class U>
  void Assign(U&& value) {
    if (engaged_) {
      *Get() = std::forward<U>(value);
    } else {
      Construct(std::forward<U>(value));
    }
  }
  void AssignFrom(const CompactOptional& other) {
    if (other.engaged_) {
      Assign(*other);
    } else {
      reset();
    }
  }
  void AssignFrom(CompactOptional&& other) {
    if (other.engaged_) {
      Assign(std::move(*other));
    } else {
      reset();
    }
  }

  alignas(T) unsigned char storage_[sizeof(T)];
  bool engaged_ = false;
};

}  // namespace quintavel
