/*
 * Asks fontconfig once for a colour emoji family and caches it. It also decides from a cluster's
 * scalars whether it shows as emoji: the first variation selector found settles it, and otherwise
 * ICU's Emoji_Presentation property of the first scalar does.
 */
#include "EmojiFont.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <memory>

namespace Tessaline {

namespace {

QString lookUpEmojiFamily() {
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("emoji:color=true")), FcPatternDestroy);
    if (!pattern) return {};
    // The configuration and default substitutions fill in the pattern before matching.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
    if (!match) return {};
    // Without an emoji font the match is any font at all: only a colour one is worth preferring.
    FcBool color = FcFalse;
    FcChar8* family = nullptr;
    if (FcPatternGetBool(match.get(), FC_COLOR, 0, &color) != FcResultMatch || !color) return {};
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

} // namespace

const QString& emojiFontFamily() {
    // A function-local static is initialised only once, even with threads, so fontconfig is
    // queried a single time per process.
    static const QString family = lookUpEmojiFamily();
    return family;
}

bool showsAsEmoji(std::u32string_view scalars) {
    if (scalars.empty()) return false;
    // The first selector met decides: U+2764 U+FE0F gives true, and U+2764 U+FE0E gives false.
    for (const char32_t scalar : scalars) {
        if (scalar == U'\uFE0F') return true;
        if (scalar == U'\uFE0E') return false;
    }
    // A lone U+2764 lacks Emoji_Presentation and so gives false.
    return u_hasBinaryProperty(UChar32(scalars[0]), UCHAR_EMOJI_PRESENTATION);
}

} // namespace Tessaline
