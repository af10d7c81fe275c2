/*
 * mkdtemp replaces the XXXXXX with a unique suffix and creates the directory. The destructor
 * removes it recursively and ignores errors, so destruction never throws.
 */
#include "tests/support/temporary_directory.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnoke-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
