// Cookie merging on any two cookie texts: the merged text holds only items
// that were sent, without spaces, deletions or repeats, and the old text
// variable receives it.
#include "tests/fuzz/contract.h"
#include "text/text.h"
#include "text/transforms.h"
#include "web/cookies.h"

namespace {

// IndexOfText gives -1 when the item is absent from the list.
bool AmongItems(const Text& item, const TextArray& items) { return IndexOfText(items, item) != -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input is cut at its first zero byte, old cookies before it and new after; with no zero
    // byte the new text is empty.
    const auto [oldPart, newPart] = InputParts<2>(data, size);
    Text oldCookies(oldPart), newCookies(newPart);
    // The item lists are taken from copies before MergeCookies, because the checks below require
    // it to rewrite both of its arguments.
    const TextArray oldItems = SplitText(RemoveAllSpaces(oldCookies), ";");
    const TextArray newItems = SplitText(RemoveAllSpaces(newCookies), ";");

    const Text merged = MergeCookies(oldCookies, newCookies);
    Require(CompareText(oldCookies, merged) == 0, "the old text receives the merged one");
    Require(CompareText(newCookies, RemoveAllSpaces(Text(newPart))) == 0, "the new text loses its spaces");

    // Splitting on "; " means an item that still held a space would come back whole and fail the
    // next check.
    const TextArray items = SplitText(merged, "; ");
    // TextArray indices run from 1 to Count, not from 0.
    for (int32_t i = 1; i <= items.Count(); ++i) {
        const Text& item = items[i];
        Require(CompareText(RemoveAllSpaces(item), item) == 0, "an item holds no space");
        Require(CompareText(TextRight(item, 8), "=deleted") != 0, "a deleted cookie is left out");
        Require(AmongItems(item, newItems) || AmongItems(item, oldItems), "an item is one that was sent");
        // Each item is compared with every earlier one, so any repeat is caught.
        for (int32_t j = 1; j < i; ++j) Require(CompareText(items[j], item) != 0, "no item is repeated");
    }
    // An empty item or one ending in =deleted may be dropped; any other item received must appear
    // in the merged text.
    for (int32_t i = 1; i <= newItems.Count(); ++i)
        Require(newItems[i].Length() == 0 || CompareText(TextRight(newItems[i], 8), "=deleted") == 0 ||
                    AmongItems(newItems[i], items),
                "every cookie received is kept");
    return 0;
}
