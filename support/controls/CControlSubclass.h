// The one subclass of a control by an object of this system, on the common controls' subclass
// stack (SetWindowSubclass) with the object as its reference data: it stands in front of the
// procedures already there, hands every message to its owner's handler, which passes a message on
// with Forward, and leaves the stack when the control is destroyed (WM_NCDESTROY) or the subclass
// ends. Several subclasses of one control stack and end each on its own; the control's window
// data, its user data among them, stays the control's.
// Limits: attach, end and destroy it on the control's thread only (the stack is the thread's; from
// another thread the subclass is refused or races the control's messages). Forward only from inside
// the owner's handler, for the message it handles: elsewhere there is no next procedure to reach.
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
    // procedure pfnProc; FALSE when the control cannot be subclassed.
    template <class T>
    BOOL Attach(HWND hControl, T* pOwner, LRESULT (T::*pfnProc)(HWND, UINT, WPARAM, LPARAM)) {
        return Install(hControl, [pOwner, pfnProc](HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
            return (pOwner->*pfnProc)(hWnd, uMsg, wParam, lParam);
        });
    }
    // The control's handling of a message: the procedures behind this subclass on the stack.
    LRESULT Forward(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const;
    // The subclassed control; null before Attach and after the control's end.
    HWND Control() const { return m_hControl; }

private:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    BOOL Install(HWND hControl, Handler handler);
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                         DWORD_PTR dwRefData);
    // Takes the subclass off the control's stack.
    void Release();
    // The subclass's id on the stack: each object is one entry of its own.
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }

    HWND m_hControl = nullptr;
    Handler m_handler;
};
