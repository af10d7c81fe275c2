// The file-name rules on any sound name, page address and link: every name
// is one the output directory can safely hold.
#include <fuzzer/FuzzedDataProvider.h>

#include "cli/file_names.h"
#include "tests/fuzz/contract.h"
#include "text/utf8.h"

namespace {

// A dot and 1 to 10 ASCII letters or digits, so 2 to 11 bytes in all: ".mp3" is 4.
bool IsPlainExtension(std::string_view extension) {
    return extension.size() >= 2 && extension.size() <= 11 && extension.front() == '.' &&
           extension.substr(1).find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
               std::string_view::npos;
}

// Both name builders must meet the same rules, so each result passes through this one check.
void RequireSafeName(const std::string& name, std::string_view extension) {
    Require(!name.empty() && name != "." && name != "..", "a file name is a name");
    Require(ValidUtf8(name) == name, "a file name is well-formed UTF-8");
    Require(name.find('/') == name.npos, "a file name holds no /");
    ForEachCharacter(name, [](char32_t c, std::string_view) {
        Require(!IsTerminalControl(c), "a file name holds no control or bidirectional formatting");
    });
    // A leading . would hide the file on Linux, and a leading - can be read as an option.
    Require(!name.starts_with('.') && !name.starts_with('-'), "a file name starts with neither . nor -");
    // The name plus kPartSuffix must still fit kMaxFileNameBytes.
    Require(name.size() + kPartSuffix.size() <= kMaxFileNameBytes, "a file name fits 255 bytes with .part");
    Require(name.ends_with(extension), "a file name ends with its extension");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The choice is taken first, from 0 to 200, and selects which candidate CandidateFileName
    // builds.
    const int choice = input.ConsumeIntegralInRange(0, 200);
    const std::string link = input.ConsumeRandomLengthString();
    const std::string pageAddress = input.ConsumeRandomLengthString();
    // The name takes every byte left, so it is the part the fuzzer varies most freely.
    const std::string name = input.ConsumeRemainingBytesAsString();

    // ".mp3" is the fallback handed to ExtensionOf; whatever the link holds, the result must be a
    // plain extension.
    const std::string extension = ExtensionOf(link, ".mp3");
    Require(IsPlainExtension(extension), "an extension is a dot and one to ten ASCII letters and digits");
    RequireSafeName(SafeFileName(name, pageAddress, extension), extension);
    RequireSafeName(CandidateFileName(name, pageAddress, extension, choice), extension);
    return 0;
}
