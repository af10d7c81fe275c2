// The window's reading of a sound page: each field is cut out of the page
// (the name out of its code page 936 form) between the row's markers.
#include <string>

#include "sound/fields.h"
#include "tests/fuzz/contract.h"
#include "text/codepage.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Text page(std::string_view(reinterpret_cast<const char*>(data), size));
    const Text ansiPage = Utf8ToAnsi(page);
    for (const SoundFieldRow& row : SoundFieldTable()) {
        const Text field = ExtractSoundField(page, row);
        if (field.Length() == 0) continue;
        const std::string_view searched = (row.searchedInAnsi ? ansiPage : page).View();
        const std::string framed =
            std::string(row.startMarker) + std::string(field.View()) + std::string(row.endMarker);
        Require(searched.find(framed) != searched.npos, "a field stands between its markers in the page");
    }
    return 0;
}
