// The output file's system calls on POSIX systems. On Linux the file has no name (O_TMPFILE) until
// it is whole and linked into place, so not even SIGKILL or a power loss leaves a partial one;
// elsewhere, or where the file system cannot, it has a fresh name beside the target until a rename,
// listed (temporary_names.h) from before it is made until it is gone, for a stopped run to remove.
// A pipe, a device or a name for a descriptor the process holds is opened and written in place.
#include "output_file.h"

#include "output_file_names.h"
#include "temporary_names.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno as the steps take it: never 0 for a call that failed.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// A read or a write, made again when a signal interrupts it before it moves a byte.
template <typename Transfer>
int uninterrupted(Transfer transfer, size_t& moved)
{
    for (;;) {
        const ssize_t done = transfer();
        if (done >= 0) {
            moved = static_cast<size_t>(done);
            return 0;
        }
        if (errno != EINTR) return lastError();
    }
}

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
        name = nameBeside(path, static_cast<unsigned long>(getpid()), attempt);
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

// The names the shell gives a descriptor the process holds (/dev/stdout, /dev/fd/N and their kin):
// the converter writes through that descriptor, at its offset, as a redirection of the shell does,
// since through /proc the name would be followed to a file that is not there ("pipe:[N]").
bool namesDescriptor(const std::string& path, int& descriptor)
{
    if (path == "/dev/stdout" || path == "/dev/stderr") {
        descriptor = path == "/dev/stdout" ? 1 : 2;
        return true;
    }
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t length = std::strlen(folder);
        if (path.compare(0, length, folder) != 0 || path.size() == length || path.size() > length + 9) continue;
        int number = 0;
        for (size_t i = length; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return false;
            number = number * 10 + (path[i] - '0');
        }
        descriptor = number;
        return true;
    }
    return false;
}

} // namespace

int OutputFile::findTarget(const std::string& path, Found& found)
{
    target = path;
    if (namesDescriptor(path, found.descriptor)) {
        found.kind = Found::stream;
        return 0;
    }
    if (!followLinks(path, target)) return lastError();
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0) return 0;
    found.kind = S_ISDIR(existing.st_mode)   ? Found::folder
                 : S_ISREG(existing.st_mode) ? Found::file
                                             : Found::stream;
    found.owner = existing.st_uid;
    found.group = existing.st_gid;
    found.mode = existing.st_mode & 07777;
    return 0;
}

// A pipe opened here waits for its reader, as any writer of a named pipe does.
int OutputFile::openInPlace(const Found& found)
{
    if (found.descriptor >= 0) {
        descriptor = fcntl(found.descriptor, F_DUPFD_CLOEXEC, 3);
    } else {
        do {
            descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        } while (descriptor < 0 && errno == EINTR);
    }
    return descriptor >= 0 ? 0 : lastError();
}

int OutputFile::createBeside()
{
#ifdef O_TMPFILE
    if (unnamedFilesUsable()) {
        descriptor = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            unnamed = true;
            return 0;
        }
        if (!meansNoUnnamedFiles(errno)) return lastError();
    }
#endif
    // O_EXCL: a fresh name never opens someone else's file.
    const bool made = makeUnderFreshName(target, temporaryPath, listed, [this](const std::string& name) {
        descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return descriptor >= 0;
    });
    return made ? 0 : lastError();
}

// The replaced file's owner where this process may give it (otherwise the new file is this
// process's, as any file it makes) and its mode, after the owner since chown clears the
// set-user-ID bits.
void OutputFile::takeOver(const Found& replaced)
{
    const uid_t owner = static_cast<uid_t>(replaced.owner);
    const gid_t group = static_cast<gid_t>(replaced.group);
    if (owner != geteuid() || group != getegid()) {
        const int ownerKept = fchown(descriptor, owner, group);
        (void)ownerKept;
    }
    const int modeKept = fchmod(descriptor, static_cast<mode_t>(replaced.mode));
    (void)modeKept;
}

// An unnamed file takes the target's name straight away when there is none yet; over an existing
// file it is linked under a fresh name and renamed, since a link never replaces a file.
int OutputFile::linkInPlace()
{
#ifdef O_TMPFILE
    const std::string reach = descriptorPath(descriptor);
    if (!replacing) {
        if (linkat(AT_FDCWD, reach.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return lastError();
    }
    const bool made = makeUnderFreshName(target, temporaryPath, listed, [&reach](const std::string& name) {
        return linkat(AT_FDCWD, reach.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    return made ? 0 : lastError();
#else
    return ENOTSUP;
#endif
}

int OutputFile::writeSome(const unsigned char* data, size_t size, size_t& done)
{
    return uninterrupted([&] { return ::write(descriptor, data, size); }, done);
}

int OutputFile::seekToStart()
{
    return lseek(descriptor, 0, SEEK_SET) == 0 ? 0 : lastError();
}

int OutputFile::makeEmpty()
{
    if (ftruncate(descriptor, 0) != 0) return lastError();
    return seekToStart();
}

// ext4 otherwise reserves and maps the blocks one page at a time as the writes arrive, which costs
// a third of writing a large picture.
void OutputFile::allocate(uint64_t size)
{
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
#else
    (void)size;
#endif
}

int OutputFile::closeFile()
{
    return ::close(descriptor) == 0 ? 0 : lastError();
}

// A plain rename, so that ext4 writes the new file's blocks out before the old file goes (a swap
// and unlink would be faster but could leave an empty output after a power loss). An unnamed file
// linked straight under the target's name has no temporary name to move.
int OutputFile::moveInPlace()
{
    if (temporaryPath.empty()) return 0;
    if (std::rename(temporaryPath.c_str(), target.c_str()) != 0) return lastError();
    unlistTemporaryName(listed);
    return 0;
}

void OutputFile::removeTemporary()
{
    unlink(temporaryPath.c_str());
    unlistTemporaryName(listed);
}
