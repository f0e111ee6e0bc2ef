/*
 * Reads JSON text by letting the nlohmann SAX parser call a handler that stores values as they
 * arrive, with no document tree built. Fill starts the parse with a root slot; key() or the
 * enclosing list then picks the slot for each following value, and BeginValue applies the value
 * limit and empties that slot before anything is stored. A handler that returns false stops the
 * parse, and Fail records the reason that Fill returns. Validate runs the same path with a slot
 * that stores nothing.
 */
#include "platform/json/reader.h"

#include <cmath>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

namespace json {
namespace {

using detail::Number;
using detail::Slot;

constexpr std::string_view kWhitespace = " \t\r\n";

// Streams parser events into slots: each value goes to the slot of its key or
// list position; containers without a slot are skipped as a whole.
class SlotFiller final : public nlohmann::json_sax<nlohmann::json> {
 public:
  SlotFiller(Slot root, const ReadLimits& limits, bool root_must_be_object)
      : next_(root), limits_(limits), root_must_be_object_(root_must_be_object) {}

  const std::string& Error() const { return error_; }

  bool null() override { return BeginValue(false).has_value(); }

  bool boolean(bool value) override {
    auto slot = BeginValue(false);
    if (slot && slot->ops && slot->ops->boolean) slot->ops->boolean(slot->target, value);
    return slot.has_value();
  }

  bool number_integer(number_integer_t value) override { return TakeNumber({true, value, 0}); }

  bool number_unsigned(number_unsigned_t value) override {
    // Values above the signed 64-bit maximum are kept only as a double, so integer fields stay 0
    // while floating-point fields can still take them.
    if (value <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return TakeNumber({true, static_cast<std::int64_t>(value), 0});
    }
    return TakeNumber({false, 0, static_cast<double>(value)});
  }

  bool number_float(number_float_t value, const string_t&) override {
    // Whole numbers written with a fraction or exponent (5.0, 1e3) count as integers.
    constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63
    // The upper bound is exclusive because 2^63 does not fit in int64_t and the cast would be
    // undefined, while -2^63 fits exactly. Infinity fails the range test.
    if (std::trunc(value) == value && value >= -kInt64Bound && value < kInt64Bound) {
      return TakeNumber({true, static_cast<std::int64_t>(value), value});
    }
    return TakeNumber({false, 0, value});
  }

  bool string(string_t& value) override {
    auto slot = BeginValue(false);
    if (slot && slot->ops && slot->ops->string) slot->ops->string(slot->target, std::move(value));
    return slot.has_value();
  }

  bool binary(binary_t&) override { return Fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return OpenContainer(/*is_object=*/true); }

  bool key(string_t& key) override {
    const Slot& record = containers_.back();
    // Inside a skipped object the record has no ops, so its keys lead to skipping slots too.
    next_ = record.ops ? record.ops->key(record.target, key) : Slot{};
    return true;
  }

  bool end_object() override { return CloseContainer(); }

  bool start_array(std::size_t) override { return OpenContainer(/*is_object=*/false); }

  bool end_array() override { return CloseContainer(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    std::string_view message = error.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (auto tag_end = message.find("] "); !message.empty() && message[0] == '[' && tag_end != message.npos) {
      message.remove_prefix(tag_end + 2);
    }
    std::string printable(message);
    for (char& c : printable) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';  // the token read may hold invalid UTF-8
    }
    return Fail("malformed JSON: " + printable);
  }

 private:
  // Counts a value against the limits and returns its slot (emptied), or
  // nothing when reading must stop.
  std::optional<Slot> BeginValue(bool is_object) {
    if (++values_ > limits_.max_values) {
      Fail("more than " + std::to_string(limits_.max_values) + " values");
      return std::nullopt;
    }
    Slot slot = next_;
    if (containers_.empty()) {
      if (root_must_be_object_ && !is_object) {
        Fail("the text is not a JSON object");
        return std::nullopt;
      }
    } else if (!is_object_.back()) {
      const Slot& list = containers_.back();
      // Appends an element even for a null or a value of the wrong kind, so [1, "x", 3] read into
      // a list of integers gives 1, 0, 3.
      slot = list.ops ? list.ops->element(list.target) : Slot{};
    }
    next_ = Slot{};
    // With a repeated key the last value wins, even one of the wrong kind: {"a": 1, "a": "x"}
    // leaves an integer field a at 0.
    if (slot.ops) slot.ops->reset(slot.target);
    return slot;
  }

  bool TakeNumber(const Number& number) {
    auto slot = BeginValue(false);
    if (slot && slot->ops && slot->ops->number) slot->ops->number(slot->target, number);
    return slot.has_value();
  }

  bool OpenContainer(bool is_object) {
    if (containers_.size() >= limits_.max_depth) {
      return Fail("nesting deeper than " + std::to_string(limits_.max_depth) + " levels");
    }
    auto slot = BeginValue(is_object);
    if (!slot) return false;
    const bool takes_it = slot->ops && (is_object ? slot->ops->key != nullptr : slot->ops->element != nullptr);
    // A container of the wrong kind is pushed as an empty slot, so its contents are skipped and
    // the closing event still has an entry to pop.
    containers_.push_back(takes_it ? *slot : Slot{});
    is_object_.push_back(is_object);
    return true;
  }

  bool CloseContainer() {
    containers_.pop_back();
    is_object_.pop_back();
    return true;
  }

  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  Slot next_;  // slot of the value that follows (the root, then each key's field)
  // Targets may point into list elements, which stay put while open: a list grows only after its
  // previous element's container has closed.
  std::vector<Slot> containers_;
  std::vector<bool> is_object_;
  ReadLimits limits_;
  bool root_must_be_object_;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

bool IsAbsent(std::string_view text) {
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == text.npos) return true;
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1) == "null";
}

std::string Validate(std::string_view text, const ReadLimits& limits) {
  return detail::Fill(text, Slot{}, limits, false);
}

namespace detail {

std::string Fill(std::string_view text, Slot root, const ReadLimits& limits, bool root_must_be_object) {
  SlotFiller filler(root, limits, root_must_be_object);
  try {
    // The parser also rejects text left over after the first value, so "{} {}" is an error.
    const bool parsed = nlohmann::json::sax_parse(text, &filler);
    if (!parsed && filler.Error().empty()) return "malformed JSON";
  } catch (const std::exception& error) {
    return std::string("cannot read JSON: ") + error.what();
  }
  return filler.Error();
}

}  // namespace detail
}  // namespace json
