#include "Utf8.h"

#include <gtest/gtest.h>

using namespace Tessaline;

// Strict: overlong forms, surrogates, values past U+10FFFF and broken sequences are refused whole, and
// the check without the scalars agrees with the decoding.
TEST(Utf8, StrictDecodingAndCheckingAgree) {
    const struct {
        std::string_view text;
        bool valid;
        std::u32string scalars;
    } cases[] = {
        {"", true, U""},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, U"a\u00E9\u20AC\U0001F600"},
        {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
        {"\xC0\xAF", false, U""},         // overlong "/"
        {"\xE0\x80\xAF", false, U""},     // overlong, three bytes
        {"\xED\xA0\x80", false, U""},     // a surrogate
        {"\xF4\x90\x80\x80", false, U""}, // past U+10FFFF
        {"ab\xE2\x82", false, U""},       // cut short
        {"\x80", false, U""},             // a stray continuation byte
        {"\xC3\x28", false, U""},         // a lead byte without its continuation
        {"\xFF", false, U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::u32string scalars;
        EXPECT_EQ(Utf8::decode(c.text, scalars), c.valid);
        EXPECT_EQ(Utf8::isValid(c.text), c.valid);
        if (c.valid) {
            EXPECT_EQ(scalars, c.scalars);
        }
    }
}
