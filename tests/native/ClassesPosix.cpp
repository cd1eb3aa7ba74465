// Portable stand-ins for the file streams of ClassesWin.cpp, over POSIX
// file descriptors. Compiled only by the native build (tests/native), so
// that the natively built pieces can link the streams of Classes.cpp.
#ifdef _WIN32
#error "ClassesPosix.cpp is for the native build only"
#endif

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Classes.h"

// Returns the count that read(2) reports; a failed read (-1) is returned as 0, the same as end of
// file, and errno is left as read set it.
std::int32_t THandleStream::Read(void* buffer, std::int32_t count) {
  const ssize_t n = ::read(static_cast<int>(handle_), buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

// Returns the count that write(2) reports, which may be less than count; a failed write is
// returned as 0 bytes written.
std::int32_t THandleStream::Write(const void* buffer, std::int32_t count) {
  const ssize_t n = ::write(static_cast<int>(handle_), buffer, static_cast<std::size_t>(count));
  return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // soBeginning maps to SEEK_SET and soCurrent to SEEK_CUR; any other origin falls through to
  // SEEK_END. The result is lseek's new offset, or -1 on failure.
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
}

// ftruncate both shortens and lengthens the file; on failure the strerror text goes into
// EStreamError and the position is not touched.
void THandleStream::SetSize(std::int64_t size) {
  if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
    throw EStreamError(AnsiString(std::strerror(errno)));
  // The position moves to the new size, so after growing a file from 10 to 100 bytes the next
  // write lands at offset 100.
  SetPosition(size);
}

void TFileStream::Create(const AnsiString& fileName, Word mode) {
  // The name is stored before opening, so it is set even when open throws.
  fileName_ = fileName;
  int fd;
  if (mode == fmCreate) {
    // fmCreate opens read-write, creating the file with mode 0644 or emptying an existing one.
    fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, std::strerror(errno)}));
  } else {
    // Other modes use only their low two bits: 0 read-only, 1 write-only, 2 read-write, and 3 also
    // read-only.
    static const int access[4] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDONLY};
    fd = ::open(fileName.c_str(), access[mode & 3]);
    if (fd < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, std::strerror(errno)}));
  }
  // The handle stream is set up only after open succeeded, so a thrown open leaves no descriptor
  // behind.
  THandleStream::Create(fd);
}

void TFileStream::Destroy() {
  // Only a non-negative descriptor is closed, and it is then set to -1, so a second Destroy closes
  // nothing.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  THandleStream::Destroy();
}
