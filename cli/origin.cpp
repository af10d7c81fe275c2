#include "cli/origin.h"

#include <sys/xattr.h>

#include <functional>

namespace {

constexpr const char* kLinkAttribute = "user.xdg.origin.url";
constexpr const char* kValidatorAttribute = "user.varnoke.validator";
// Links and validators longer than this are not recorded: no resume then.
constexpr size_t kLongestValue = 8192;

// The attribute through `get` (a path's or a descriptor's), empty when missing.
std::string Attribute(const std::function<ssize_t(const char*, void*, size_t)>& get, const char* name) {
    std::string value(kLongestValue, '\0');
    const ssize_t length = get(name, value.data(), value.size());
    value.resize(length > 0 ? size_t(length) : 0);
    return value;
}

FileOrigin Origin(const std::function<ssize_t(const char*, void*, size_t)>& get) {
    return {Attribute(get, kLinkAttribute), Attribute(get, kValidatorAttribute)};
}

}  // namespace

FileOrigin ReadOrigin(const std::string& path) {
    return Origin(
        [&path](const char* name, void* value, size_t size) { return lgetxattr(path.c_str(), name, value, size); });
}

FileOrigin ReadOrigin(int fd) {
    return Origin([fd](const char* name, void* value, size_t size) { return fgetxattr(fd, name, value, size); });
}

bool WriteOrigin(int fd, const FileOrigin& origin) {
    if (origin.link.size() > kLongestValue || origin.validator.size() > kLongestValue) return false;
    if (fsetxattr(fd, kLinkAttribute, origin.link.data(), origin.link.size(), 0) != 0) return false;
    if (origin.validator.empty()) {
        fremovexattr(fd, kValidatorAttribute);
        return true;
    }
    return fsetxattr(fd, kValidatorAttribute, origin.validator.data(), origin.validator.size(), 0) == 0;
}
