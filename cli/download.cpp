#include "cli/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/file_names.h"
#include "cli/http_headers.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/sound_page.h"
#include "platform/wininet.h"
#include "runtime/files.h"
#include "runtime/library.h"
#include "text/transforms.h"
#include "web/internet_handle.h"
#include "web/url.h"

namespace {

// The layer hands the body on in pieces of some kilobytes; they are
// gathered up to this size, or for this long, between writes to the file.
constexpr uint32_t kWritePiece = 1024 * 1024;
constexpr auto kWriteInterval = std::chrono::milliseconds(100);
constexpr uint32_t kHeaderBufferLength = 8 * 1024;
const char* const kAgent = "varnoke/" VARNOKE_VERSION;

// The handles of one request, closed together, the request first.
struct Request {
    InternetHandle root, connection, request;
};

// The .part file, closed on every path out of the download.
struct OpenFile {
    int fd;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { close(fd); }
};

std::string SystemError(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string WriteError(const std::string& path, int error) {
    return Say(QT_TRANSLATE_NOOP("varnoke", "cannot write %1: %2"), path, SystemError(error));
}

// Sends a GET for the address, from byte `from` on when it is not 0. Null
// request handle when no response arrived.
Request SendRequest(const std::string& address, const std::string& referer, int64_t from) {
    const Text target(address);
    const bool secure = AddressIsHttps(target);
    Request sent;
    sent.root.reset(
        BoundFunction<decltype(InternetOpenA)>(kInternetOpenA)(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (sent.root == nullptr) return sent;
    sent.connection.reset(BoundFunction<decltype(InternetConnectA)>(kInternetConnectA)(
        sent.root.get(), UrlHost(target).PlatformPointer(), UrlPort(target), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0,
        0));
    if (sent.connection == nullptr) return sent;
    const uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE |
                           (secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
    InternetHandle request(BoundFunction<decltype(HttpOpenRequestA)>(kHttpOpenRequestA)(
        sent.connection.get(), "GET", UrlPath(target).PlatformPointer(), "HTTP/1.1", nullptr, nullptr, flags, 0));
    if (request == nullptr) return sent;
    std::string headers = "Accept: */*\r\nReferer: " + referer;
    if (from > 0) headers += "\r\nRange: bytes=" + std::to_string(from) + "-";
    if (BoundFunction<decltype(HttpSendRequestA)>(kHttpSendRequestAWithText)(request.get(), headers.c_str(),
                                                                             uint32_t(headers.size()), "", 0) != 0)
        sent.request = std::move(request);
    return sent;
}

// The response's status line and header lines; empty when none arrived.
std::string RawHeaders(void* request) {
    auto* query = BoundFunction<decltype(HttpQueryInfoA)>(kHttpQueryInfoA);
    std::vector<char> buffer(kHeaderBufferLength);
    uint32_t length = kHeaderBufferLength;
    if (query(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr) != 0)
        return std::string(buffer.data(), length);
    // They did not fit: the layer said how much room they need.
    if (length <= buffer.size()) return {};
    buffer.resize(length);
    if (query(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr) == 0) return {};
    return std::string(buffer.data(), length);
}

// Copies the response body to the file at its current position; an error
// message, or empty when the body arrived whole.
std::string CopyBody(void* request, int fd, const std::string& partPath, FileProgress& progress) {
    auto* read = BoundFunction<decltype(InternetReadFile)>(kInternetReadFile);
    std::vector<char> buffer(kWritePiece);
    bool ended = false;
    while (!ended) {
        uint32_t filled = 0;
        bool broke = false;
        const auto writeBy = std::chrono::steady_clock::now() + kWriteInterval;
        while (filled < kWritePiece && !ended && std::chrono::steady_clock::now() < writeBy) {
            uint32_t count = 0;
            broke = read(request, buffer.data() + filled, kWritePiece - filled, &count) == 0;
            filled += count;
            progress.done += count;
            ended = broke || count == 0;
            ShowProgress(progress);
        }
        // What arrived before a failure is kept for a later resume.
        if (!WriteAll(fd, std::string_view(buffer.data(), filled))) return WriteError(partPath, errno);
        if (broke) return Say(QT_TRANSLATE_NOOP("varnoke", "the transfer broke off (connection lost or time-out)"));
    }
    if (progress.total && progress.done != *progress.total)
        return Say(QT_TRANSLATE_NOOP("varnoke", "the transfer ended after %1 of %2 bytes"),
                   std::to_string(progress.done), std::to_string(*progress.total));
    return {};
}

// Starts the file afresh: empty, written from its start.
bool Restart(int fd, FileProgress& progress) {
    progress.done = progress.resumedFrom = 0;
    return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

}  // namespace

bool IsWebAddress(const std::string& address) {
    const std::string lower(ToLowerCase(Text(address)).View());
    return lower.starts_with("http://") || lower.starts_with("https://");
}

DownloadOutcome DownloadFile(const std::string& address, const std::string& referer, const std::string& directory,
                             const std::string& fileName) {
    if (!IsWebAddress(address))
        return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "not an http or https link: %1"), address)};
    const std::string path = directory + "/" + fileName;
    const std::string partPath = path + std::string(kPartSuffix);
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0) {
        if (S_ISREG(existing.st_mode)) return {.skipped = true};
        return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "%1 is in the way: it is not a file"), path)};
    }

    const OpenFile file(open(partPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0) return {.error = WriteError(partPath, errno)};
    const int fd = file.fd;
    struct stat part;
    if (fstat(fd, &part) != 0) return {.error = WriteError(partPath, errno)};
    FileProgress progress{.name = fileName, .done = part.st_size, .resumedFrom = part.st_size};

    Request sent = SendRequest(address, referer, progress.done);
    std::string headers = sent.request != nullptr ? RawHeaders(sent.request.get()) : std::string();
    int status = ResponseStatus(headers);
    // The server has nothing after the .part: it already holds the whole file.
    const bool whole = progress.done > 0 && status == 416 && RangeLength(headers) == progress.done;
    // A range the server cannot give otherwise, or a range other than the one
    // asked for: ask for the whole file.
    if (!whole && progress.done > 0 && (status == 416 || (status == 206 && RangeStart(headers) != progress.done))) {
        if (!Restart(fd, progress)) return {.error = WriteError(partPath, errno)};
        sent = SendRequest(address, referer, 0);
        headers = sent.request != nullptr ? RawHeaders(sent.request.get()) : std::string();
        status = ResponseStatus(headers);
    }
    if (!whole) {
        if (status == 0) return {.error = NoResponseMessage()};
        if (status >= 300)
            return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "HTTP status %1"), std::to_string(status))};
        if (status != 206 && !Restart(fd, progress)) return {.error = WriteError(partPath, errno)};
        if (lseek(fd, progress.done, SEEK_SET) < 0) return {.error = WriteError(partPath, errno)};
        if (const std::optional<int64_t> length = HeaderNumber(headers, "content-length"))
            progress.total = progress.done + *length;
        std::string error = CopyBody(sent.request.get(), fd, partPath, progress);
        if (!error.empty()) return {.error = std::move(error)};
    }
    if (rename(partPath.c_str(), path.c_str()) != 0) return {.error = WriteError(path, errno)};
    FinishProgress(progress);
    return {};
}
