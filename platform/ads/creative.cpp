/*
 * Turns a creative's bytes into what the ad screen draws: a PNG becomes a texture, a JSON card
 * becomes a list of frames. Unusable input gives no creative and a reason, while flaws inside a
 * card are replaced by defaults or cut to a limit, so that one bad field does not lose the whole
 * ad.
 */
#include "platform/ads/creative.h"

#include <nlohmann/json.hpp>
#include <span>

#include "platform/media/png_codec.h"

namespace ads {
namespace {

constexpr std::size_t kMostFrames = 16;
constexpr std::size_t kLongestLine = 120;

// Maps 0..255 to 0..1 and clamps: 51 gives 0.2, 300 gives 1. A missing or non-numeric entry gives
// 0, so a frame without a background is black.
float Channel(const nlohmann::json& list, std::size_t i) {
  if (!list.is_array() || list.size() <= i || !list[i].is_number()) return 0;
  double v = list[i].get<double>();
  return static_cast<float>(v < 0 ? 0 : v > 255 ? 1 : v / 255.0);
}

std::string Line(const nlohmann::json& frame, const char* key) {
  auto it = frame.find(key);
  if (it == frame.end() || !it->is_string()) return {};
  std::string s = it->get<std::string>();
  return s.size() > kLongestLine ? s.substr(0, kLongestLine) : s;
}

}  // namespace

std::optional<Creative> DecodeCreative(const std::string& id, const std::string& kind, const std::string& bytes,
                                       std::string* error) {
  Creative c;
  c.id = id;
  c.kind = kind;
  if (kind == "image") {
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::string why;
    auto texture = media::DecodePng(data, &why);
    if (!texture) {
      if (error) *error = "the creative " + id + " does not decode: " + (why.empty() ? "not a PNG image" : why);
      return std::nullopt;
    }
    texture->name = id;
    c.image = std::make_shared<engine::Texture>(std::move(*texture));
    return c;
  }
  if (kind == "animated") {
    // With exceptions off, bad JSON parses to a discarded value, which is not an object and so
    // fails the check below.
    auto card = nlohmann::json::parse(bytes, nullptr, false);
    auto frames = card.is_object() ? card.find("frames") : card.end();
    if (frames == card.end() || !frames->is_array() || frames->empty() || frames->size() > kMostFrames) {
      if (error) *error = "the creative " + id + " does not decode: not an animated card";
      return std::nullopt;
    }
    for (const auto& f : *frames) {
      // Entries skipped here are why c.frames can still be empty after the loop although the array
      // was not.
      if (!f.is_object()) continue;
      const auto& bg = f.contains("background") ? f["background"] : nlohmann::json();
      c.frames.push_back({{Channel(bg, 0), Channel(bg, 1), Channel(bg, 2), 1}, Line(f, "title"), Line(f, "text")});
    }
    double seconds = card.contains("frame_seconds") && card["frame_seconds"].is_number()
                         ? card["frame_seconds"].get<double>()
                         : 1.0;
    // Out of range falls back to 1, not to the nearest limit, so 0.05 becomes 1. The ad screen
    // divides by this value.
    c.frame_seconds = seconds >= 0.1 && seconds <= 10 ? seconds : 1.0;
    if (c.frames.empty()) {
      if (error) *error = "the creative " + id + " does not decode: the card has no frames";
      return std::nullopt;
    }
    return c;
  }
  if (error) *error = "the creative " + id + " is of an unknown kind \"" + kind + "\"";
  return std::nullopt;
}

}  // namespace ads
