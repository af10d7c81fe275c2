// A new directory under the system's temporary directory for one test,
// removed with everything in it when the object goes.
//
//   TemporaryDirectory directory;
//   std::ofstream(directory.Path() / "file") << "bytes";
#pragma once

#include <filesystem>

class TemporaryDirectory {
   public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

   private:
    std::filesystem::path path_;
};
