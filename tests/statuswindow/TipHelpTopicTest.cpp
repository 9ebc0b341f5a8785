/*
 * Pins how ParseHelpTopic reads numbers: a bad hexadecimal digit gives 0 for the whole text, while
 * decimal keeps digits before other text.
 */
#include <gtest/gtest.h>

#include "TipHelpTopic.h"

TEST(TipHelpTopic, HexadecimalWithPrefixElseDecimal) {
    const struct {
        const wchar_t* text;
        int topic;
    } cases[] = {{L"0x1A", 26}, {L"0X1a", 26}, {L"12", 12},  {L"-1", -1},     {L"0x1G", 0},
                 {L"0x", 0},    {L"", 0},      {nullptr, 0}, {L"7 steps", 7}, {L"0xff", 255}};
    for (const auto& c : cases) EXPECT_EQ(ParseHelpTopic(c.text), c.topic) << (c.text ? c.text : L"(null)");
}
