/*
 * Checks the web link built for a printer: the model name comes from the driver's data file, and
 * the address from the link library which that file names. The tests cover the size negotiation,
 * the failure results, and data files that lack one of the usual keys. Results are 0 for success,
 * 2 for a missing or short buffer and 1 for failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CGoZorvaUrl.h"
#include "SamplePrinters.h"

using samples::kPrinter;
using std::wstring;

TEST(CGoZorvaUrl, SizeHandshake) {
    CGoZorvaUrl url(kPrinter);
    EXPECT_EQ(wstring(url.GetModelName()), L"KLV Inkjet 100");
    const wstring expected = L"https://www.zorva.example/gz/2/KLV%20Inkjet%20100";

    // Sizes are in bytes and include the terminator: the 49 characters expected here need 49 * 2 +
    // 2 = 100. An offer of 98 returns 2, sets the size back to 100 and leaves the buffer
    // untouched, which the 'x' filling shows.
    DWORD size = 0;
    EXPECT_EQ(url.GetGoZorvaUrl(nullptr, nullptr, GZ_CT_BUYINK, &size), 2);
    EXPECT_EQ(size, expected.size() * 2 + 2);
    std::vector<WCHAR> buffer(size / 2, L'x');
    DWORD shortSize = size - 2;
    EXPECT_EQ(url.GetGoZorvaUrl(buffer.data(), nullptr, GZ_CT_BUYINK, &shortSize), 2);
    EXPECT_EQ(shortSize, size);
    EXPECT_EQ(buffer[0], L'x');
    EXPECT_EQ(url.GetGoZorvaUrl(buffer.data(), nullptr, GZ_CT_BUYINK, &size), 0);
    EXPECT_EQ(wstring(buffer.data()), expected);

    WCHAR text[256];
    DWORD textSize = sizeof text;
    EXPECT_EQ(url.GetGoZorvaUrl(text, L"ink", GZ_CT_SINTRO, &textSize), 0);
    EXPECT_EQ(wstring(text), L"https://www.zorva.example/gz/11/KLV%20Inkjet%20100/ink");
    // An unknown link type is a failure, not a size problem, so the result is 1.
    EXPECT_EQ(url.GetGoZorvaUrl(text, nullptr, 99, &textSize), 1);
}

TEST(CGoZorvaUrl, Failures) {
    WCHAR text[256];
    DWORD size = sizeof text;
    EXPECT_EQ(CGoZorvaUrl(L"").GetGoZorvaUrl(text, nullptr, GZ_CT_BUYINK, &size), 1);
    EXPECT_EQ(CGoZorvaUrl(L"No Such Printer").GetGoZorvaUrl(text, nullptr, GZ_CT_BUYINK, &size), 1);
    EXPECT_FALSE(CGoZorvaUrl(L"No Such Printer").LoadModelInfo());
}

TEST(CGoZorvaUrl, DataFileVariants) {
    // No ModelNameI: the driver section's DeviceName; only GoZorvaModuleI: that library.
    const std::wstring driver = L"KLV Link Device";
    // Replacing a key's text with nothing removes the key. After the three edits only
    // GoZorvaModuleI remains, now naming the library that exists.
    std::string data = samples::Replace(klvprinters::SampleDataFileText(driver), "ModelNameI=KLV Inkjet 100", "");
    data = samples::Replace(data, "GoZorvaModuleI32=klvgolink.dll", "");
    data = samples::Replace(data, "GoZorvaModuleI=klvgolink_old.dll", "GoZorvaModuleI=klvgolink.dll");
    klvprinters::ScopedDriverVariant variant(driver, data, klvprinters::SampleInstallDataText(driver));
    klvprinters::ScopedTestPrinter printer(L"KLV Link Device P", driver);
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    CGoZorvaUrl url(L"KLV Link Device P");
    EXPECT_EQ(wstring(url.GetModelName()), L"KLV Inkjet 100 Series");
    CWStr path;
    ASSERT_TRUE(url.GetUrlDllPath(path));
    EXPECT_EQ(wstring(path), samples::DriverDir() + L"\\klvgolink.dll");
    WCHAR text[256];
    DWORD size = sizeof text;
    EXPECT_EQ(url.GetGoZorvaUrl(text, nullptr, GZ_CT_SMART, &size), 0);
    EXPECT_EQ(wstring(text), L"https://www.zorva.example/gz/7/KLV%20Inkjet%20100%20Series");

    // Both keys: the first one names the library.
    CGoZorvaUrl sample(kPrinter);
    ASSERT_TRUE(sample.GetUrlDllPath(path));
    EXPECT_EQ(wstring(path), samples::DriverDir() + L"\\klvgolink.dll");
}
