#pragma once
// Reading records from JSON text. Keys are matched by name; unknown keys are
// skipped; a missing key leaves its field at the empty value ("" , 0, false,
// an empty list, an empty nested record). A value of the wrong kind (a number
// where a string belongs, a string where a list belongs, ...) also leaves the
// field at its empty value and reading goes on. Numbers for int, byte and
// 16-bit character fields must be whole and inside the field's range
// (5.0 counts as 5); any other number gives the empty value 0. Text that is
// empty, only whitespace or the literal null is "no record" without error.
// Malformed JSON, invalid UTF-8, a root that is not an object, nesting deeper
// than the depth limit or more values than the value limit give no record
// and an error message. Parsing is iterative, so hostile input cannot
// overflow the stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/slots.h"

namespace json {

// Bounds on what one document may hold.
struct ReadLimits {
  std::size_t max_depth = 64;          // nested objects and arrays
  std::size_t max_values = 1u << 20;   // values of any kind, containers included
};

// The record read, or none; error is empty unless the text was rejected.
template <class T>
struct ReadResult {
  std::optional<T> record;
  std::string error;
};

// True for text that holds no value: empty, whitespace only, or null.
bool IsAbsent(std::string_view text);

// An empty string when text is one well-formed JSON value within limits, else why not.
std::string Validate(std::string_view text, const ReadLimits& limits = {});

namespace detail {
// Parses text into root; returns the error, empty on success.
std::string Fill(std::string_view text, Slot root, const ReadLimits& limits, bool root_must_be_object);
}  // namespace detail

// Reads a record of type T from text.
template <Record T>
ReadResult<T> Read(std::string_view text, const ReadLimits& limits = {}) {
  ReadResult<T> result;
  if (IsAbsent(text)) return result;
  T record{};
  result.error = detail::Fill(text, detail::Slot{&record, &detail::kSlotOps<T>}, limits, true);
  if (result.error.empty()) result.record = std::move(record);
  return result;
}

// Reads a record of type T from text; no record when absent or rejected.
template <Record T>
std::optional<T> ReadOrNone(std::string_view text) {
  return Read<T>(text).record;
}

}  // namespace json
