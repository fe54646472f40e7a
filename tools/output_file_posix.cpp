// The output file on POSIX systems. On Linux the file is made without a name (O_TMPFILE) in the
// target's folder and linked into place only when whole, so not even SIGKILL or a power loss
// leaves a partial file; elsewhere, or where the file system cannot, it has a fresh name beside
// the target until a rename puts it in place. Every such name is listed (temporary_names.h) before
// its file is made and until it is gone, so that a stopped process can remove them all.
#include "output_file.h"

#include "temporary_names.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a name stands for after every symbolic link, as cp writes through them: a link to a
// file not there yet stands for that file. False with errno set (a loop of links gives ELOOP).
bool followLinks(const std::string& path, std::string& file)
{
    file = path;
    for (unsigned hop = 0; hop < 40; ++hop) {
        struct stat status;
        if (lstat(file.c_str(), &status) != 0) return errno == ENOENT;
        if (!S_ISLNK(status.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(file.c_str(), link, sizeof link - 1);
        if (length < 0) return false;
        link[length] = '\0';
        file = link[0] == '/' ? std::string(link) : folderOf(file) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// Makes a file under a fresh name beside path, listed before the file is made: make(name) makes it
// or fails with errno set, EEXIST moving on to the next name. False with errno set.
template <typename Make>
bool makeUnderFreshName(const std::string& path, std::string& name, int& listed, Make make)
{
    NamingStep step;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = path + ".tmp" + std::to_string(static_cast<unsigned long>(getpid())) + "-" + std::to_string(attempt);
        listed = listTemporaryName(name);
        if (make(name)) return true;
        const int error = errno;
        unlistTemporaryName(listed);
        errno = error;
        if (error != EEXIST) break;
    }
    name.clear();
    return false;
}

#ifdef O_TMPFILE
// The name that reaches an unnamed file through /proc, for linkat.
std::string descriptorPath(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// Where O_TMPFILE may be tried: the file system may still refuse it, and the result is useless
// without /proc to link it by.
bool unnamedFilesUsable()
{
    static const bool usable = access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// The errors with which a kernel or file system says it has no O_TMPFILE.
bool meansNoUnnamedFiles(int error)
{
    return error == EISDIR || error == EOPNOTSUPP || error == EINVAL || error == ENOTSUP;
}
#endif

} // namespace

bool OutputFile::failWith(int error)
{
    if (failure == 0) failure = error != 0 ? error : EIO;
    return false;
}

bool OutputFile::create(const std::string& outputPath)
{
    discard();
    failure = 0;
    notRegular = false;
    unnamed = false;
    replacing = false;
    anonymous = outputPath == "-";
    if (anonymous) return createAnonymous();

    if (!followLinks(outputPath, target)) return failWith(errno);
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return failWith(EISDIR);
    // The output is replaced by a rename, which would swap a device or a pipe for a plain file.
    if (exists && !S_ISREG(existing.st_mode)) {
        notRegular = true;
        return false;
    }
    replacing = exists;
    if (!createBeside(folderOf(target))) return false;
    if (exists) {
        // The replaced file's owner where this process may give it (otherwise the new file is this
        // process's, as any file it makes) and its mode, after the owner since chown clears the
        // set-user-ID bits.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            const int ownerKept = fchown(descriptor, existing.st_uid, existing.st_gid);
            (void)ownerKept;
        }
        const int modeKept = fchmod(descriptor, existing.st_mode & 07777);
        (void)modeKept;
    }
    return true;
}

bool OutputFile::createAnonymous()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string tmp = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
#ifdef O_TMPFILE
    descriptor = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) return true;
    if (!meansNoUnnamedFiles(errno)) return failWith(errno);
#endif
    std::string pattern = tmp + "/brackwen-convert-XXXXXX";
    descriptor = mkstemp(&pattern[0]);
    if (descriptor < 0) return failWith(errno);
    unlink(pattern.c_str());
    return true;
}

bool OutputFile::createBeside(const std::string& folder)
{
#ifdef O_TMPFILE
    if (unnamedFilesUsable()) {
        descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            unnamed = true;
            return true;
        }
        if (!meansNoUnnamedFiles(errno)) return failWith(errno);
    }
#else
    (void)folder;
#endif
    // O_EXCL: a fresh name never opens someone else's file.
    const bool made = makeUnderFreshName(target, temporaryPath, listed, [this](const std::string& name) {
        descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return descriptor >= 0;
    });
    return made || failWith(errno);
}

bool OutputFile::write(const unsigned char* data, size_t size)
{
    if (failure != 0) return false;
    while (size != 0) {
        const ssize_t done = ::write(descriptor, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return failWith(errno);
        }
        if (done == 0) return failWith(EIO);
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// ext4 otherwise reserves and maps the blocks one page at a time as the writes arrive, which costs
// a third of writing a large picture.
void OutputFile::reserveSpace(uint64_t size)
{
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    if (descriptor >= 0 && size <= static_cast<uint64_t>(INT64_MAX)) {
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    }
#else
    (void)size;
#endif
}

bool OutputFile::startOver()
{
    if (failure != 0) return false;
    if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return failWith(errno);
    return true;
}

// An unnamed file takes the target's name straight away when there is none yet; over an existing
// file it is linked under a fresh name and renamed, since a link never replaces a file.
bool OutputFile::linkInPlace()
{
#ifdef O_TMPFILE
    const std::string reach = descriptorPath(descriptor);
    if (!replacing) {
        if (linkat(AT_FDCWD, reach.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return failWith(errno);
    }
    const bool made = makeUnderFreshName(target, temporaryPath, listed, [&reach](const std::string& name) {
        return linkat(AT_FDCWD, reach.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    return made || failWith(errno);
#else
    return failWith(ENOTSUP);
#endif
}

// A plain rename, so that ext4 writes the new file's blocks out before the old file goes (a swap
// and unlink would be faster but could leave an empty output after a power loss).
bool OutputFile::putInPlace()
{
    if (failure != 0 || anonymous) return false;
    if (unnamed) {
        unnamed = false;
        if (!linkInPlace()) return false;
    }
    const int closed = ::close(descriptor);
    descriptor = -1;
    if (closed != 0) return failWith(errno);
    if (temporaryPath.empty()) return true;
    if (std::rename(temporaryPath.c_str(), target.c_str()) != 0) return failWith(errno);
    unlistTemporaryName(listed);
    temporaryPath.clear();
    return true;
}

bool OutputFile::rewind()
{
    if (failure != 0) return false;
    return lseek(descriptor, 0, SEEK_SET) == 0 || failWith(errno);
}

bool OutputFile::read(unsigned char* data, size_t size, size_t& got)
{
    got = 0;
    if (failure != 0) return false;
    for (;;) {
        const ssize_t done = ::read(descriptor, data, size);
        if (done >= 0) {
            got = static_cast<size_t>(done);
            return true;
        }
        if (errno != EINTR) return failWith(errno);
    }
}

void OutputFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporaryPath.empty()) {
        unlink(temporaryPath.c_str());
        unlistTemporaryName(listed);
        temporaryPath.clear();
    }
    unnamed = false;
}
