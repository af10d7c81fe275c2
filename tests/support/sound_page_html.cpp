/*
 * Builds a sound page by plain string concatenation, without escaping, so each field lands in the
 * markup exactly as given. The name appears twice, once in the title attribute and once as the
 * heading text.
 */
#include "tests/support/sound_page_html.h"

std::string SoundPage(std::string_view link, std::string_view duration, std::string_view cover, std::string_view name) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Echo</title></head><body>\n";
    page += "<h1 class=\"s_name\"  title=\"" + std::string(name) + "\">" + std::string(name) + "</h1>\n";
    page += "<div class=\"voice-wp-left fl book_radio\" data-url=\"" + std::string(link) + "\">\n";
    page += "<span class=\"hide\">" + std::string(duration) + "</span>\n";
    page += "<div class=\"voice-cover-bg\" style=\"background-image:url(" + std::string(cover) + "-500);\"></div>\n";
    page += "</div>\n</body></html>\n";
    return page;
}

std::string SoundPageAmidProse(size_t proseBytes, std::string_view link, std::string_view duration,
                               std::string_view cover, std::string_view name) {
    std::string prose;
    while (prose.size() < proseBytes) prose += "<p class=\"comment\">这段声音很好听，我每天都会听一遍。Echo 回声</p>\n";
    const std::string page = SoundPage(link, duration, cover, name);
    // 7 is the length of "<body>\n", so the prose goes right after it and is appended again after
    // the closing tags. The prose grows by whole paragraphs and can exceed proseBytes.
    const size_t body = page.find("<body>\n") + 7;
    return page.substr(0, body) + prose + page.substr(body) + prose;
}
