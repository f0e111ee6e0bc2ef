#pragma once
// Records that hold every field kind the serializer supports.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace json_test {

struct Part {
  std::string Label{};
  int Value = 0;
  friend bool operator==(const Part&, const Part&) = default;
};
VORKAN_RECORD(Part, Label, Value);

struct Kinds {
  std::string Text{};
  bool Flag = false;
  int Count = 0;
  float Ratio = 0;
  double Precise = 0;
  char16_t Letter = 0;
  std::vector<std::string> Names{};
  std::vector<std::uint8_t> Bytes{};
  std::vector<int> Numbers{};
  Part Nested{};
  std::vector<Part> Parts{};
  friend bool operator==(const Kinds&, const Kinds&) = default;
};
VORKAN_RECORD(Kinds, Text, Flag, Count, Ratio, Precise, Letter, Names, Bytes, Numbers, Nested, Parts);

// A record whose one field is a list, for limits.
struct ByteList {
  std::vector<std::uint8_t> Bytes{};
};
VORKAN_RECORD(ByteList, Bytes);

// Kinds with every field set to something other than its empty value.
inline Kinds FilledKinds() {
  return Kinds{.Text = "river \"boat\"",
               .Flag = true,
               .Count = -42,
               .Ratio = 0.25f,
               .Precise = 1.5e-7,
               .Letter = u'F',
               .Names = {"a", "", "c"},
               .Bytes = {0, 127, 255},
               .Numbers = {2147483647, -2147483647 - 1, 0},
               .Nested = {"inner", 7},
               .Parts = {{"one", 1}, {"two", 2}}};
}

}  // namespace json_test
