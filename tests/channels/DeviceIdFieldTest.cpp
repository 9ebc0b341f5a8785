/*
 * Runs table-driven checks of the lookup that takes one field's value out of a printer device ID
 * string, first in its default mode, then in the mode where a field counts only if a semicolon
 * closes it.
 */
#include <gtest/gtest.h>
#include "DeviceIdField.h"

TEST(DeviceIdField, FindsFieldsAtTheirStart) {
    struct Case {
        LPCWSTR id;
        LPCWSTR key;
        LPCWSTR value;
    };
    const Case cases[] = {
        {L"MFG:Zorva;CMD:D4,ESCPL2;MDL:PX-100;CLS:PRINTER;", L"MDL:", L"PX-100"},
        {L"MFG:Zorva;CMD:D4,ESCPL2;MDL:PX-100;CLS:PRINTER;", L"CMD:", L"D4,ESCPL2"},
        {L"MFG:Zorva; MDL:PX-100", L"MDL:", L"PX-100"},  // blank after ";", no closing ";"
        {L"MDL:;CMD:D4;", L"MDL:", L""},
        {L"MFG:Zorva;CMD:ESCPL2;", L"MDL:", L""},
        {L"XMDL:PX-1;MDL:PX-2;", L"MDL:", L"PX-2"},  // "MDL:" inside another key
        {L"mdl:PX-100;", L"MDL:", L""},              // keys are matched with case
        {L"", L"MDL:", L""},
    };
    // EXPECT_STREQ tells a null pointer from L"", so a missing key must give an empty string, not
    // null.
    for (const Case& c : cases)
        EXPECT_STREQ(GetDeviceIdField(c.id, c.key), c.value) << testing::PrintToString(std::wstring(c.id));
    // Kept out of the table because the loop's failure message builds a std::wstring from the id,
    // which must not be null.
    EXPECT_STREQ(GetDeviceIdField(nullptr, L"MDL:"), L"");
}

TEST(DeviceIdField, FieldThatMustEndWithASemicolon) {
    // Only the wanted field needs its semicolon: the unclosed CLS in the third case does no harm.
    const std::pair<LPCWSTR, LPCWSTR> cases[] = {
        {L"MFG:X;MDL:Model-A;", L"Model-A"},
        {L"MFG:X;MDL:Model-A", L""},  // no ";" closes it
        {L"MDL:Model-A;CLS:PRINTER", L"Model-A"},
        {L"XMDL:Model-B;MDL:Model-A;", L"Model-A"},
        {L"XMDL:Model-B;", L""},
    };
    for (const auto& [id, value] : cases)
        EXPECT_STREQ(GetDeviceIdField(id, L"MDL:", DeviceIdFieldEnd::Semicolon), value)
            << testing::PrintToString(std::wstring(id));
}
