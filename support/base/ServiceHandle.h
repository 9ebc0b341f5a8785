// Owner of a service-manager handle (OpenSCManagerW, OpenServiceW, CreateServiceW): closed
// with CloseServiceHandle when the owner ends. Header-only, so that the stand-ins and test
// fixtures that talk to the service manager use it too.
#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

struct ServiceHandleCloser {
    void operator()(SC_HANDLE h) const { CloseServiceHandle(h); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;
