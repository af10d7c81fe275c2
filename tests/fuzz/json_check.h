// The check of a JSON line the command line prints: one object, on one
// line, that a strict parser reads back to the values it was given after
// their documented replacement (ill-formed UTF-8 as U+FFFD).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

void RequireJsonLine(std::string_view line, const std::vector<std::pair<std::string_view, std::string_view>>& members);
