#pragma once

#include <compare>
#include <concepts>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace quintavel {

// A type whose values all leave one byte pattern of their storage unused can name it here, so
// that an empty CompactOptional of it is told by that pattern and keeps no flag at all:
// specialise with `static void MarkEmpty(unsigned char* storage) noexcept` (writes the pattern
// into storage holding no value) and `static bool IsEmpty(const unsigned char* storage) noexcept`
// (true only for that pattern, false for every value).
template <class T>
struct CompactOptionalNiche;

template <class T>
concept HasCompactOptionalNiche = requires(unsigned char* storage, const unsigned char* read) {
  CompactOptionalNiche<T>::MarkEmpty(storage);
  { CompactOptionalNiche<T>::IsEmpty(read) } -> std::same_as<bool>;
};

// A std::optional that lets the member after it sit in its tail: declared
// `[[no_unique_address]]`, the bytes after its flag are free for the next member (a bool next to
// it then takes no room of its own). For a type with a niche (above) there is no flag: the
// optional takes only the value's own room. Used where millions are kept: a posting's amount.
// Converts to and from std::optional; reads and compares like one.
template <class T>
class CompactOptional {
 public:
  using value_type = T;

  constexpr CompactOptional() noexcept { MarkEmpty(); }
  constexpr CompactOptional(std::nullopt_t) noexcept { MarkEmpty(); }
  CompactOptional(const T& value) { Construct(value); }
  CompactOptional(T&& value) { Construct(std::move(value)); }
  CompactOptional(const std::optional<T>& value) {
    if (value) {
      Construct(*value);
    } else {
      MarkEmpty();
    }
  }
  CompactOptional(std::optional<T>&& value) {
    if (value) {
      Construct(std::move(*value));
    } else {
      MarkEmpty();
    }
  }
  CompactOptional(const CompactOptional& other) {
    if (other.Engaged()) {
      Construct(*other);
    } else {
      MarkEmpty();
    }
  }
  CompactOptional(CompactOptional&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (other.Engaged()) {
      Construct(std::move(*other));
    } else {
      MarkEmpty();
    }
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

  operator std::optional<T>() const& { return Engaged() ? std::optional<T>(**this) : std::nullopt; }
  operator std::optional<T>() && {
    return Engaged() ? std::optional<T>(std::move(**this)) : std::nullopt;
  }

  bool has_value() const noexcept { return Engaged(); }
  explicit operator bool() const noexcept { return Engaged(); }

  T& operator*() & noexcept { return *Get(); }
  const T& operator*() const& noexcept { return *Get(); }
  T&& operator*() && noexcept { return std::move(*Get()); }
  T* operator->() noexcept { return Get(); }
  const T* operator->() const noexcept { return Get(); }

  T& value() & {
    if (!Engaged()) throw std::bad_optional_access();
    return *Get();
  }
  const T& value() const& {
    if (!Engaged()) throw std::bad_optional_access();
    return *Get();
  }
  template <class U>
  T value_or(U&& fallback) const& {
    return Engaged() ? **this : static_cast<T>(std::forward<U>(fallback));
  }

  void reset() noexcept {
    if (!Engaged()) return;
    Get()->~T();
    MarkEmpty();
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    reset();
    Construct(std::forward<Args>(args)...);
    return *Get();
  }

  friend bool operator==(const CompactOptional& a, const CompactOptional& b) {
    if (a.Engaged() != b.Engaged()) return false;
    return !a.Engaged() || *a == *b;
  }
  friend bool operator==(const CompactOptional& a, std::nullopt_t) noexcept { return !a.Engaged(); }
  friend bool operator==(const CompactOptional& a, const T& b) { return a.Engaged() && *a == b; }
  friend bool operator==(const CompactOptional& a, const std::optional<T>& b) {
    if (a.Engaged() != b.has_value()) return false;
    return !a.Engaged() || *a == *b;
  }

 private:
  T* Get() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* Get() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }

  template <class... Args>
  void Construct(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    if constexpr (!kNiche) engaged_ = true;
  }
  template <class U>
  void Assign(U&& value) {
    if (Engaged()) {
      *Get() = std::forward<U>(value);
    } else {
      Construct(std::forward<U>(value));
    }
  }
  void AssignFrom(const CompactOptional& other) {
    if (other.Engaged()) {
      Assign(*other);
    } else {
      reset();
    }
  }
  void AssignFrom(CompactOptional&& other) {
    if (other.Engaged()) {
      Assign(std::move(*other));
    } else {
      reset();
    }
  }

  static constexpr bool kNiche = HasCompactOptionalNiche<T>;
  struct NoFlag {};

  bool Engaged() const noexcept {
    if constexpr (kNiche) {
      return !CompactOptionalNiche<T>::IsEmpty(storage_);
    } else {
      return engaged_;
    }
  }
  constexpr void MarkEmpty() noexcept {
    if constexpr (kNiche) {
      CompactOptionalNiche<T>::MarkEmpty(storage_);
    } else {
      engaged_ = false;
    }
  }

  alignas(T) unsigned char storage_[sizeof(T)];
  [[no_unique_address]] std::conditional_t<kNiche, NoFlag, bool> engaged_{};
};

}  // namespace quintavel
