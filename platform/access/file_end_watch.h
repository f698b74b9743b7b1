// Notes the reads libmdb makes past the end of an Access file.
//
// libmdb takes a page it cannot read (one past the end of a cut file) for a missing one and
// goes on quietly, so a table whose definition, usage map or rows point past the end loses
// rows without a word. WatchReadsPastTheEnd puts a stream of ours in the place of the one an
// open MdbHandle reads its file through (mdb->f->stream): it reads the same file and notes
// every page asked for past its end, which then lets the reader call the file damaged.
//
// libmdb reads a page by measuring the file (a seek to its end and a tell), then seeking to
// the page and reading it; a page that starts beyond the end it refuses without seeking to
// it. So a page read that reaches past the end, and a measurement not followed by a seek to
// a page, each mean a page past the end. The stream's buffer is one page, so each page
// libmdb reads is one read here, at the page's own offset (the C library fills a buffer
// from a seek's offset; a smaller buffer would take a page in many small reads). For the
// reader process only (access_server.h).
#ifndef CLIENTES_PLATFORM_ACCESS_FILE_END_WATCH_H_
#define CLIENTES_PLATFORM_ACCESS_FILE_END_WATCH_H_

#include <cstdint>
#include <cstdio>

namespace clientes {

struct FileEnd {
  uint64_t size = 0;       // the file's length in bytes
  bool passed = false;     // a page past the end was asked for
  bool measuring = false;  // the file was measured and no page sought since

  // Whether a page past the end has been asked for, the last request included.
  bool Reached() const { return passed || measuring; }
};

// Replaces *stream, a stream open for reading a file of pages of `page_size` bytes, with the
// watching stream over the same file, which fills *end; `end` must outlive it. False, with
// *stream left as it was, when the new stream cannot be made.
bool WatchReadsPastTheEnd(FILE** stream, size_t page_size, FileEnd* end);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_FILE_END_WATCH_H_
