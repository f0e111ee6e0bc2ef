// The loading overlay's tips.

#include "game/scenes/menu/menu_catalogs.h"

namespace scenes {

// The table is built on the first call and the same object is returned from then on, so a caller
// may keep the reference. The English and Arabic lists run in parallel: BuildLoadingOverlay counts
// the English tips and reads the Arabic one at the same index, so a tip added, removed or moved in
// one list needs the same change in the other.
const LoadingTipTexts& LoadingTips() {
  static const LoadingTipTexts tips{
      {
          "Steer left and right to keep the boat off the river's sides.",
          "Harpoons double your speed for a few seconds.",
          "The Vorkan lurks on some river segments: watch the water.",
          "Fish buy clothes and boats in the store; diamonds buy the rarest ones.",
          "Add friends with their 10-digit player ID.",
          "Invite a friend to a private race from your friends list.",
          "Choose how you steer in the settings window.",
      },
      {
          "وجّه القارب يمينًا ويسارًا لتبتعد عن ضفتي النهر.",
          "الرماح تضاعف سرعتك لبضع ثوانٍ.",
          "الفوركان يكمن في بعض أجزاء النهر: راقب الماء.",
          "بالسمك تشتري الملابس والقوارب من المتجر، وبالألماس أندرها.",
          "أضف أصدقاءك برقم اللاعب المكوّن من عشر خانات.",
          "ادعُ صديقًا إلى سباق خاص من قائمة أصدقائك.",
          "اختر طريقة التوجيه من نافذة الإعدادات.",
      },
  };
  return tips;
}

}  // namespace scenes
