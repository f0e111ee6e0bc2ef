/*
 * Holds the start screen's texts in function-local statics. Each list is built on the first call
 * to its function, and later calls return a reference to that same list, so nothing is copied
 * here.
 */
#include "game/scenes/start/tips.h"

namespace scenes {

// Entry n here and entry n of the Arabic list say the same thing, so add, remove or move a tip in
// both. The "one spot in five" tip repeats the odds of DiamondSpot and has to change with them.
const std::vector<std::string>& StartTipsEnglish() {
  static const std::vector<std::string> tips = {
      "A harpoon doubles your speed for a few seconds.",
      "Fish are the river's coin: collect them to buy new boats.",
      "Diamonds are rare: only one spot in five holds one.",
      "The Vorkan lurks on calm stretches and wakes when you come close.",
      "Touching the river bank ends the run at once.",
      "A rewarded video can bring you back after a roadblock.",
      "The river gets faster the longer you stay on it.",
      "Send your 10-digit player ID to a friend and race together.",
  };
  return tips;
}

const std::vector<std::string>& StartTipsArabic() {
  static const std::vector<std::string> tips = {
      "الرمح يضاعف سرعتك لبضع ثوان.",
      "السمك عملة النهر: اجمعه لتشتري قوارب جديدة.",
      "الألماس نادر: مكان واحد من كل خمسة فيه ألماسة.",
      "الفوركان يكمن في المياه الهادئة ويستيقظ عندما تقترب.",
      "لمس ضفة النهر ينهي الجولة فورا.",
      "فيديو المكافأة يعيدك إلى السباق بعد الحاجز.",
      "يزداد النهر سرعة كلما بقيت عليه أطول.",
      "أرسل رقمك المكون من 10 أرقام إلى صديق وتسابقا معا.",
  };
  return tips;
}

const std::vector<std::string>& DoYouKnowHeading() {
  static const std::vector<std::string> heading = {"Did you know?", "هل تعلم؟"};
  return heading;
}

}  // namespace scenes
