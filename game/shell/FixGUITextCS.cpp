/*
 * Recomputes its outputs every frame from the public inputs: the shaped text, the product's JSON
 * and the column conversions. Values written by hand into `final_text`, `json`, `Result` or `temp`
 * are therefore overwritten on the next frame. savedata is separate and runs only when called.
 */
#include "game/shell/FixGUITextCS.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

constexpr int kLetters = 26;
constexpr std::size_t kShortIdDigits = 10;

bool IsShortId(const std::string& id) {
  // The cast to unsigned char matters because isdigit is undefined for negative char values.
  return id.size() == kShortIdDigits &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

void FixGUITextCS::OnCreate() {
  if (auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>()) reference = store->Root();
}

void FixGUITextCS::OnFrame() {
  SetText();
  json = json::Write(product_info);
  Result = NumberFromString(inputs);
  temp = IntToLetters(Result);
  if (auto label = Object().GetComponent<engine::Label>()) label->text = final_text;
}

void FixGUITextCS::SetText() { final_text = shaped_.Of(text, tashkeel, hinduNumbers); }

int FixGUITextCS::NumberFromString(const std::string& column) {
  // Unsigned arithmetic: an absurdly long label wraps instead of overflowing.
  std::uint32_t sum = 0;
  std::uint32_t weight = 1;
  // Reads from the right, with each place worth 26 times the one before: "AB" is 2 * 1 + 1 * 26 =
  // 28.
  for (auto it = column.rbegin(); it != column.rend(); ++it) {
    const auto upper = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(*it)));
    sum += static_cast<std::uint32_t>(static_cast<int>(upper) - 64) * weight;
    weight *= kLetters;
  }
  return static_cast<int>(sum);
}

std::string FixGUITextCS::IntToLetters(int value) {
  if (value < 1) return "";
  std::string result;
  // There is no zero letter, so 1 is taken off here and again at each further place. For 28, v is
  // 27: 27 % 26 = 1 gives B, then 27 / 26 - 1 = 0 gives A, making "AB".
  int v = value - 1;
  while (true) {
    result.insert(result.begin(), static_cast<char>('A' + v % kLetters));
    if (v <= kLetters - 1) break;
    v = v / kLetters - 1;
  }
  return result;
}

void FixGUITextCS::savedata() {
  // Without a document store `reference` was never set, and the call does nothing.
  if (!reference) return;
  if (!IsShortId(SaveShortID)) {
    GetLog().Error("savedata: the short player ID must be 10 digits");
    return;
  }
  reference->Child("UIDs").Child(SaveShortID).Write(json::Write(UpdateuID))
      .ContinueOn(GetWorld().MainThread(), Keep([this](const tasks::Task<tasks::Unit>& task) {
        if (task.IsCompletedSuccessfully()) GetLog().Warning("ITS DONE!");
      }));
}
