/*
 * Translates the scenes' English captions through a constant table, with the English text itself
 * as the key. To show a caption, the code asks whether the interface is Arabic, looks the text up
 * and shapes the translation found. A caption reworded in a scene but not in the table quietly
 * falls back to English, so the two must change together. No state is kept between calls.
 */
#include "game/scenes/captions.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/shaper.h"

namespace ui {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// English caption and its Arabic translation.
constexpr Pair kArabic[] = {
    // The menu and its windows.
    {"Start", "ابدأ"},
    {"Store", "المتجر"},
    {"Bag", "الحقيبة"},
    {"Friends", "الأصدقاء"},
    // The friends window and the profile viewer.
    {"Player ID", "معرف اللاعب"},
    {"Send", "إرسال"},
    {"Sending...", "جار الإرسال..."},
    {"Requests", "طلبات الصداقة"},
    {"Your friends", "أصدقاؤك"},
    {"Accept", "قبول"},
    {"Refuse", "رفض"},
    {"Invite", "دعوة"},
    {"Fish", "السمك"},
    {"Wins", "الانتصارات"},
    {"Win rate", "نسبة الفوز"},
    {"Add friend", "إضافة صديق"},
    {"Copy ID", "نسخ المعرف"},
    {"A friend invites you to a race", "صديق يدعوك إلى سباق"},
    {"Settings", "الإعدادات"},
    {"Gift card", "بطاقة هدية"},
    {"Look", "المظهر"},
    {"Online race", "سباق عبر الإنترنت"},
    {"Looking for a race...", "البحث عن سباق..."},
    // The online race.
    {"Looking for an opponent...", "البحث عن منافس..."},
    {"Revive: 2 diamonds", "إنعاش: ماستان"},
    {"Mic", "الميكروفون"},
    {"Voice", "صوت المنافس"},
    {"Give up", "استسلام"},
    {"Leave", "مغادرة"},
    {"You won!", "لقد فزت!"},
    {"You lost", "لقد خسرت"},
    {"Menu", "القائمة"},
    {"Back to the menu", "العودة إلى القائمة"},
    {"Watch: +fish", "شاهد واكسب سمكا"},
    {"Watch: +diamonds", "شاهد واكسب ألماسا"},
    {"Back", "رجوع"},
    {"Close", "إغلاق"},
    {"Cancel", "إلغاء"},
    {"OK", "حسنا"},
    {"Redeem", "استبدال"},
    {"Card code", "رمز البطاقة"},
    {"Sound", "الصوت"},
    {"Music", "الموسيقى"},
    {"Buttons", "الأزرار"},
    {"Joystick", "عصا التحكم"},
    {"Fixed joystick", "عصا تحكم ثابتة"},
    {"Sign out", "تسجيل الخروج"},
    // Signing in and up.
    {"Sign in", "تسجيل الدخول"},
    {"Create an account", "إنشاء حساب"},
    {"Create account", "إنشاء الحساب"},
    {"I accept the terms", "أوافق على الشروط"},
    {"E-mail", "البريد الإلكتروني"},
    {"Password", "كلمة المرور"},
    {"Name", "الاسم"},
    {"M / F", "ذكر / أنثى"},
    {"Male", "ذكر"},
    {"Female", "أنثى"},
    {"Country", "البلد"},
    {"Photo", "صورة"},
    {"Choose a photo", "اختر صورة"},
    {"No pictures in your pictures folder.", "لا توجد صور في مجلد صورك."},
    {"None", "بلا"},
    // The run.
    {"Tap to start", "المس للبدء"},
    {"Go!", "انطلق!"},
    {"Steer left and right", "وجه القارب يمينا ويسارا"},
    {"Continue?", "متابعة؟"},
    {"Watch an ad", "شاهد إعلانا"},
    {"No thanks", "لا، شكرا"},
    {"Resume", "استئناف"},
    {"Last run", "الجولة الأخيرة"},
    {"m", "م"},
    {"Watch a short ad to go on from here.", "شاهد إعلانا قصيرا لتكمل من هنا."},
    // The store.
    {"Boats", "القوارب"},
    {"Clothes", "الملابس"},
    {"free", "مجانا"},
    {"owned", "مملوك"},
    {"worn", "ترتديه"},
    {"fish", "سمك"},
    {"diamonds", "ألماس"},
    {"Reed boat", "قارب القصب"},
    {"Fishing skiff", "قارب الصيد"},
    {"Red canoe", "الزورق الأحمر"},
    {"Twin hull", "القارب المزدوج"},
    {"Raft", "الطوف"},
    {"Golden boat", "القارب الذهبي"},
    {"River barge", "مركب النهر"},
    {"Gift boat", "قارب الهدية"},
    {"Moon boat", "قارب القمر"},
    {"Royal boat", "القارب الملكي"},
    {"White head cloth", "الكوفية البيضاء"},
    {"Wooden rosaries", "المسبحة الخشبية"},
    {"Red head cloth", "الكوفية الحمراء"},
    {"Sun glasses", "النظارة الشمسية"},
    {"Blue robe", "الثوب الأزرق"},
    {"Green head cloth", "الكوفية الخضراء"},
    {"Amber rosaries", "مسبحة الكهرمان"},
    {"Striped robe", "الثوب المخطط"},
    {"Black head cloth", "الكوفية السوداء"},
    {"Checked head cloth", "الكوفية المربعة"},
    {"Festival dress", "ثوب العيد"},
    {"Golden head cloth", "الكوفية الذهبية"},
    // The error panels.
    {"Please enter your e-mail address.", "يرجى إدخال بريدك الإلكتروني."},
    {"No account uses this e-mail address.", "لا يوجد حساب بهذا البريد الإلكتروني."},
    {"The password is wrong.", "كلمة المرور خاطئة."},
    {"The e-mail address is not valid.", "البريد الإلكتروني غير صالح."},
    {"Something went wrong. Please try again.", "حدث خطأ ما. يرجى المحاولة مرة أخرى."},
    {"This e-mail address already has an account.", "يوجد حساب بهذا البريد الإلكتروني من قبل."},
    {"Please enter a password.", "يرجى إدخال كلمة المرور."},
    {"Please enter your name.", "يرجى إدخال اسمك."},
    {"You do not have enough fish or diamonds.", "ليس لديك ما يكفي من السمك أو الألماس."},
    {"No network: your profile could not be loaded.", "لا توجد شبكة: تعذر تحميل ملفك."},
    {"Please sign in first.", "يرجى تسجيل الدخول أولا."},
    {"Please accept the terms first.", "يرجى الموافقة على الشروط أولا."},
    {"No player has this ID.", "لا يوجد لاعب بهذا الرقم."},
    {"You already sent a request to this player, or you are friends.",
     "أرسلت طلبا إلى هذا اللاعب من قبل، أو أنكما صديقان."},
    {"Please enter the card code.", "يرجى إدخال رمز البطاقة."},
    {"This card code is not valid or was already used.", "رمز البطاقة غير صالح أو استخدم من قبل."},
    {"Something went wrong.", "حدث خطأ ما."},
};

}  // namespace

// The match is exact, so case, spaces and punctuation count: "Sending..." is found but "Sending"
// is not, and "Fish" and "fish" are two entries with different translations. The returned view
// points at the table's string literals, so it stays valid for the whole run and does not depend
// on the argument's lifetime.
std::optional<std::string_view> ArabicCaption(std::string_view english) {
  // The scan compares the characters, not the pointers, and stops at the first hit, so a second
  // entry with the same English text would have no effect. Its cost grows with the table.
  auto it = std::find_if(std::begin(kArabic), std::end(kArabic), [&](const Pair& p) { return p.first == english; });
  // A miss is an ordinary result, not an error; the caller decides what to show instead.
  if (it == std::end(kArabic)) return std::nullopt;
  return it->second;
}

// The result is a string of its own, so it may outlive the text passed in. It is fixed at the
// moment of the call: a caption made earlier does not follow a later change of language. On an
// Arabic interface "Start" gives its shaped translation, while "Skin 2", which has no entry, comes
// back as it is.
std::string Caption(const engine::World& world, std::string_view english) {
  // Shaping happens here and not in the table, so entries must stay in plain logical order; one
  // stored already shaped would be shaped twice. When the interface is not Arabic the table is not
  // searched at all.
  if (ArabicInterface(world))
    if (auto arabic = ArabicCaption(english)) return text::Shape(*arabic, true, false);
  // Reached in two cases: the interface is not Arabic, or the caption has no translation.
  return std::string(english);
}

}  // namespace ui
