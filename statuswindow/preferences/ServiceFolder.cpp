#include "ServiceFolder.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "CTraceLog.h"
#include "Owners.h"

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

// An entry's flags on an item inside the folder whose list holds it, when the item inherits it:
// a file takes an entry handed on to files; a folder takes one handed on to folders and hands it
// on further unless the entry says not to, and hands on to its files one meant only for files.
std::optional<BYTE> InheritedFlags(BYTE bFlags, bool bFolder) {
    const bool bToFiles = bFlags & OBJECT_INHERIT_ACE, bToFolders = bFlags & CONTAINER_INHERIT_ACE;
    const bool bOneLevel = bFlags & NO_PROPAGATE_INHERIT_ACE;
    if (!bFolder) return bToFiles ? std::optional<BYTE>(INHERITED_ACE) : std::nullopt;
    if (bToFolders)
        return static_cast<BYTE>(INHERITED_ACE |
                                 (bOneLevel ? 0 : bFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)));
    if (bToFiles && !bOneLevel) return static_cast<BYTE>(INHERITED_ACE | INHERIT_ONLY_ACE | OBJECT_INHERIT_ACE);
    return std::nullopt;
}

// The access list an item inside a folder inherits from the folder's list, and nothing else.
std::vector<BYTE> InheritedAcl(const ACL* pParent, bool bFolder) {
    std::vector<const ACE_HEADER*> aces;
    DWORD cbAcl = sizeof(ACL);
    for (DWORD i = 0; i < pParent->AceCount; ++i) {
        void* pAce = nullptr;
        if (!GetAce(const_cast<PACL>(pParent), i, &pAce)) continue;
        const auto* pHeader = static_cast<const ACE_HEADER*>(pAce);
        if (!InheritedFlags(pHeader->AceFlags, bFolder)) continue;
        aces.push_back(pHeader);
        cbAcl += pHeader->AceSize;
    }
    std::vector<BYTE> acl(cbAcl);
    auto* pAcl = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(pAcl, cbAcl, pParent->AclRevision)) return {};
    for (const ACE_HEADER* pHeader : aces) {
        void* pCopy = nullptr;
        if (!AddAce(pAcl, pParent->AclRevision, MAXDWORD, const_cast<ACE_HEADER*>(pHeader), pHeader->AceSize) ||
            !GetAce(pAcl, pAcl->AceCount - 1, &pCopy))
            return {};
        static_cast<ACE_HEADER*>(pCopy)->AceFlags = *InheritedFlags(pHeader->AceFlags, bFolder);
    }
    return acl;
}

// Gives the item the list in place of its own. The item itself is opened, also when it is a link,
// so that a link's target outside the folder is never changed.
bool SetItemRights(const std::wstring& item, const std::vector<BYTE>& acl) {
    if (acl.empty()) return false;
    const CScopedHandle file(CreateFileW(item.c_str(), WRITE_DAC | READ_CONTROL,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && SetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                   reinterpret_cast<PACL>(const_cast<BYTE*>(acl.data())), nullptr) == ERROR_SUCCESS;
}

// Gives everything below the folder only what it inherits from the folder's list, none of its
// own entries; links are not followed. FALSE when an item's rights could not be set.
bool ResetContents(const std::wstring& folder, const ACL* pFolderAcl, CTraceLog& log) {
    WIN32_FIND_DATAW data;
    const CFindHandle find(
        FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return false;
    bool bAll = true;
    do {
        if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
        const std::wstring item = folder + L"\\" + data.cFileName;
        const bool bFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        const std::vector<BYTE> acl = InheritedAcl(pFolderAcl, bFolder);
        if (!SetItemRights(item, acl)) {
            log.Print(L"rights of %s not set\n", item.c_str());
            bAll = false;
        } else if (bFolder && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   !ResetContents(item, reinterpret_cast<const ACL*>(acl.data()), log)) {
            bAll = false;
        }
    } while (FindNextFileW(find.Get(), &data));
    return bAll;
}

}  // namespace

BOOL PrepareServiceFolder(LPCWSTR lpszFolder) {
    CTraceLog log(L"PrepareServiceFolder");
    const CLocalSecurityDescriptor sd(kServiceFolderRights);
    PACL pDacl = sd.Dacl();
    if (!pDacl) return FALSE;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd.Get(), FALSE};
    // A missing parent is made with the same rights; one that is there is left as it is.
    const std::wstring folder(lpszFolder);
    const size_t nSlash = folder.find_last_of(L'\\');
    if (nSlash != std::wstring::npos && nSlash > 0) {
        const std::wstring parent = folder.substr(0, nSlash);
        if (GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
            SHCreateDirectoryExW(nullptr, parent.c_str(), &sa);
    }
    // A folder made now has the rights, and nothing in it.
    if (CreateDirectoryW(lpszFolder, &sa)) return TRUE;
    const DWORD dwAttributes = GetFileAttributesW(lpszFolder);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
    // A folder that was there before keeps no rights of its own or of its parent, and nothing
    // already in it keeps rights of its own beside the service program.
    const DWORD dwError = SetNamedSecurityInfoW(const_cast<LPWSTR>(lpszFolder), SE_FILE_OBJECT,
                                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                nullptr, nullptr, pDacl, nullptr);
    if (dwError != ERROR_SUCCESS) {
        log.Print(L"rights of %s not set: error %lu\n", lpszFolder, dwError);
        return FALSE;
    }
    return ResetContents(folder, pDacl, log);
}
