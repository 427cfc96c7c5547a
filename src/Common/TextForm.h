#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

namespace quintavel {

// The text form of a value inside the debugging texts of records, results and options: texts as
// they are, "True"/"False", numbers in a locale-independent form, anything with a ToString()
// member through it, and absent values (empty optional, null pointer) as empty text.
// A type without a ToString() member (an enumeration) gets its own `QString ToText(E)` overload
// beside it, in this namespace.
template <class T>
QString ToText(const T& value);

namespace detail {
template <class T>
concept HasToStringMember = requires(const T& value) {
  { value.ToString() } -> std::convertible_to<QString>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// std::optional and what reads like it (OutOfLine).
template <class T>
concept OptionalLike = requires(const T& value) {
  { value.has_value() } -> std::same_as<bool>;
  *value;
};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <class T>
QString ToText(const T& value) {
  if constexpr (std::is_same_v<T, QString>) {
    return value;
  } else if constexpr (std::is_same_v<T, QChar>) {
    return QString(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
  } else if constexpr (std::is_integral_v<T>) {
    return QString::number(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return QString();
  } else if constexpr (detail::IsOptional<T>::value || detail::OptionalLike<T>) {
    return value.has_value() ? ToText(*value) : QString();
  } else if constexpr (detail::IsSharedPtr<T>::value) {
    return value ? ToText(*value) : QString();
  } else if constexpr (detail::HasToStringMember<T>) {
    return value.ToString();
  } else {
    static_assert(sizeof(T) == 0, "ToText: give this type a ToString() member or an overload");
  }
}

}  // namespace quintavel
