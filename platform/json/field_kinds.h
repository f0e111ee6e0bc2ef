#pragma once
// The kinds of field a record may hold: text, truth values, 32-bit integers,
// bytes, 16-bit characters, floating-point numbers, nested records and lists
// of any of these (except lists of bool).

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json/record.h"

namespace json {

template <class T>
struct IsList : std::false_type {};
template <class E, class A>
struct IsList<std::vector<E, A>> : std::true_type {};

// A single value: string, bool, int, byte, 16-bit character, float or double.
template <class T>
concept Scalar = std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                 std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint8_t> ||
                 std::is_same_v<T, char16_t> || std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
struct IsFieldKind;

// Any type the serializer can write and read as a record field.
template <class T>
concept Field = IsFieldKind<T>::value;

template <class T>
struct IsFieldKind : std::bool_constant<Scalar<T> || Record<T>> {};
template <class E>
struct IsFieldKind<std::vector<E>> : std::bool_constant<!std::is_same_v<E, bool> && IsFieldKind<E>::value> {};

}  // namespace json
