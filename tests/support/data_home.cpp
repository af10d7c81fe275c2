/*
 * Points XDG_DATA_HOME at the object's temporary directory while it lives and then restores the
 * earlier value or unsets it.
 */
#include "tests/support/data_home.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

TemporaryDataHome::TemporaryDataHome() {
    if (const char* previous = getenv("XDG_DATA_HOME")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    setenv("XDG_DATA_HOME", Path().c_str(), 1);
}

TemporaryDataHome::~TemporaryDataHome() {
    if (hadPrevious_)
        setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // A file that failed to open streams nothing, leaving the content empty.
    content << file.rdbuf();
    return content.str();
}
