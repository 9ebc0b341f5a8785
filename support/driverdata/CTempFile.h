// A temporary command file handed to another program: a new file named "Z_K....tmp" in the
// temporary folder. The file stays on disk after the object ends; the program that reads it
// deletes it.
#pragma once
#include <windows.h>

#include "CWStr.h"
#include "Owners.h"

class CTempFile {
public:
    CTempFile() = default;
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    ~CTempFile();

    // Names and creates a new empty file with a unique name.
    BOOL CreateName();
    // Writes the data into a newly named file; a failed write deletes the file again.
    BOOL Write(const void* pData, DWORD cbData, DWORD* pcbWritten);
    // FALSE when closing the file fails; the handle is given up either way.
    BOOL Close() { return m_file.Close(); }
    // Deletes the named file when it exists; TRUE when nothing is left to delete.
    BOOL Delete();
    void Free();

    LPCWSTR GetPath() const { return m_strPath; }
    int GetPathLength() const { return m_strPath.GetLength(); }

private:
    CScopedHandle m_file;  // open only while Write runs
    CWStr m_strPath;
};
