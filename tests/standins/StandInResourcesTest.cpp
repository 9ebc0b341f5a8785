// Every stand-in library leaves nothing behind in its host: loaded, used through the entry points
// the system calls and freed again on one thread, a hundred times, the process keeps the same
// handles and about the same memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "CModuleOwner.h"
#include "Owners.h"
#include "ProcessResources.h"
#include "TestSupport.h"

namespace {

// An entry point by name or ordinal.
template <class F>
F Entry(HMODULE hModule, LPCSTR name) {
    // GetProcAddress gives null for an export the library lacks, and the casts keep it null, so
    // callers test the pointer before the call. Going through void (*)() avoids the warning some
    // compilers give for a cast between unlike function types.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, name)));
}

// Reads a value through the registry library: from its store (drvinfo1.ini beside it) or, for a
// maker's key the store lacks, from the registry (the key the suite makes).
constexpr wchar_t kRegistryProbeKey[] = L"Software\\Zorva\\KLV3\\StandInProbe";

// Opens the key, reads its Source value and closes the key again, through exports found by
// ordinal. True means that the text came from the expected place: the callers pass a different
// expected text for each source.
bool UseDriverRegistry(HMODULE h, LPCWSTR lpszKey, const std::wstring& expected) {
    auto open = Entry<LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY)>(h, MAKEINTRESOURCEA(4));
    auto query = Entry<LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)>(h, MAKEINTRESOURCEA(11));
    auto close = Entry<LONG(WINAPI*)(HKEY)>(h, MAKEINTRESOURCEA(7));
    if (!open || !query || !close) return false;
    HKEY key = nullptr;
    if (open(HKEY_LOCAL_MACHINE, lpszKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    wchar_t text[64] = {};
    // One character is held back: 128 bytes less 2 leaves 126, so the zeroed array still ends in a
    // terminator if the value fills the rest.
    DWORD size = sizeof text - sizeof(wchar_t);
    const bool read = query(key, L"Source", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
    // close stands first in the condition, so the key is closed even when the read failed or gave
    // another text.
    return close(key) == ERROR_SUCCESS && read && text == expected;
}

// DC_FIELDS is answered in the return value, so the call needs neither an output buffer nor a
// DEVMODE.
bool UseDriverConfig(HMODULE h) {
    auto caps = Entry<DWORD(WINAPI*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*)>(h, "DrvDeviceCapabilities");
    return caps && caps(nullptr, const_cast<LPWSTR>(L"KLV Stand-in"), DC_FIELDS, nullptr, nullptr) != 0;
}

// bOwnFree tells which of the two link libraries is expected: the result is true only if the
// presence of GZ_freeW agrees with it and the address contains the model name.
bool UseWebLink(HMODULE h, bool bOwnFree) {
    auto get = Entry<int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPWSTR*)>(h, "GZ_GetURLW");
    auto free = Entry<void(WINAPI*)(LPWSTR)>(h, "GZ_freeW");
    LPWSTR url = nullptr;
    if (!get || get(1, L"KSI-100", L"extra", &url) == 0 || !url) return false;
    // The text is examined before the release below, after which url must not be read.
    const bool ok = std::wstring(url).find(L"KSI-100") != std::wstring::npos;
    // The library that handed out the string takes it back when it exports a free. Otherwise the
    // owner object, whose scope is the else branch alone, ends at once and with it the memory.
    if (bOwnFree && free)
        free(url);
    else
        const CGlobalMemory handedOut(url);  // a library without its own free hands out global memory
    return ok && (free != nullptr) == bOwnFree;
}

bool UseLmw(HMODULE h) {
    struct InitRecord {
        LPCWSTR driverName;
        LPCWSTR dataFile;
        WORD flags;
    } record{L"KLV Stand-in", L"C:\\windows\\temp\\klvstandin.ini", 0};
    // The three exports are checked before LMWInitialize runs, so no session is opened that could
    // not be closed.
    auto init = Entry<BOOL(WINAPI*)(int, const InitRecord*, HANDLE*)>(h, "LMWInitialize");
    auto path = Entry<BOOL(WINAPI*)(HANDLE, LPCWSTR, LPCWSTR, LPWSTR, DWORD*)>(h, "LMWGetLibraryPath");
    auto uninit = Entry<BOOL(WINAPI*)(HANDLE)>(h, "LMWUnInitialize");
    HANDLE session = nullptr;
    if (!init || !path || !uninit || !init(1, &record, &session)) return false;
    wchar_t library[MAX_PATH] = {};
    // The size passed in is the array's length in characters, not in bytes.
    DWORD size = MAX_PATH;
    path(session, L"Libraries", L"Settings", library, &size);
    // What the path query answers is not judged; the result depends on the session being opened
    // and closed.
    return uninit(session) != FALSE;
}

// A return value of 0 counts as success here, unlike the BOOL entry points above.
bool UseModelLibrary(HMODULE h) {
    auto defaults = Entry<int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)>(h, "PrSetRegDefaultValue");
    return defaults && defaults(L"KLV Stand-in", L"KLV Sample Inkjet", L"LPT1:", L"KSI-100", nullptr) == 0;
}

// Two libraries share this use. UtIsSupportTypeW is called where it is exported and may be absent;
// UtSetupfromKlvW must be exported but is not called.
bool UseUtility(HMODULE h) {
    auto supported = Entry<int(WINAPI*)(LPCWSTR, LPCWSTR, int)>(h, "UtIsSupportTypeW");
    if (supported) supported(L"KLV Stand-in", L"KLV Sample Inkjet", 1);
    return GetProcAddress(h, "UtSetupfromKlvW") != nullptr;
}

// Neither the returned number nor state is judged: the call is made for what it might leave
// behind, and only a missing export fails.
bool UseAgentControl(HMODULE h) {
    auto check = Entry<int(WINAPI*)(const char*, int*)>(h, "CheckWardel");
    int state = -1;
    if (!check) return false;
    check("KLV Stand-in", &state);
    return true;
}

// The job-progress library follows one scripted job.
std::wstring ProgressScript() { return klvtest::TempFolder() + L"\\klvstandin_jobs.txt"; }

// The script file must exist before configure reads its path, which SetUpTestSuite sees to. The
// session is closed on the same path that opened it.
bool UseProgressLibrary(HMODULE h) {
    auto configure = Entry<BOOL(WINAPI*)(LPCWSTR, LPCWSTR)>(h, "ZvSimConfigure");
    auto open = Entry<INT_PTR(WINAPI*)(LPCWSTR, LPCWSTR, LONG, const BYTE*)>(h, MAKEINTRESOURCEA(53));
    auto current = Entry<LONG(WINAPI*)(INT_PTR)>(h, MAKEINTRESOURCEA(102));
    auto close = Entry<LONG(WINAPI*)(INT_PTR)>(h, MAKEINTRESOURCEA(4));
    if (!configure || !open || !current || !close || !configure(ProgressScript().c_str(), L"")) return false;
    // Matches id=42 in the script; the job number is handed over by address, as raw bytes.
    const DWORD dwJob = 42;
    const INT_PTR session = open(L"KLV Stand-in", L"LPT1:", 1, reinterpret_cast<const BYTE*>(&dwJob));
    if (session == 0) return false;
    current(session);
    close(session);
    return true;
}

// The level is stored before the close, so a wrong level still closes the session and then fails
// the row.
bool UseDriverSettings(HMODULE h) {
    auto open = Entry<HANDLE(WINAPI*)(LPCWSTR, DWORD)>(h, "ZVDM_OpenW");
    auto level = Entry<int(WINAPI*)(HANDLE)>(h, "ZVDM_GetCommandLevel");
    auto close = Entry<int(WINAPI*)(HANDLE)>(h, "ZVDM_Close");
    if (!open || !level || !close) return false;
    HANDLE session = open(L"KLV Stand-in", 0);
    if (!session) return false;
    const bool ok = level(session) == 1;
    close(session);
    return ok;
}

// Each successful TQInitialize is paired with one TQRelease. The query between them passes no
// buffer and a size of 0, and its result does not count.
bool UseCommunicationLibrary(HMODULE h) {
    auto init = Entry<int(WINAPI*)()>(h, "TQInitialize");
    auto channels = Entry<int(WINAPI*)(int, const char*, void*, int*)>(h, "TQGetAvailableChannel");
    auto release = Entry<int(WINAPI*)()>(h, "TQRelease");
    if (!init || !channels || !release || init() != 0) return false;
    int size = 0;
    channels(1, "KLV Stand-in", nullptr, &size);
    return release() == 0;
}

// One row of the table. use gets the loaded module and must give back what it obtains before it
// returns, because the module is freed right after.
struct StandIn {
    const wchar_t* file;  // below the testbed folder
    std::function<bool(HMODULE)> use;
};

// Each row becomes a test of its own. Libraries with the same exports share a function, and the
// lambdas add what differs: drvinfo1.dll must answer "drvinfo1", drvinfo1p.dll "registry". A new
// row needs a path whose letters and digits differ from the others, since the test name is made
// from them.
const StandIn kStandIns[] = {
    {L"driver\\drvinfo1.dll",
     [](HMODULE h) { return UseDriverRegistry(h, L"Software\\Zorva\\KLV3\\DrvInfoProbe", L"drvinfo1"); }},
    {L"driver\\drvinfo1p.dll", [](HMODULE h) { return UseDriverRegistry(h, kRegistryProbeKey, L"registry"); }},
    {L"driver\\klvdrvcfg.dll", UseDriverConfig},
    {L"driver\\klvgolink.dll", [](HMODULE h) { return UseWebLink(h, true); }},
    {L"driver\\klvgolinknf.dll", [](HMODULE h) { return UseWebLink(h, false); }},
    {L"driver\\KLVSMPL\\klvlmw.dll", UseLmw},
    {L"driver\\KLVSMPL\\KLVUTIL.dll", UseUtility},
    {L"driver\\KLVSMPL\\KLVUTILNS.dll", UseUtility},
    {L"driver\\KLVSMPL\\zvwdctl.dll", UseAgentControl},
    {L"driver\\KLVSMPL\\zvset64.dll", UseDriverSettings},
    {L"prnrec\\klvprnrec.dll", UseModelLibrary},
    {L"zvipgi10.dll", UseProgressLibrary},
    {L"tqapi\\TQAPI.DLL", UseCommunicationLibrary},
};

class StandInLibrary : public ::testing::TestWithParam<StandIn> {
protected:
    // The maker's key that the registry library reads from the registry, and the job script.
    static void SetUpTestSuite() {
        const wchar_t source[] = L"registry";
        // RegSetKeyValueW creates the key if it is missing. sizeof counts bytes with the
        // terminating zero, 18 for the eight letters, as REG_SZ data should.
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kRegistryProbeKey, L"Source", REG_SZ, source, sizeof source);
        ASSERT_TRUE(klvtest::WriteFileText(ProgressScript(), "id=42;doc=Stand-in;steps=2\n"));
    }
    static void TearDownTestSuite() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kRegistryProbeKey);
        DeleteFileW(ProgressScript().c_str());
    }

    // One load, use and free, as the system goes around each operation.
    void Cycle() const {
        const std::wstring path = klvtest::TestbedDir() + L"\\" + GetParam().file;
        // Declared outside the block so that the check below runs after the module has been freed.
        bool used = false;
        {
            // The owner's scope is the inner block, so each cycle ends in a free, also when the
            // load check returns early.
            const CModuleOwner module(LoadLibraryW(path.c_str()));
            ASSERT_TRUE(module.IsLoaded()) << "cannot load " << testing::PrintToString(path);
            used = GetParam().use(module.Get());
        }
        ASSERT_TRUE(used);
    }
};

TEST_P(StandInLibrary, LoadUseAndFreeLeaveNothingBehind) {
    // Less than 0.5 KiB a cycle: a thread's runtime record left behind (0.7 KiB) shows.
    constexpr int kCycles = 100;
    // The allowance is 100 * 512 = 51200 bytes. A leak of 0.7 KiB a cycle adds up to about 71680
    // bytes and exceeds it, while a single allocation kept after the first use can stay below it.
    klvtest::ExpectFlat([this] { Cycle(); }, kCycles, kCycles * 512);
}

// GoogleTest takes only letters, digits and underscores in a parameter name, and names must be
// unique. Backslashes and dots are dropped: driver\KLVSMPL\KLVUTIL.dll becomes
// driverKLVSMPLKLVUTILdll.
std::string Name(const testing::TestParamInfo<StandIn>& info) {
    std::string name;
    for (const wchar_t* p = info.param.file; *p; ++p) {
        if (iswalnum(*p)) name += static_cast<char>(*p);
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStandIn, StandInLibrary, ::testing::ValuesIn(kStandIns), Name);

}  // namespace
