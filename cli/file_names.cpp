/*
 * Builds download file names from a sound's name and its page address. PathOf and LastSegment pick
 * the page address's last path segment, which serves both as the fallback name and as the sound's
 * id; ExtensionOf reads the same segment of the media address. CleanName filters the name
 * character by character, and CandidateFileName adds the id and number marks, then cuts the base
 * at a character boundary to fit the byte limit. SafeFileName is simply choice 0.
 */
#include "cli/file_names.h"

#include <algorithm>
#include <cctype>

#include "text/utf8.h"

namespace {

// The address's path without query and fragment, from the first "/" after
// the scheme's "//" (or after the start when there is none).
std::string_view PathOf(std::string_view address) {
    // Query and fragment go first, so a "/" inside "?a=b/c" never counts as a path separator.
    address = address.substr(0, address.find_first_of("?#"));
    const size_t scheme = address.find("://");
    // Without "://" the search starts at 0, so "a/b" gives the path "/b".
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t slash = address.find('/', hostStart);
    return slash == std::string_view::npos ? std::string_view() : address.substr(slash);
}

std::string_view LastSegment(std::string_view address) {
    std::string_view path = PathOf(address);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // The path is empty or starts with "/", so the substring never fails: "/sound/7/" gives "7",
    // and "/" (emptied by the loop) gives "", because rfind's npos plus one wraps to 0.
    return path.substr(path.rfind('/') + 1);
}

std::string CleanName(std::string_view name) {
    std::string clean;
    ForEachCharacter(ValidUtf8(name), [&clean](char32_t c, std::string_view bytes) {
        // Controls become "_"; bidirectional formatting, which would make
        // the name read as another, is left out.
        if (c == '/' || c < 0x20 || (c >= 0x7F && c <= 0x9F))
            clean += '_';
        else if (!IsTerminalControl(c))
            clean.append(bytes);
    });
    // Blanks, dots and dashes are dropped only at the start, so no result is "." or "..", or
    // starts with "-"; only blanks are trimmed at the end. A name of nothing but these gives "",
    // and the caller falls back.
    const size_t first = clean.find_first_not_of(" .-");
    if (first == std::string::npos) return {};
    const size_t last = clean.find_last_not_of(' ');
    return clean.substr(first, last - first + 1);
}

}  // namespace

std::string ExtensionOf(std::string_view address, std::string_view fallback) {
    const std::string_view segment = LastSegment(address);
    const size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos) return std::string(fallback);
    const std::string_view extension = segment.substr(dot + 1);
    // The c < 0x80 test keeps the extension ASCII even where the locale's isalnum accepts high
    // bytes; "b.tar.gz" gives ".gz", and "b.mp3!" gives the fallback.
    const bool plain = !extension.empty() && extension.size() <= 10 &&
                       std::all_of(extension.begin(), extension.end(),
                                   [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; });
    return plain ? "." + std::string(extension) : std::string(fallback);
}

std::string SafeFileName(std::string_view name, std::string_view pageAddress, std::string_view extension) {
    return CandidateFileName(name, pageAddress, extension, 0);
}

std::string CandidateFileName(std::string_view name, std::string_view pageAddress, std::string_view extension,
                              int choice) {
    const std::string id = CleanName(LastSegment(pageAddress));
    std::string base = CleanName(name);
    if (base.empty()) base = id;
    if (base.empty()) base = "sound";
    std::string mark;
    if (choice > 0 && !id.empty()) mark = " [" + std::string(Utf8Prefix(id, 64)) + "]";
    // The first numbered name is always "(2)": with id "7", choice 2 gives " [7] (2)"; without an
    // id, choice 1 gives " (2)" and choice 2 gives " (3)".
    if (choice > 1 || (choice == 1 && id.empty()))
        mark += " (" + std::to_string(id.empty() ? choice + 1 : choice) + ")";
    // For ".mp3" and mark " [7]": 255 - 5 - 4 - 4 = 242 bytes are left for the base.
    const size_t room = kMaxFileNameBytes - kPartSuffix.size() - extension.size() - mark.size();
    return std::string(Utf8Prefix(base, room)) + mark + std::string(extension);
}
