/*
 * Writes JSON strings and one-line objects. JsonString walks the text as well-formed UTF-8 and
 * escapes it character by character; JsonObject joins the members, passing names and non-literal
 * values through JsonString.
 */
#include "cli/json.h"

#include "text/utf8.h"

std::string JsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string json = "\"";
    ForEachCharacter(ValidUtf8(text), [&json](char32_t c, std::string_view bytes) {
        switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\b': json += "\\b"; break;
            case '\f': json += "\\f"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                // Escaped too: what a terminal showing the line would act on,
                // but DEL, which JSON leaves as it is and terminals ignore.
                if (IsTerminalControl(c) && c != 0x7F) {
                    json += "\\u";
                    for (const int shift : {12, 8, 4, 0}) json += kHex[(c >> shift) & 0xF];
                } else {
                    json.append(bytes);
                }
        }
    });
    return json + "\"";
}

std::string JsonObject(const std::vector<JsonMember>& members) {
    std::string json = "{";
    for (const auto& [name, value] : members) {
        // A comma goes before every member but the first; a size above 1 means something already
        // follows "{".
        if (json.size() > 1) json += ',';
        json += JsonString(name) + ":" + (value.literal ? std::string(value.text) : JsonString(value.text));
    }
    return json + "}";
}
