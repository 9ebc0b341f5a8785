#include "Owners.h"
#include "ServiceFolder.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include "CTraceLog.h"

namespace {

// A security descriptor made from a descriptor string.
class CLocalSecurityDescriptor {
public:
    explicit CLocalSecurityDescriptor(LPCWSTR lpszSddl) {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(lpszSddl, SDDL_REVISION_1, m_sd.Receive(), nullptr);
    }

    PSECURITY_DESCRIPTOR Get() const { return m_sd.Get(); }
    PACL Dacl() const {
        BOOL bPresent = FALSE, bDefaulted = FALSE;
        PACL pDacl = nullptr;
        if (!Get() || !GetSecurityDescriptorDacl(Get(), &bPresent, &pDacl, &bDefaulted) || !bPresent) return nullptr;
        return pDacl;
    }

private:
    CLocalMemory<PSECURITY_DESCRIPTOR> m_sd;
};

}  // namespace

BOOL PrepareServiceFolder(LPCWSTR lpszFolder) {
    CTraceLog log(L"PrepareServiceFolder");
    const CLocalSecurityDescriptor sd(kServiceFolderRights);
    PACL pDacl = sd.Dacl();
    if (!pDacl) return FALSE;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd.Get(), FALSE};
    SHCreateDirectoryExW(nullptr, lpszFolder, &sa);
    const DWORD dwAttributes = GetFileAttributesW(lpszFolder);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
    // A folder that was there before keeps no rights of its own or of its parent.
    const DWORD dwError = SetNamedSecurityInfoW(const_cast<LPWSTR>(lpszFolder), SE_FILE_OBJECT,
                                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                nullptr, nullptr, pDacl, nullptr);
    if (dwError != ERROR_SUCCESS) log.Print(L"rights of %s not set: error %lu\n", lpszFolder, dwError);
    return dwError == ERROR_SUCCESS;
}
