#pragma once
// The scene content's captions in the interface's language. Scenes are built
// with their English captions; when the interface is Arabic, a caption that
// has an Arabic translation is shown in it instead, shaped for display.
// Texts that components write while the game runs are theirs, not these.

#include <optional>
#include <string>
#include <string_view>

#include "game/shell/interface_locale.h"
#include "platform/engine/engine.h"

namespace ui {

// The Arabic translation of `english` (logical order, not shaped), if it has one.
std::optional<std::string_view> ArabicCaption(std::string_view english);
// `english` as the interface shows it: the shaped Arabic translation on an
// Arabic interface when there is one, else `english` unchanged.
std::string Caption(const engine::World& world, std::string_view english);

}  // namespace ui
