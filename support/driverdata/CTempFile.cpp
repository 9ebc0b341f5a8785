/*
 * Creates a uniquely named temporary file, fills it in one write and keeps only its path. Each
 * CreateName forgets the previous path without deleting that file, so GetPath must be used before
 * the next Write.
 */
#include "CTempFile.h"

#include <vector>

#include "SystemHelpers.h"

CTempFile::~CTempFile() {
    Close();
    Free();
}

BOOL CTempFile::CreateName() {
    Close();
    Free();
    wchar_t szProbe[1];
    DWORD cchFolder = GetTempPathW(1, szProbe);  // the length needed, with the NUL
    if (cchFolder == 0) return FALSE;
    std::vector<wchar_t> folder(cchFolder + 1);
    DWORD cchGot = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (cchGot == 0 || cchGot >= folder.size()) return FALSE;
    // Room for the folder plus the generated name.
    LPWSTR p = m_strPath.GetBuffer(static_cast<int>(cchFolder) + MAX_PATH);
    if (!p) return FALSE;
    p[0] = 0;
    // A unique number of 0 makes the system pick a free name and create the file, which reserves
    // it.
    UINT uUnique = GetTempFileNameW(folder.data(), L"Z_K", 0, p);
    m_strPath.ReleaseBuffer();
    if (uUnique == 0 || m_strPath.IsEmpty()) {
        Free();
        return FALSE;
    }
    return TRUE;
}

BOOL CTempFile::Write(const void* pData, DWORD cbData, DWORD* pcbWritten) {
    if (cbData == 0 || !pcbWritten || !pData) return FALSE;
    *pcbWritten = 0;
    if (!CreateName()) return FALSE;
    // CREATE_ALWAYS is needed because CreateName has already made the file.
    m_file.Reset(CreateFileW(m_strPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!m_file) return FALSE;
    BOOL bWritten = WriteFile(m_file.Get(), pData, cbData, pcbWritten, nullptr) && *pcbWritten == cbData;
    // One close for both outcomes; a failed write then removes the file.
    Close();
    if (!bWritten) Delete();
    return bWritten;
}

BOOL CTempFile::Delete() {
    if (!IsFileExist(m_strPath)) return TRUE;
    return DeleteFileW(m_strPath);
}

void CTempFile::Free() { m_strPath.Empty(); }
