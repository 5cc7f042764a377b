/*
 * Checks EngineString's number and vector formatting, its expansion of backslash-n sequences, and
 * its comparisons and conversions, each against expected strings. Every check builds a fresh
 * EngineString, so no state is shared between cases.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/EngineString.h"

TEST(EngineString, FormatsNumbersAndVectors)
{
    struct Case {
        EngineString got;
        const char* want;
    };
    // The precision is capped at four decimals (1.25f with 9 gives "1.2500"), rounding to 0 places
    // keeps the sign ("-0"), and a char with a count repeats it.
    const Case cases[] = {
        {EngineString(3.14159f, 2), "3.14"},
        {EngineString(3.14159f, 0), "3"},
        {EngineString(-0.5f, 0), "-0"},
        {EngineString(2.5f, 4), "2.5000"},
        {EngineString(1.25f, 9), "1.2500"},
        {EngineString(-17), "-17"},
        {EngineString(D3DXVECTOR2(1, -2), 0), "<1, -2>"},
        {EngineString(D3DXVECTOR3(1, 2, 3), 1), "<1.0, 2.0, 3.0>"},
        {EngineString(D3DXQUATERNION(0, 0, 0, 1), 0), "Q<0, 0, 0, 1>"},
        {EngineString('x', 3), "xxx"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, EngineString(c.want));
}

TEST(EngineString, ExpandsBackslashN)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Only a lowercase n is expanded. A trailing lone backslash stays, and "\\\\n" becomes a
    // backslash plus a newline, so one backslash does not escape another.
    const Case cases[] = {
        {"a\\n\\nb", "a\n\nb"}, {"end\\", "end\\"}, {"\\\\n", "\\\n"}, {"big\\N", "big\\N"}, {"", ""},
    };
    for (const Case& c : cases) {
        EngineString s(c.in);
        // ExpandNewlines returns the new length, so it must match the expected text's length.
        EXPECT_EQ(s.ExpandNewlines(), int(std::strlen(c.out)));
        EXPECT_EQ(s, EngineString(c.out)) << c.in;
    }
}

TEST(EngineString, ComparesAndConverts)
{
    EngineString s("Hello");
    EXPECT_TRUE(s.EqualsNoCase("hELLO"));
    EXPECT_FALSE(s.Equals("hello"));
    EXPECT_TRUE(s.Equals("Hello"));
    // Appending a NUL character leaves the string unchanged.
    EXPECT_EQ(s + '\0', s);
    EXPECT_EQ(s + '!', EngineString("Hello!"));
    // ToInt reads the leading digits and gives 0 when there are none.
    EXPECT_EQ(EngineString("42abc").ToInt(), 42);
    EXPECT_EQ(EngineString("abc").ToInt(), 0);
    EXPECT_FLOAT_EQ(EngineString("2.5").ToFloat(), 2.5f);
    EngineString e;
    EXPECT_EQ(e.RemoveLastChar(), EngineString());
    EXPECT_EQ(s.RemoveLastChar(), EngineString("Hell"));
    EXPECT_EQ(s.Substr(1, 2), EngineString("el"));
}
