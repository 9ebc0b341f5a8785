// The one subclass of a control by an object of this system: it stands in front of the
// control's window procedure, is linked to the control (WindowLink), hands every message to its
// owner's handler, which passes a message on to the control's own procedure with Forward, and
// puts that procedure back when the control is destroyed (WM_NCDESTROY) or the subclass ends.
#pragma once
#include <windows.h>

#include <functional>

class CControlSubclass {
public:
    CControlSubclass() = default;
    ~CControlSubclass() { Release(); }
    CControlSubclass(const CControlSubclass&) = delete;
    CControlSubclass& operator=(const CControlSubclass&) = delete;

    // Subclasses the control (ending a subclass of another one first) with the owner's window
    // procedure pfnProc; FALSE when the control's procedure cannot be replaced.
    template <class T>
    BOOL Attach(HWND hControl, T* pOwner, LRESULT (T::*pfnProc)(HWND, UINT, WPARAM, LPARAM)) {
        return Install(hControl, [pOwner, pfnProc](HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
            return (pOwner->*pfnProc)(hWnd, uMsg, wParam, lParam);
        });
    }
    // The control's own handling of a message: its previous procedure.
    LRESULT Forward(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const;
    // The subclassed control; null before Attach and after the control's end.
    HWND Control() const { return m_hControl; }

private:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    BOOL Install(HWND hControl, Handler handler);
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Puts the previous procedure back and unlinks the subclass.
    void Release();

    HWND m_hControl = nullptr;
    WNDPROC m_pfnPrevious = nullptr;
    Handler m_handler;
};
