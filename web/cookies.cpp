/*
 * Merges cookie texts. Both are stripped of spaces and split on semicolons. An old cookie is kept
 * only when no new one shares its name, and entries ending in "=deleted" are dropped. JoinDistinct
 * then removes repeated entries. CookieName, HasCookieNamed and IndexOfText are the lookups the
 * merge uses, with array positions counted from 1.
 */
#include "web/cookies.h"

#include "text/text.h"
#include "text/transforms.h"

Text MergeCookies(Text& oldCookies, Text& newCookies) {
    // Both arguments are overwritten, and oldCookies ends up holding the merged result.
    oldCookies = RemoveAllSpaces(oldCookies);
    newCookies = RemoveAllSpaces(newCookies);
    const TextArray old = SplitText(oldCookies, ";");
    TextArray merged = SplitText(newCookies, ";");
    for (int32_t i = 1; i <= old.Count(); ++i)
        if (!HasCookieNamed(merged, CookieName(old[i]))) merged.Append(old[i]);
    Text joined;
    for (int32_t i = 1; i <= merged.Count(); ++i)
        if (CompareText(TextRight(merged[i], 8), "=deleted") != 0)
            joined = ConcatText(std::move(joined), merged[i], "; ");
    // Drops the final "; "; an empty join stays empty, since TextLeft gives empty for n <= 0.
    oldCookies = JoinDistinct(TextLeft(joined, TextLength(joined) - 2), "; ");
    return oldCookies;
}

Text CookieName(const Text& part) {
    const int32_t equals = FindText(part, "=");
    // FindText counts from 1, so equals - 1 bytes are the name before '='.
    return TrimBothEnds(equals == -1 ? part : TextLeft(part, equals - 1));
}

bool HasCookieNamed(const TextArray& list, const Text& name) {
    for (int32_t i = 1; i <= list.Count(); ++i)
        if (CompareText(CookieName(list[i]), name) == 0) return true;
    return false;
}

Text JoinDistinct(const Text& text, const Text& separator) {
    const TextArray items = SplitText(text, separator);
    TextArray seen;
    Text joined;
    for (int32_t i = 1; i <= items.Count(); ++i) {
        if (IndexOfText(seen, items[i]) != -1) continue;
        seen.Append(items[i]);
        joined = ConcatText(std::move(joined), items[i], separator);
    }
    // Cuts the separator left after the last item.
    return TextLeft(joined, TextLength(joined) - TextLength(separator));
}

int32_t IndexOfText(const TextArray& list, const Text& text) {
    for (int32_t i = 1; i <= list.Count(); ++i)
        if (CompareText(list[i], text) == 0) return i;
    return -1;
}
