// The JSON writer on any two texts: the line reads back as what it was
// given, and a terminal showing it acts on nothing.
#include "cli/json.h"
#include "tests/fuzz/contract.h"
#include "tests/fuzz/json_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [address, error] = InputParts<2>(data, size);
    RequireJsonLine(JsonObject({{"address", address}, {"error", error}}), {{"address", address}, {"error", error}});
    return 0;
}
