/*
 * Builds the package path of each sample library, maps both as data without running their code,
 * lends them to the module on construction and ends the loan on destruction. Two helpers read a
 * control's style bits.
 */
#include "SampleResources.h"

#include "ModuleState.h"
#include "PrinterFixture.h"

namespace swtest {
namespace {

HMODULE LoadPackageLibrary(const wchar_t* name) {
    std::wstring path = klvprinters::PackageDir() + L"\\" + klvprinters::kSampleInstallFolder + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

}  // namespace

SampleResources::SampleResources()
    : m_resource(LoadPackageLibrary(L"klvres_en.dll")), m_bitmap(LoadPackageLibrary(L"klvbmp.dll")) {
    // Both libraries are lent or neither, so a test checks Ok() before it relies on them.
    if (Ok()) LendResourceModules(m_resource.Get(), m_bitmap.Get());
}

SampleResources::~SampleResources() { RestoreResourceModules(); }

HRSRC SampleResources::Guide(int n) const {
    return FindResourceW(m_resource.Get(), MAKEINTRESOURCEW(11010 + n), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
}

bool HasStyle(HWND hWnd, LONG lStyle) { return (GetWindowLongW(hWnd, GWL_STYLE) & lStyle) == lStyle; }

LONG ButtonKind(HWND hButton) { return GetWindowLongW(hButton, GWL_STYLE) & 0xF; }

}  // namespace swtest
