// Atomic whole-file writes through a temporary file and rename(2).
#include "platform/os/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kzos {

namespace {

std::mutex gHookMutex;
std::function<bool(const std::string&)> gBeforeRename;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const std::string& data)
{
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool makeFolders(const std::string& path, std::string* error)
{
    if (path.empty())
        return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        setError(error, "\"" + path + "\" is not a folder");
        return false;
    }
    const std::string parent = parentOf(path);
    if (parent != path && !makeFolders(parent, error))
        return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, "cannot create folder \"" + path + "\": " + errnoText(errno));
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& data, bool* missing, std::string* error)
{
    data.clear();
    if (missing)
        *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (missing)
            *missing = (err == ENOENT || err == ENOTDIR);
        setError(error, "cannot open \"" + path + "\": " + errnoText(err));
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            setError(error, "cannot read \"" + path + "\": " + errnoText(err));
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool atomicWriteFile(const std::string& path, const std::string& data, std::string* error,
                     const AtomicWriteOptions& options)
{
    const std::string parent = parentOf(path);
    if (options.createParents && !makeFolders(parent, error))
        return false;

    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        setError(error, "\"" + path + "\" is a folder");
        return false;
    }

    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    std::string temp;
    int fd = -1;
    const mode_t createMode = options.forceMode    ? *options.forceMode
                              : options.createMode ? *options.createMode
                                                   : 0666;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(random() % 100000);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) {
            setError(error, "cannot write \"" + path + "\": " + errnoText(errno));
            return false;
        }
    }
    if (fd < 0) {
        setError(error, "cannot make a temporary file beside \"" + path + "\"");
        return false;
    }

    auto abandon = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temp.c_str());
        setError(error, why);
        return false;
    };

    // The umask applies at open(); an explicit mode must hold regardless.
    if (options.forceMode) {
        if (::fchmod(fd, *options.forceMode) != 0)
            return abandon("cannot set the mode of \"" + path + "\": " + errnoText(errno));
    } else if (existed) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    if (!writeAll(fd, data))
        return abandon("cannot write \"" + path + "\": " + errnoText(errno));
    if (::fsync(fd) != 0 && errno != EINVAL)
        return abandon("cannot flush \"" + path + "\": " + errnoText(errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        setError(error, "cannot write \"" + path + "\": " + errnoText(err));
        return false;
    }

    std::function<bool(const std::string&)> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gBeforeRename;
    }
    if (hook && !hook(path)) {
        ::unlink(temp.c_str());
        setError(error, "write of \"" + path + "\" interrupted before it was put in place");
        return false;
    }

    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        setError(error, "cannot replace \"" + path + "\": " + errnoText(err));
        return false;
    }
    return true;
}

void setBeforeRenameHookForTest(std::function<bool(const std::string& path)> hook)
{
    std::lock_guard lock(gHookMutex);
    gBeforeRename = std::move(hook);
}

} // namespace kzos
