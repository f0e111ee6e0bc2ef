#pragma once
// Writing records as compact JSON: one object, no spaces or line breaks, the
// fields in declaration order under their member names, every field always
// written. Strings are escaped (quote, backslash, control characters) and
// non-ASCII text is written as raw UTF-8; invalid UTF-8 bytes become U+FFFD
// so the output is always valid JSON. A 16-bit character is written as its
// character code; a byte list as numbers 0..255; a float that is not finite
// as null.

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/field_kinds.h"

namespace json {
namespace detail {

// Appends text as a quoted, escaped JSON string.
void AppendString(std::string& out, std::string_view text);
// Appends the shortest form that reads back as the same double (null when not finite).
void AppendNumber(std::string& out, double value);
// Appends the shortest form that reads back as the same float (null when not finite).
void AppendNumber(std::string& out, float value);

// Appends a decimal integer.
template <class I>
void AppendInteger(std::string& out, I value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

template <Field T>
void AppendValue(std::string& out, const T& value);

// Appends a record as an object with its fields in declaration order.
template <Record T>
void AppendRecord(std::string& out, const T& record) {
  out += '{';
  bool first = true;
  VorkanRecordFields(record, [&out, &first](const char* name, const auto& field) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += name;  // member names need no escaping
    out += "\":";
    AppendValue(out, field);
  });
  out += '}';
}

template <Field T>
void AppendValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    AppendString(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char16_t>) {
    AppendInteger(out, static_cast<unsigned>(value));
  } else if constexpr (std::is_integral_v<T>) {
    AppendInteger(out, static_cast<std::int32_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    AppendNumber(out, value);
  } else if constexpr (IsList<T>::value) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ',';
      AppendValue(out, value[i]);
    }
    out += ']';
  } else {
    AppendRecord(out, value);
  }
}

}  // namespace detail

// The record as one compact JSON object.
template <Record T>
std::string Write(const T& record) {
  std::string out;
  out.reserve(256);
  detail::AppendRecord(out, record);
  return out;
}

}  // namespace json
