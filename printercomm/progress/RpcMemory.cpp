// Memory of the RPC client stubs: the C runtime's allocation and release routines.
#include <windows.h>
#include <rpc.h>
#include <cstdlib>

extern "C" void* __RPC_USER MIDL_user_allocate(size_t cbSize) { return malloc(cbSize); }

extern "C" void __RPC_USER MIDL_user_free(void* pMemory) { free(pMemory); }
