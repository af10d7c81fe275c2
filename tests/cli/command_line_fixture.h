// What the command-line tests share: the real program run as a child in a
// data home of the test's own, and reading and writing the files it saves.
//
//   class Saving : public CommandLine {};
//   TEST_F(Saving, X) { const ChildResult result = Run({"get", "-o", out_.Path().string(), address}); }
#pragma once

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_directory.h"

inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A file as a download of `link` leaves it: recording the link it came from.
inline void WriteFrom(const std::filesystem::path& path, std::string_view bytes, const std::string& link) {
    Write(path, bytes);
    ASSERT_EQ(setxattr(path.c_str(), "user.xdg.origin.url", link.data(), link.size(), 0), 0) << path;
}

inline std::set<std::string> Names(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Bytes that differ from position to position, so a misplaced piece shows.
inline std::string Body(size_t size) {
    std::string body(size, 0);
    for (size_t i = 0; i < size; ++i) body[i] = char((i * 7 + i / 251) & 0xFF);
    return body;
}

class CommandLine : public ::testing::Test {
   protected:
    ChildResult Run(std::vector<std::string> arguments, std::string input = {},
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
        return Child(Options(std::move(arguments), std::move(input), std::move(environment))).Wait();
    }

    ChildOptions Options(std::vector<std::string> arguments, std::string input = {},
                         std::vector<std::pair<std::string, std::string>> environment = {}) {
        arguments.insert(arguments.begin(), VARNOKE_EXECUTABLE);
        environment.emplace_back("XDG_DATA_HOME", (home_.Path() / "data").string());
        environment.emplace_back("HOME", home_.Path().string());
        return {.arguments = std::move(arguments), .input = std::move(input), .environment = std::move(environment)};
    }

    void TearDown() override {
        // Nothing of the window's start-up ran: drive C was never made.
        EXPECT_FALSE(std::filesystem::exists(home_.Path() / "data"));
    }

    TemporaryDirectory home_;  // the program's data home lives in it, so a write to drive C shows
    TemporaryDirectory out_;
};
