#pragma once
// Internals of the reader: a Slot is a type-erased place that one JSON value
// is read into (a record field, a list element or the record itself). Each
// field kind has one table of operations; a value of a kind the slot does not
// take leaves the slot at its empty value. A slot without operations skips
// its value.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/field_kinds.h"

namespace json::detail {

// A JSON number as read: exact when it is an integer of at most 64 bits.
struct Number {
  bool is_integer = false;
  std::int64_t integer = 0;
  double value = 0;
};

struct SlotOps;

// Where the next value goes; ops == nullptr skips the value.
struct Slot {
  void* target = nullptr;
  const SlotOps* ops = nullptr;
};

// What a field kind does with each kind of JSON value; a null entry ignores it.
struct SlotOps {
  void (*reset)(void* target) = nullptr;                        // gives the empty value
  void (*boolean)(void* target, bool value) = nullptr;
  void (*number)(void* target, const Number& value) = nullptr;
  void (*string)(void* target, std::string&& value) = nullptr;
  Slot (*key)(void* target, std::string_view key) = nullptr;    // records: the named field
  Slot (*element)(void* target) = nullptr;                      // lists: a new last element
};

template <class T>
constexpr SlotOps MakeSlotOps();

template <class T>
inline constexpr SlotOps kSlotOps = MakeSlotOps<T>();

// Integers (int, byte, 16-bit character) take only whole numbers in their range.
template <class I>
void AssignInteger(void* target, const Number& number) {
  if (number.is_integer && number.integer >= std::numeric_limits<I>::min() &&
      number.integer <= std::numeric_limits<I>::max()) {
    *static_cast<I*>(target) = static_cast<I>(number.integer);
  }
}

// Floating-point fields take any number that fits.
template <class F>
void AssignFloatingPoint(void* target, const Number& number) {
  const double value = number.is_integer ? static_cast<double>(number.integer) : number.value;
  if (std::isfinite(value) && std::fabs(value) <= static_cast<double>(std::numeric_limits<F>::max())) {
    *static_cast<F*>(target) = static_cast<F>(value);
  }
}

// The slot of the field named key, or a skipping slot when the record has none.
template <class T>
Slot FieldNamed(void* target, std::string_view key) {
  Slot found;
  VorkanRecordFields(*static_cast<T*>(target), [&found, key](const char* name, auto& field) {
    if (found.ops == nullptr && key == name) {
      found = Slot{&field, &kSlotOps<std::remove_cvref_t<decltype(field)>>};
    }
  });
  return found;
}

template <class T>
constexpr SlotOps MakeSlotOps() {
  SlotOps ops;
  ops.reset = [](void* target) { *static_cast<T*>(target) = T{}; };
  if constexpr (std::is_same_v<T, std::string>) {
    ops.string = [](void* target, std::string&& value) { *static_cast<std::string*>(target) = std::move(value); };
  } else if constexpr (std::is_same_v<T, bool>) {
    ops.boolean = [](void* target, bool value) { *static_cast<bool*>(target) = value; };
  } else if constexpr (std::is_integral_v<T>) {
    ops.number = &AssignInteger<T>;
  } else if constexpr (std::is_floating_point_v<T>) {
    ops.number = &AssignFloatingPoint<T>;
  } else if constexpr (IsList<T>::value) {
    ops.element = [](void* target) {
      auto& list = *static_cast<T*>(target);
      list.emplace_back();
      return Slot{&list.back(), &kSlotOps<typename T::value_type>};
    };
  } else {
    static_assert(Record<T>);
    ops.key = &FieldNamed<T>;
  }
  return ops;
}

}  // namespace json::detail
