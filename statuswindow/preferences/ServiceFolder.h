// The status service's program folder: the program runs as a service, so only administrators
// and the system may write in its folder; other users may read and run what it holds.
#pragma once
#include <windows.h>

// The folder's rights, as a security descriptor string: a protected access list (nothing
// inherited from the parent) of full control for the system and the administrators and read
// and run for users, handed on to everything in it.
inline constexpr WCHAR kServiceFolderRights[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";

// Creates the folder (and a missing parent) with those rights, or gives an existing folder those
// rights in place of its own and everything already in it only what it inherits from them.
// FALSE when it is not a folder afterwards or a right cannot be set.
BOOL PrepareServiceFolder(LPCWSTR lpszFolder);
