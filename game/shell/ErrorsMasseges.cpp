/*
 * Maps an error key to a panel index and keeps just that panel visible. ShowError only records the
 * key; the next OnFrame looks it up and updates the panels, then repeats this each frame while the
 * flag is set, so a panel hidden elsewhere comes back.
 */
#include "game/shell/ErrorsMasseges.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, int>, 16> kPanels{{
    {"An email address must be provided.", 0},
    {"There is no user record corresponding to this identifier. The user may have been deleted.", 1},
    {"The password is invalid or the user does not have a password.", 2},
    {"The email address is badly formatted.", 3},
    {"An internal error has occurred.", 4},
    {"The email address is already in use by another account.", 5},
    {"A password must be provided.", 6},
    {"name", 7},
    {"ForDNot", 8},
    {"NoNetworkInStart", 9},
    {"ShouldSignIn", 10},
    {"TermsCheck", 11},
    {"IDnotExist", 12},
    {"IDalradySent", 13},
    {"Card ID Is Empty", 14},
    {"Card ID Is Expired", 15},
}};
// One past the last index in the table, so adding a key there moves this number too.
constexpr int kOtherPanel = 16;

}  // namespace

// The match is exact, including case and the final full stop; a slightly different wording falls
// through to the general panel.
int ErrorsMasseges::PanelOf(std::string_view key) {
  for (const auto& [text, panel] : kPanels)
    if (text == key) return panel;
  return kOtherPanel;
}

void ErrorsMasseges::ShowError(const std::string& error_text) {
  // Replaces any earlier key; errors are not queued.
  err = error_text;
  error_active = true;
}

void ErrorsMasseges::OnFrame() {
  if (!error_active) return;
  const int panel = PanelOf(err);
  // A list too short for the panel hides every panel.
  for (std::size_t i = 0; i < Errors.size(); ++i)
    if (Errors[i]) Errors[i].SetShown(static_cast<int>(i) == panel);
}
