/*
 * Carries out the steps an export shares with the others, as its table row directs. The
 * constructor checks the host's texts first, then switches the redirection, then refills the
 * printer information; a refused call stops after the check. The destructor undoes the lending and
 * the bracketing redirection, and it relies on the same row and refusal flag to know what was
 * switched on. Libraries lent during the call are held by the scope, so the module's handles must
 * not name them after it ends.
 */
#include "ExportScope.h"

#include <cwchar>

#include "CWStr.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"

namespace {

using Refill = ExportRefill;
using Redirect = ExportRedirection;
using Res = ExportResources;

// One row per export, in the order of the ordinals.
constexpr ExportRow kExportTable[] = {
    {ExportId::PrCheckGenuineCartridgeA, L"PrCheckGenuineCartridgeA", Refill::None, Redirect::Unchanged, Res::Own},
    {ExportId::PrCheckGenuineCartridgeW, L"PrCheckGenuineCartridgeW", Refill::None, Redirect::Unchanged, Res::Own},
    {ExportId::PrCheckModelID, L"PrCheckModelID", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrDisplaySpoolJob, L"PrDisplaySpoolJob", Refill::None, Redirect::BracketPrinter, Res::None},
    {ExportId::PrDocumentProperties, L"PrDocumentProperties", Refill::None, Redirect::BracketPrinter, Res::None},
    {ExportId::PrEntryIconDlg, L"PrEntryIconDlg", Refill::AtStart, Redirect::ByRefill, Res::Lent},
    {ExportId::PrGetChannel, L"PrGetChannel", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrGetGoZorvaUrl, L"PrGetGoZorvaUrl", Refill::AtStart, Redirect::ByRefill, Res::Lent},
    {ExportId::PrGetPrinterStatus, L"PrGetPrinterStatus", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrGetPrinterStatus2, L"PrGetPrinterStatus2", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrGetStatus, L"PrGetStatus", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrGetTimerValue, L"PrGetTimerValue", Refill::None, Redirect::Unchanged, Res::Own},
    {ExportId::PrIconInstall, L"PrIconInstall", Refill::None, Redirect::BracketDriver, Res::Own},
    {ExportId::PrMonitoringEnd, L"PrMonitoringEnd", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrMonitoringStart, L"PrMonitoringStart", Refill::AtStart, Redirect::ByRefill, Res::None},
    {ExportId::PrPackagePopUp, L"PrPackagePopUp", Refill::None, Redirect::BracketDriver, Res::Own},
    {ExportId::PrQuorSameDrvs, L"PrQuorSameDrvs", Refill::None, Redirect::BracketDriver, Res::None},
    {ExportId::PrQuorilPopUp, L"PrQuorilPopUp", Refill::None, Redirect::BracketDriver, Res::Own},
    {ExportId::PrReleasePrinterStatus, L"PrReleasePrinterStatus", Refill::None, Redirect::Unchanged, Res::None},
    {ExportId::PrReleaseRegistry, L"PrReleaseRegistry", Refill::AtStart, Redirect::ByRefill, Res::None},
    {ExportId::PrSetRegDefaultValue, L"PrSetRegDefaultValue", Refill::InCall, Redirect::ByRefill, Res::None},
    {ExportId::PrStartPreference, L"PrStartPreference", Refill::AtStart, Redirect::ByRefill, Res::Own},
    {ExportId::PrStartView, L"PrStartView", Refill::InCall, Redirect::ByRefill, Res::Lent},
};
static_assert(sizeof kExportTable / sizeof kExportTable[0] == 23);

// ExportRowOf() finds a row by position alone, so row i must hold ordinal i + 1: PrGetChannel is
// ordinal 7 and sits at index 6. A row added out of order stops the build here instead of giving
// an export another one's rules.
consteval bool TableFollowsOrdinals() {
    for (int i = 0; i < 23; ++i) {
        if (static_cast<int>(kExportTable[i].id) != i + 1) return false;
    }
    return true;
}
static_assert(TableFollowsOrdinals());

LPCWSTR TextOrEmpty(LPCWSTR lpsz) { return lpsz ? lpsz : L""; }

CWStr ScopeName(const ExportRow& row) { return CWStr(row.lpszName) + L"()"; }

}  // namespace

// There is no range check: the id must be one of the enumerators, 1 to 23.
const ExportRow& ExportRowOf(ExportId id) { return kExportTable[static_cast<int>(id) - 1]; }

// m_row is declared before m_log and so is set first, which the log's name depends on.
CExportScope::CExportScope(ExportId id, const ExportNames& names, const ExportNames& checked)
    : m_row(ExportRowOf(id)), m_log(ScopeName(m_row)) {
    m_bRefused = !TextsFit(names) || !TextsFit(checked);
    // Returning here leaves the redirection untouched, and the destructor tests the same flag so
    // that it does not switch off something this call never switched on.
    if (m_bRefused) return;
    if (m_row.redirection == Redirect::BracketPrinter) {
        m_iRedirection = EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, names.printer);
    } else if (m_row.redirection == Redirect::BracketDriver) {
        m_iRedirection = EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, names.driver);
    }
    if (m_row.refill == ExportRefill::AtStart) Refill(names);
}

CExportScope::~CExportScope() {
    // Testing the resource library is enough, because LendResources() never keeps a bitmap library
    // without one. The module handles are put back before the libraries are freed, so that they
    // never name an unloaded module.
    if (m_resource.IsLoaded()) {
        RestoreResourceModules();
        m_bitmap.Free();
        m_resource.Free();
    }
    if (!m_bRefused &&
        (m_row.redirection == Redirect::BracketPrinter || m_row.redirection == Redirect::BracketDriver)) {
        DisableDriverRegistry();
    }
}

bool CExportScope::TextsFit(const ExportNames& names) {
    const struct {
        LPCWSTR lpszKind;
        LPCWSTR lpszText;
        size_t uMaxChars;
    } texts[] = {
        {L"printer name", names.printer, kHostPrinterNameChars},
        {L"driver name", names.driver, kHostNameChars},
        {L"port name", names.port, kHostNameChars},
        {L"model", names.model, kHostNameChars},
        {L"profile path", names.profile, kHostPathChars},
        {L"resource path", names.resource, kHostPathChars},
    };
    // A null text passes, and so does one of exactly the permitted size. For a printer name the
    // limit is 220: 220 characters are accepted, while a longer text stops the count at 221 and is
    // refused.
    for (const auto& text : texts) {
        // Counted only up to one past the size, so that a text without an end costs no more.
        if (text.lpszText && wcsnlen(text.lpszText, text.uMaxChars + 1) > text.uMaxChars) {
            m_log.Print(L"refused: the %s is longer than %u characters\n", text.lpszKind,
                        static_cast<unsigned>(text.uMaxChars));
            return false;
        }
    }
    return true;
}

int CExportScope::Refill(const ExportNames& names) {
    // A refused call never gets past this line, so the value returned is still the initial -1.
    if (m_bRefused) return m_iRefill;
    m_iRefill = pBaseInfo->SetPrinterInformation(names.printer, names.driver, names.port, names.model, names.profile,
                                                 names.resource, nullptr);
    m_log.Print(L"refill: printer [%s] driver [%s] port [%s] model [%s] : %d\n", TextOrEmpty(names.printer),
                TextOrEmpty(names.driver), TextOrEmpty(names.port), TextOrEmpty(names.model), m_iRefill);
    return m_iRefill;
}

BOOL CExportScope::LendResources(LPCWSTR lpszResource, LPCWSTR lpszBitmap) {
    // Loaded into a local first: if this fails, libraries lent earlier in the call stay in place.
    CModuleOwner resource(lpszResource);
    if (!resource.IsLoaded()) {
        m_log.Print(L"resource library [%s] not loaded\n", TextOrEmpty(lpszResource));
        return FALSE;
    }
    // The bitmap library is optional. One that does not load still gives TRUE, so an export that
    // needs it must test the bitmap handle itself, as PrEntryIconDlg does.
    CModuleOwner bitmap;
    if (lpszBitmap && *lpszBitmap) bitmap = CModuleOwner(lpszBitmap);
    // The handles are read here, before the moves below hand both libraries over to the members.
    LendResourceModules(resource.Get(), bitmap.Get());
    // A second lending replaces the first: the module's handles already name the new ones.
    m_resource = std::move(resource);
    m_bitmap = std::move(bitmap);
    return TRUE;
}

int CExportScope::Exit(int iResult) {
    m_log.Print(L"exit : %d\n", iResult);
    return iResult;
}
