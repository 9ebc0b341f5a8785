// Switches of the command files: the plain quoted form for a value that can stand between
// quotes, the counted form for one that holds a quote or a line end.
#include <gtest/gtest.h>

#include <string>

#include "TempCommandFile.h"

TEST(CommandSwitch, ValueSwitchCountsOnlyValuesThatHoldAQuoteOrALineEnd) {
    struct Case {
        std::wstring value;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"Office", L"/P \"Office\""},
        {L"", L"/P \"\""},
        {L"\\\\server\\Laser 5/2, Job", L"/P \"\\\\server\\Laser 5/2, Job\""},
        {L"Say \"hi\"", L"/P8 \"Say \"hi\"\""},
        {L"two\rlines", L"/P9 \"two\rlines\""},
        {L"two\nlines", L"/P9 \"two\nlines\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ValueSwitch(L"P", c.value), c.expected);
    }
}
