// A handle of the HTTP layer that closes itself, through the library table,
// when it goes out of scope.
//
//   InternetHandle root(BoundFunction<decltype(InternetOpenA)>(kInternetOpenA)(...));
//   if (root == nullptr) return;   // nothing was opened
#pragma once

#include <memory>

#include "platform/wininet.h"
#include "runtime/library.h"

struct CloseInternetHandle {
    void operator()(void* handle) const { BoundFunction<decltype(InternetCloseHandle)>(kInternetCloseHandle)(handle); }
};
using InternetHandle = std::unique_ptr<void, CloseInternetHandle>;
