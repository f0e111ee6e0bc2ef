// Feeds arbitrary bytes to the record reader and checks, besides the absence
// of crashes and sanitizer reports, that:
// - the reader and the validator agree on what is malformed;
// - every record read writes back as valid JSON that reads as the same record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace {

struct Leaf {
  std::string Label;
  int Value = 0;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
VORKAN_RECORD(Leaf, Label, Value);

struct Everything {
  std::string Text;
  bool Flag = false;
  int Count = 0;
  float Ratio = 0;
  double Precise = 0;
  char16_t Letter = 0;
  std::vector<std::string> Names;
  std::vector<std::uint8_t> Bytes;
  std::vector<int> Numbers;
  Leaf Nested;
  std::vector<Leaf> Leaves;
  friend bool operator==(const Everything&, const Everything&) = default;
};
VORKAN_RECORD(Everything, Text, Flag, Count, Ratio, Precise, Letter, Names, Bytes, Numbers, Nested, Leaves);

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json::ReadLimits limits{.max_depth = 64, .max_values = 4096};
  const std::string validation = json::Validate(text, limits);
  const auto result = json::Read<Everything>(text, limits);

  if (json::IsAbsent(text)) {
    Check(!result.record && result.error.empty());
    return 0;
  }
  Check(result.record.has_value() == result.error.empty());
  Check(result.error == "the text is not a JSON object" || result.error == validation);

  if (result.record) {
    const std::string written = json::Write(*result.record);
    Check(json::Validate(written).empty());
    const auto again = json::Read<Everything>(written);
    Check(again.record.has_value() && *again.record == *result.record);
    Check(json::Write(*again.record) == written);
  }
  return 0;
}
