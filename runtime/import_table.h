// The program's import table: every library function the system calls,
// named by library file and export name, numbered as the calls name them.
//
// The program binds even its own platform functions this way, by name at
// their first call, rather than calling them directly: a missing library or
// export then fails at that call with the binding message, the HTTP layer is
// loaded only when the first fetch needs it, and the skin engine is the file
// deployed to drive C, not a link-time dependency. Two entries may bind one
// export where the calls pass it different argument types (the request body
// as text or as bytes): each entry is bound through a pointer of its own
// exact C++ type.
#pragma once

#include <array>
#include <string_view>

enum LibraryEntry : int {
    kSkinH_AttachEx = 0,
    kInternetOpenA = 1,
    kInternetCloseHandle = 2,
    kInternetConnectA = 3,
    kHttpOpenRequestA = 4,
    kHttpSendRequestAWithText = 5,
    kHttpSendRequestAWithBytes = 6,
    kInternetReadFile = 7,
    kHttpQueryInfoA = 8,
    kMultiByteToWideChar = 9,
    kWideCharToMultiByte = 10,
    kSkinH_AdjustHSV = 11,
    kSkinH_AdjustAero = 12,
    // The HTTP layer's own: another thread ends a fetch's blocked call.
    kInternetAbandonRequest = 13,
    // Why the calling thread's last request failed.
    kInternetGetLastResponseInfoA = 14,
    kLibraryEntryCount = 15,
};

struct LibraryFunction {
    std::string_view libraryFile;  // empty: search the system libraries
    std::string_view exportName;
};

// Indexed by LibraryEntry, so each line sits at its entry's number.
inline constexpr std::array<LibraryFunction, kLibraryEntryCount> kLibraryFunctions{{
    {"jedata.dll", "SkinH_AttachEx"},
    {"wininet.dll", "InternetOpenA"},
    {"wininet.dll", "InternetCloseHandle"},
    {"wininet.dll", "InternetConnectA"},
    {"wininet.dll", "HttpOpenRequestA"},
    {"wininet.dll", "HttpSendRequestA"},
    {"wininet.dll", "HttpSendRequestA"},
    {"wininet.dll", "InternetReadFile"},
    {"wininet.dll", "HttpQueryInfoA"},
    {"", "MultiByteToWideChar"},
    {"kernel32.dll", "WideCharToMultiByte"},
    {"jedata.dll", "SkinH_AdjustHSV"},
    {"jedata.dll", "SkinH_AdjustAero"},
    {"wininet.dll", "InternetAbandonRequest"},
    {"wininet.dll", "InternetGetLastResponseInfoA"},
}};
