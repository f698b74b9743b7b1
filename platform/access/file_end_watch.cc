#include "platform/access/file_end_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace clientes {
namespace {

// libmdb reads the same few pages over and over (a plain stream serves that from its
// buffer), so the stream keeps the blocks it read last.
constexpr size_t kBlockSize = 4096;
constexpr size_t kCachedBlocks = 16;

struct Block {
  uint64_t index = UINT64_MAX;  // which block of the file; UINT64_MAX for none yet
  size_t length = 0;            // less than kBlockSize for the file's last block
  char bytes[kBlockSize];
};

// What the stream knows of its file.
struct Watched {
  int fd;
  FileEnd* end;
  uint64_t position = 0;
  Block cache[kCachedBlocks];
  std::unique_ptr<char[]> buffer;  // the stream's, one page
};

// The block of the file that holds `position`, read when it is not at hand; nullptr when
// it cannot be read.
const Block* BlockAt(Watched& file, uint64_t position) {
  const uint64_t index = position / kBlockSize;
  Block& block = file.cache[index % kCachedBlocks];
  if (block.index != index) {
    ssize_t n;
    do {
      n = pread(file.fd, block.bytes, kBlockSize, static_cast<off_t>(index * kBlockSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      block.index = UINT64_MAX;
      return nullptr;
    }
    block.index = index;
    block.length = static_cast<size_t>(n);
  }
  return &block;
}

ssize_t Read(void* cookie, char* buffer, size_t size) {
  auto* file = static_cast<Watched*>(cookie);
  FileEnd& end = *file->end;
  end.measuring = false;
  if (file->position + size > end.size) end.passed = true;
  size_t done = 0;
  while (done < size && file->position < end.size) {
    const Block* block = BlockAt(*file, file->position);
    if (block == nullptr) return done > 0 ? static_cast<ssize_t>(done) : -1;
    const size_t offset = static_cast<size_t>(file->position % kBlockSize);
    if (offset >= block->length) break;  // the file is shorter than it was
    const size_t n = std::min(size - done, block->length - offset);
    std::memcpy(buffer + done, block->bytes + offset, n);
    done += n;
    file->position += n;
  }
  return static_cast<ssize_t>(done);
}

int Seek(void* cookie, off64_t* offset, int whence) {
  auto* file = static_cast<Watched*>(cookie);
  FileEnd& end = *file->end;
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = static_cast<int64_t>(file->position);
  } else if (whence == SEEK_END) {
    // A measurement that was not followed by a seek to a page: that page lay past the end.
    if (end.measuring) end.passed = true;
    end.measuring = true;
    base = static_cast<int64_t>(end.size);
  } else {
    end.measuring = false;
  }
  const int64_t target = base + *offset;
  if (target < 0) return -1;
  file->position = static_cast<uint64_t>(target);
  *offset = target;
  return 0;
}

int Close(void* cookie) {
  auto* file = static_cast<Watched*>(cookie);
  const int result = close(file->fd);
  delete file;
  return result;
}

}  // namespace

bool WatchReadsPastTheEnd(FILE** stream, size_t page_size, FileEnd* end) {
  struct stat info;
  if (fstat(fileno(*stream), &info) != 0) return false;
  const int fd = dup(fileno(*stream));
  if (fd < 0) return false;
  auto* file = new (std::nothrow) Watched;
  if (file != nullptr) {
    file->fd = fd;
    file->end = end;
    file->buffer.reset(new (std::nothrow) char[page_size]);
    if (!file->buffer) {
      delete file;
      file = nullptr;
    }
  }
  FILE* watching = file ? fopencookie(file, "r", {Read, nullptr, Seek, Close}) : nullptr;
  if (watching == nullptr) {
    delete file;
    close(fd);
    return false;
  }
  // Each seek reaches Seek (a cookie stream's position is never taken from its buffer), and
  // the buffer is filled from there: each page libmdb asks for is one read, at its offset.
  if (setvbuf(watching, file->buffer.get(), _IOFBF, page_size) != 0) {
    fclose(watching);
    return false;
  }
  *end = FileEnd{.size = static_cast<uint64_t>(info.st_size)};
  fclose(*stream);
  *stream = watching;
  return true;
}

}  // namespace clientes
