// Subclassing a dialog control with an object of this system behind it.
#pragma once
#include <windows.h>

// Attaches pObject to the control (AttachedObject gives it back) and installs pfnProc; the previous procedure.
WNDPROC SubclassControl(HWND hControl, void* pObject, WNDPROC pfnProc);
