/*
 * Builds one HTML string: the name goes into the heading's title and text, the link into a
 * data-url attribute, the duration into a hidden span, and the cover into a background image with
 * "-500" appended.
 */
#include "tests/web/sound_page_html.h"

std::string SoundPage(std::string_view link, std::string_view duration, std::string_view cover,
                      std::string_view name) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Echo</title></head><body>\n";
    page += "<h1 class=\"s_name\"  title=\"" + std::string(name) + "\">" + std::string(name) + "</h1>\n";
    page += "<div class=\"voice-wp-left fl book_radio\" data-url=\"" + std::string(link) + "\">\n";
    page += "<span class=\"hide\">" + std::string(duration) + "</span>\n";
    page += "<div class=\"voice-cover-bg\" style=\"background-image:url(" + std::string(cover) + "-500);\"></div>\n";
    page += "</div>\n</body></html>\n";
    return page;
}
