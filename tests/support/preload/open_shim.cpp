// A library preloaded (LD_PRELOAD) into a program under test, standing in
// for what happens around it while it makes its files. Set by environment:
//
//   KVD_SHIM_PREFIX   the paths it watches: those that start with this text
//   KVD_SHIM_LINK_TO  somebody who can write the folder puts a symbolic link
//                     to this file at a watched path just before the program
//                     opens that path by name to create or write it without
//                     O_EXCL: the one open such a swap can redirect
//   KVD_SHIM_HOLD_FD  once the program has created a file at a watched path
//                     (open with O_EXCL, mkstemps and the like) and begins
//                     to write it, "created\n" goes to this descriptor and
//                     the program is held there until a signal ends it
//
// Plain C library calls only; nothing here may allocate or use the
// program's own code.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool Watched(const char* path) {
    const char* prefix = getenv("KVD_SHIM_PREFIX");
    return path != nullptr && prefix != nullptr && *prefix != '\0' && strncmp(path, prefix, strlen(prefix)) == 0;
}

void BeforeOpen(const char* path, int flags) {
    const char* target = getenv("KVD_SHIM_LINK_TO");
    if (target == nullptr || !(flags & (O_CREAT | O_WRONLY | O_RDWR)) || (flags & O_EXCL) || !Watched(path)) return;
    unlink(path);
    symlink(target, path);
}

// The file created at a watched path, once there is one.
bool g_created = false;
dev_t g_device = 0;
ino_t g_inode = 0;

void AfterCreate(const char* path, int fd) {
    struct stat status;
    if (getenv("KVD_SHIM_HOLD_FD") == nullptr || !Watched(path) || fstat(fd, &status) != 0) return;
    g_device = status.st_dev;
    g_inode = status.st_ino;
    g_created = true;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void*, size_t);

void BeforeWrite(int fd) {
    struct stat status;
    if (!g_created || fstat(fd, &status) != 0 || status.st_dev != g_device || status.st_ino != g_inode) return;
    static const Write next = Next<Write>("write");
    if (next(atoi(getenv("KVD_SHIM_HOLD_FD")), "created\n", 8) != 8) return;
    for (;;) pause();
}

int Open(int directory, const char* path, int flags, mode_t mode) {
    BeforeOpen(path, flags);
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt next = Next<OpenAt>("openat");
    const int fd = next(directory, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) AfterCreate(path, fd);
    return fd;
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int MadeTemporary(int fd, const char* path) {
    if (fd >= 0) AfterCreate(path, fd);
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Open(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Open(directory, path, flags, mode);
}

// What _FORTIFY_SOURCE turns an open without a constant mode into.
int __open_2(const char* path, int flags) { return Open(AT_FDCWD, path, flags, 0); }

// The 64-bit names are the same calls on this platform.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int directory, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));

int mkostemps(char* pattern, int suffixLength, int flags) {
    using Make = int (*)(char*, int, int);
    static const Make next = Next<Make>("mkostemps");
    return MadeTemporary(next(pattern, suffixLength, flags), pattern);
}

int mkstemps(char* pattern, int suffixLength) {
    using Make = int (*)(char*, int);
    static const Make next = Next<Make>("mkstemps");
    return MadeTemporary(next(pattern, suffixLength), pattern);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    BeforeWrite(fd);
    static const Write next = Next<Write>("write");
    return next(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    BeforeWrite(fd);
    using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const PositionedWrite next = Next<PositionedWrite>("pwrite");
    return next(fd, buffer, size, offset);
}


ssize_t writev(int fd, const struct iovec* vectors, int count) {
    BeforeWrite(fd);
    using VectorWrite = ssize_t (*)(int, const struct iovec*, int);
    static const VectorWrite next = Next<VectorWrite>("writev");
    return next(fd, vectors, count);
}

ssize_t pwritev(int fd, const struct iovec* vectors, int count, off_t offset) {
    BeforeWrite(fd);
    using PositionedVectorWrite = ssize_t (*)(int, const struct iovec*, int, off_t);
    static const PositionedVectorWrite next = Next<PositionedVectorWrite>("pwritev");
    return next(fd, vectors, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) __attribute__((alias("pwrite")));
ssize_t pwritev64(int fd, const struct iovec* vectors, int count, off_t offset) __attribute__((alias("pwritev")));

}  // extern "C"
