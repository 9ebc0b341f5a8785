// Stand-in of the maker's web-link library. GZ_GetURLW answers a deterministic URL built from
// its arguments, "https://www.zorva.example/gz/<category>/<model>[/<extra>]", with blanks
// written as %20; categories 1 to 20 are known, any other gives 0.
#include <windows.h>

#include <string>

namespace {

std::wstring Escape(const wchar_t* text) {
    std::wstring out;
    for (; *text; ++text) {
        if (*text == L' ') out += L"%20";
        else out += *text;
    }
    return out;
}

}  // namespace

extern "C" {

int WINAPI GZ_GetURLW(int category, LPCWSTR model, LPCWSTR extra, LPWSTR* url) {
    if (!url) return 0;
    *url = nullptr;
    if (category < 1 || category > 20 || !model || !*model) return 0;
    std::wstring text = L"https://www.zorva.example/gz/" + std::to_wstring(category) + L"/" + Escape(model);
    if (extra && *extra) text += L"/" + Escape(extra);
    auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(wchar_t)));
    if (!block) return 0;
    memcpy(block, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    *url = block;
    return static_cast<int>(text.size());
}

void WINAPI GZ_freeW(LPWSTR url) {
    if (url) GlobalFree(url);
}

}  // extern "C"
