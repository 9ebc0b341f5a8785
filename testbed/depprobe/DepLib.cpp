// klvdeplib.dll: the dependency of klvdepuser.dll.
#include <windows.h>

extern "C" __declspec(dllexport) int DepLibValue() { return 7; }
