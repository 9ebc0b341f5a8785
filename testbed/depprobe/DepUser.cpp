// klvdepuser.dll: loads only where the loader finds klvdeplib.dll, whose procedure it imports.
#include <windows.h>

extern "C" __declspec(dllimport) int DepLibValue();

extern "C" __declspec(dllexport) int DepUserValue() { return DepLibValue(); }
