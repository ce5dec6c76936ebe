#include "CellGlyphs.h"
#include "EmojiFont.h"

#include "ManualExecutor.h"
#include "ViewTestSupport.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace Tessaline;
using namespace QuillabyTest;

namespace {

std::vector<quint32> glyphIds(CellGlyphs& glyphs, int32_t code, const Terminal& terminal) {
    std::vector<quint32> ids;
    for (const CellGlyphs::PlacedGlyph& placed : glyphs.glyphs(0, code, terminal))
        ids.push_back(placed.glyph);
    return ids;
}

} // namespace

// A full reset gives grapheme codes back and the next cluster may get the same code for another text:
// glyphs cached by code must not outlive that.
TEST(CellGlyphs, AReclaimedGraphemeCodeIsShapedAgainForItsNewText) {
    ManualExecutor executor;
    TerminalView view{QRect(0, 0, 400, 200), testFont(), nullptr, &executor};
    CellGlyphs glyphs;
    glyphs.reset(view.fontSet());
    const auto firstCell = [&] {
        Buffer& buffer = view.terminal().displayBuffer();
        return (*buffer.lines()[buffer.yDisp()])[0].code;
    };

    view.feed("a\xcc\x80\xcc\x81"); // a, grave, acute: one cluster
    const int32_t first = firstCell();
    ASSERT_GE(first, CharData::graphemeCodeBase);
    const std::vector<quint32> before = glyphIds(glyphs, first, view.terminal());

    view.feed("\x1b"
              "c"
              "o\xcc\x82\xcc\x83"); // full reset, then o, circumflex, tilde
    const int32_t second = firstCell();
    ASSERT_EQ(second, first) << "the reclaimed code is handed out again";
    EXPECT_NE(glyphIds(glyphs, second, view.terminal()), before);
}

// A letter and its marks draw on the letter's cell, whatever the font does with a mark's origin (many
// fonts draw a mark left of it, to follow the letter's advance); a cluster that composes to one character
// is that character's glyph.
TEST(CellGlyphs, MarksDrawOverTheirLetter) {
    std::vector<QFont> fonts = {testFont()};
    QFont jetBrains(QStringLiteral("JetBrains Mono"));
    jetBrains.setPixelSize(13);
    if (QFontInfo(jetBrains).family() == jetBrains.family()) fonts.push_back(jetBrains);
    for (const QFont& font : fonts) {
        ManualExecutor executor;
        TerminalView view{QRect(0, 0, 400, 200), font, nullptr, &executor};
        CellGlyphs glyphs;
        glyphs.reset(view.fontSet());
        const double width = view.cellDimension().width();
        struct Case {
            const char* text;
            char32_t composed; // 0: none
        };
        for (const Case& c : {Case{"e\xcc\x81", U'\u00e9'}, Case{"a\xcc\x88", U'\u00e4'},
                              Case{"x\xcc\x81\xcc\xb0", 0}, Case{"q\xcc\x83\xcc\x84", 0}}) {
            SCOPED_TRACE(font.family().toStdString() + " " + c.text);
            view.feed(std::string("\x1b[H") + c.text);
            const int32_t code = view.terminal().getCharData(0, 0)->code;
            const auto placed = glyphs.glyphs(0, code, view.terminal());
            ASSERT_FALSE(placed.empty());
            if (c.composed != 0) {
                ASSERT_EQ(placed.size(), 1u);
                EXPECT_EQ(placed[0].glyph, glyphs.faceGlyph(0, c.composed));
            }
            for (const CellGlyphs::PlacedGlyph& glyph : placed) {
                const QRectF ink = glyphs.font(glyph.font).boundingRect(glyph.glyph).translated(glyph.offset);
                if (ink.isEmpty()) continue;
                EXPECT_GE(ink.left(), -1.0);
                EXPECT_LE(ink.right(), width + 1.0);
            }
        }
    }
}

TEST(CellGlyphs, WhatShowsAsAnEmoji) {
    const struct {
        std::u32string scalars;
        bool emoji;
    } cases[] = {
        {U"\U0001F600", true},           // emoji by default
        {U"\u2764", false},              // a heart is text by default
        {U"\u2764\uFE0F", true},         // unless selector 16 asks
        {U"\U0001F600\uFE0E", false},    // and selector 15 makes an emoji text
        {U"\U0001F44D\U0001F3FD", true}, // with a skin tone
        {U"\U0001F1EB\U0001F1F7", true}, // a flag
        {U"#\uFE0F\u20E3", true},        // a keycap
        {U"e\u0301", false},
        {U"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showsAsEmoji(c.scalars), c.emoji) << "case " << &c - cases;
}

// Emoji come from the desktop's colour emoji font, even where its fallback order puts another font with
// the character first, or none has it as text (a heart with selector 16); a text heart does not.
TEST(CellGlyphs, EmojiComeFromTheColourEmojiFont) {
    if (emojiFontFamily().isEmpty()) GTEST_SKIP() << "no colour emoji font";
    ManualExecutor executor;
    QFont jetBrains(QStringLiteral("JetBrains Mono"));
    jetBrains.setPixelSize(13);
    TerminalView view{QRect(0, 0, 400, 200), jetBrains, nullptr, &executor};
    CellGlyphs glyphs;
    glyphs.reset(view.fontSet());
    for (const auto& [text, emoji] : {std::pair<std::string, bool>{"\xF0\x9F\x98\x80", true},
                                      {"\xE2\x9D\xA4\xEF\xB8\x8F", true},
                                      {"\xE2\x9D\xA4", false}}) {
        SCOPED_TRACE(text);
        view.feed("\x1b[H" + text);
        const auto placed = glyphs.glyphs(0, view.terminal().getCharData(0, 0)->code, view.terminal());
        ASSERT_FALSE(placed.empty());
        EXPECT_EQ(glyphs.font(placed[0].font).familyName() == emojiFontFamily(), emoji);
    }
}
