#pragma once

#include <QString>

#include <string_view>

namespace Tessaline {

// The desktop's colour emoji font: the family fontconfig gives for "emoji" when that font has colour
// glyphs; empty when the desktop has none. Looked up once.
const QString& emojiFontFamily();

// Whether a cluster shows as an emoji: variation selector 16 asks for it and 15 against it; otherwise
// its first character's default presentation decides.
bool showsAsEmoji(std::u32string_view scalars);

} // namespace Tessaline
