// Rows at fixed places: positioned writes of whole strips where the file is a
// regular one (one pwritev per strip and file stretch), or copies into a mapping
// of it when several threads write; the C library's stream elsewhere.
#include "tools/imageio/fixed_rows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "tools/imageio/format_codecs.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace Orvex::ImageIO {
namespace {

// How the caller's rows become the file's.
class RowForm {
 public:
  RowForm(const FixedRows& file, const StripWriterOptions& options)
      : file_bytes_(static_cast<std::size_t>(file.row_bytes)),
        sample_bytes_(static_cast<std::size_t>(file.width) * file.samples),
        swap_(file.samples == 3 && options.blue_first != file.blue_first) {}

  std::size_t file_bytes() const { return file_bytes_; }
  // Whether rows row_bytes apart go to the file as they are.
  bool as_is(std::int32_t row_bytes) const {
    return !swap_ && row_bytes >= 0 && static_cast<std::size_t>(row_bytes) >= file_bytes_;
  }
  // One row in the file's layout, file_bytes() long.
  void convert(const std::uint8_t* in, std::uint8_t* out) const {
    if (swap_) {
      for (std::size_t x = 0; x < sample_bytes_; x += 3) {
        out[x] = in[x + 2];
        out[x + 1] = in[x + 1];
        out[x + 2] = in[x];
      }
    } else {
      std::memcpy(out, in, sample_bytes_);
    }
    std::fill(out + sample_bytes_, out + file_bytes_, std::uint8_t{0});
  }

 private:
  std::size_t file_bytes_;
  std::size_t sample_bytes_;
  bool swap_;
};

// Where row `row` of the picture starts in the file.
std::int64_t row_offset(const FixedRows& file, std::int64_t row) {
  const std::int64_t place = file.bottom_up ? file.height - 1 - row : row;
  return static_cast<std::int64_t>(file.header.size()) + place * file.row_bytes;
}

// In order from the top, through a FILE: bottom-up rows take one seek a strip,
// after which the strip's rows lie one after the other, its last row first.
class StreamedRows : public StripWriter {
 public:
  StreamedRows(const std::string& path, FilePointer stream, const FixedRows& file,
               const StripWriterOptions& options)
      : path_(path),
        stream_(std::move(stream)),
        file_(file),
        form_(file, options),
        rows_(path, file.height),
        line_(form_.file_bytes()) {
    write(file_.header.data(), file_.header.size());
  }

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    rows_.add(first_row, count);
    if (count == 0) return;
    const bool as_is = form_.as_is(row_bytes);
    // Adjacent rows of the file's size go out in one piece.
    if (!file_.bottom_up && as_is && static_cast<std::size_t>(row_bytes) == form_.file_bytes()) {
      write(rows, form_.file_bytes() * static_cast<std::size_t>(count));
      return;
    }
    if (file_.bottom_up) {
      const std::int64_t at = row_offset(file_, std::int64_t{first_row} + count - 1);
      if (std::fseek(stream_.get(), static_cast<long>(at), SEEK_SET) != 0) fail_writing(path_);
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t r = file_.bottom_up ? count - 1 - i : i;
      const std::uint8_t* row = rows + std::int64_t{r} * row_bytes;
      if (!as_is) {
        form_.convert(row, line_.data());
        row = line_.data();
      }
      write(row, form_.file_bytes());
    }
  }

  void finish() override {
    rows_.check_complete();
    if (std::fclose(stream_.release()) != 0) fail_writing(path_);
  }

 private:
  void write(const void* data, std::size_t n) {
    if (std::fwrite(data, 1, n, stream_.get()) != n) fail_writing(path_);
  }

  std::string path_;
  FilePointer stream_;
  FixedRows file_;
  RowForm form_;
  RowCounter rows_;
  std::vector<std::uint8_t> line_;
};

#ifndef _WIN32

// Rows per system call: well below the system's IOV_MAX (at least 1024 on Linux).
constexpr std::int32_t kRowsPerWrite = 256;

struct Descriptor {
  int value = -1;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
};

std::int64_t file_size(const FixedRows& file) {
  return static_cast<std::int64_t>(file.header.size()) + file.row_bytes * file.height;
}

// Writes the header and sizes the file whole, so that it keeps its length
// whatever order the strips come in.
void lay_out(int descriptor, const FixedRows& file, const std::string& path) {
  const auto header = static_cast<ssize_t>(file.header.size());
  if (::pwrite(descriptor, file.header.data(), file.header.size(), 0) != header) fail_writing(path);
  if (::ftruncate(descriptor, static_cast<off_t>(file_size(file))) != 0) fail_writing(path);
}

// The file bytes [begin, end) that rows first .. first + count - 1 take.
struct Stretch {
  std::int64_t begin;
  std::int64_t end;
};

Stretch stretch_of(const FixedRows& file, std::int64_t first, std::int32_t count) {
  const std::int64_t top = row_offset(file, first);
  const std::int64_t bottom = row_offset(file, first + count - 1);
  return {std::min(top, bottom), std::max(top, bottom) + file.row_bytes};
}

// What the two writers of a laid-out regular file share: strips in any order,
// from several threads at once, each row counted once it is written.
class PlacedRows : public StripWriter {
 public:
  bool any_order() const override { return true; }

  void finish() override {
    if (written_ != file_.height) fail(path_, "fewer rows written than the picture has");
    const int status = ::close(descriptor_.value);
    descriptor_.value = -1;
    if (status != 0) fail_writing(path_);
  }

 protected:
  // Takes the open descriptor of the laid-out file.
  PlacedRows(const std::string& path, Descriptor& descriptor, const FixedRows& file,
             const StripWriterOptions& options)
      : path_(path), file_(file), form_(file, options) {
    std::swap(descriptor_.value, descriptor.value);
  }

  void check_rows(std::int32_t first_row, std::int32_t count) const {
    if (first_row < 0 || std::int64_t{first_row} + count > file_.height)
      fail(path_, "rows outside the picture written");
  }

  std::string path_;
  Descriptor descriptor_;
  FixedRows file_;
  RowForm form_;
  std::atomic<std::int64_t> written_{0};
};

class PositionedRows : public PlacedRows {
 public:
  PositionedRows(const std::string& path, Descriptor& descriptor, const FixedRows& file,
                 const StripWriterOptions& options)
      : PlacedRows(path, descriptor, file, options) {}

  // Safe to call from several threads at once.
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    if (count <= 0) return;
    check_rows(first_row, count);
    written_ += count;
    const bool as_is = form_.as_is(row_bytes);
    const std::size_t size = form_.file_bytes();
    std::vector<std::uint8_t> copies(as_is ? 0 : size * std::min(count, kRowsPerWrite));
    iovec pieces[kRowsPerWrite];
    for (std::int32_t done = 0; done < count; done += kRowsPerWrite) {
      const std::int32_t n = std::min(kRowsPerWrite, count - done);
      // The file stretch starts at the row that lies first in the file: the
      // last of the group when the file is bottom-up.
      for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t r = file_.bottom_up ? done + n - 1 - i : done + i;
        const std::uint8_t* row = rows + std::int64_t{r} * row_bytes;
        if (!as_is) {
          form_.convert(row, copies.data() + i * size);
          row = copies.data() + i * size;
        }
        pieces[i].iov_base = const_cast<std::uint8_t*>(row);
        pieces[i].iov_len = size;
      }
      write_pieces(
          pieces, n,
          row_offset(file_, std::int64_t{first_row} + (file_.bottom_up ? done + n - 1 : done)));
    }
  }

 private:
  void write_pieces(iovec* piece, int pieces_left, std::int64_t offset) const {
    std::size_t left = 0;
    for (int i = 0; i < pieces_left; ++i) left += piece[i].iov_len;
    while (left > 0) {
      const ssize_t written =
          ::pwritev(descriptor_.value, piece, pieces_left, static_cast<off_t>(offset));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) fail_writing(path_);
      // A short write: go on after the bytes that made it.
      auto rest = static_cast<std::size_t>(written);
      left -= rest;
      offset += written;
      while (pieces_left > 0 && rest >= piece->iov_len) {
        rest -= piece->iov_len;
        ++piece;
        --pieces_left;
      }
      if (pieces_left > 0) {
        piece->iov_base = static_cast<std::uint8_t*>(piece->iov_base) + rest;
        piece->iov_len -= rest;
      }
    }
  }
};

// For strips from several threads at once. Positioned writes take the file's
// lock one at a time, and the system fills each new page of the file under it;
// here each thread has the pages of its strip made in one call, side by side
// with the others, and copies its rows into them.
class MappedRows : public PlacedRows {
 public:
  // Null where the file cannot be mapped or its pages cannot be made ahead (an
  // older system): positioned writes then do.
  static std::unique_ptr<StripWriter> open(const std::string& path, Descriptor& descriptor,
                                           const FixedRows& file,
                                           const StripWriterOptions& options) {
    const std::int64_t size = file_size(file);
    if (size <= 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max())
      return nullptr;
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                       descriptor.value, 0);
    if (map == MAP_FAILED) return nullptr;
    std::unique_ptr<MappedRows> rows(
        new MappedRows(path, descriptor, file, options, static_cast<std::uint8_t*>(map)));
    if (::madvise(map, std::min<std::size_t>(kPage, static_cast<std::size_t>(size)),
                  MADV_POPULATE_WRITE) != 0) {
      // The descriptor goes back to the caller for positioned writes.
      std::swap(descriptor.value, rows->descriptor_.value);
      return nullptr;
    }
    return rows;
  }

  ~MappedRows() override { ::munmap(map_, size_); }

  // Safe to call from several threads at once.
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    if (count <= 0) return;
    check_rows(first_row, count);
    const Stretch stretch = stretch_of(file_, first_row, count);
    make_pages(stretch);
    const bool as_is = form_.as_is(row_bytes);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* row = rows + std::int64_t{i} * row_bytes;
      std::uint8_t* out = map_ + row_offset(file_, std::int64_t{first_row} + i);
      if (as_is)
        std::memcpy(out, row, form_.file_bytes());
      else
        form_.convert(row, out);
    }
    let_go(stretch);
    written_ += count;
  }

 private:
  static constexpr std::int64_t kPage = 4096;

  MappedRows(const std::string& path, Descriptor& descriptor, const FixedRows& file,
             const StripWriterOptions& options, std::uint8_t* map)
      : PlacedRows(path, descriptor, file, options),
        map_(map),
        size_(static_cast<std::size_t>(file_size(file))) {}

  // The file's pages under the stretch, made writable in one call. Where the
  // system has no room for them this fails with its reason, where a copy into
  // pages not yet made would end the process with a bus error.
  void make_pages(const Stretch& stretch) const {
    const std::int64_t begin = stretch.begin / kPage * kPage;
    const std::int64_t end = std::min<std::int64_t>((stretch.end + kPage - 1) / kPage * kPage,
                                                    static_cast<std::int64_t>(size_));
    for (;;) {
      if (::madvise(map_ + begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE) == 0)
        return;
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EFAULT) fail(path_, "cannot write: the system has no room for the file");
      fail_writing(path_);
    }
  }

  // The pages that lie wholly inside the stretch leave the mapping (not the
  // file): left mapped, the process's end would unmap them all on one thread.
  void let_go(const Stretch& stretch) const {
    const std::int64_t begin = (stretch.begin + kPage - 1) / kPage * kPage;
    const std::int64_t end = stretch.end / kPage * kPage;
    if (end > begin) ::madvise(map_ + begin, static_cast<std::size_t>(end - begin), MADV_DONTNEED);
  }

  std::uint8_t* map_;
  std::size_t size_;
};

#endif  // _WIN32

}  // namespace

std::unique_ptr<StripWriter> open_fixed_rows_writer(const std::string& path, const FixedRows& file,
                                                    const StripWriterOptions& options) {
#ifdef _WIN32
  FilePointer stream(std::fopen(path.c_str(), "wb"));
  if (!stream) fail_writing(path);
#else
  // A mapping needs the file open for reading too; a pipe or a device is opened
  // for writing only, as ever (read access would let a pipe open without a reader).
  struct stat before {};
  const bool may_be_regular =
      ::stat(path.c_str(), &before) == 0 ? S_ISREG(before.st_mode) : errno == ENOENT;
  const int access = options.from_several_threads && may_be_regular ? O_RDWR : O_WRONLY;
  Descriptor descriptor;
  descriptor.value = ::open(path.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor.value < 0) fail_writing(path);
  struct stat status {};
  if (::fstat(descriptor.value, &status) == 0 && S_ISREG(status.st_mode)) {
    lay_out(descriptor.value, file, path);
    if (options.from_several_threads)
      if (auto mapped = MappedRows::open(path, descriptor, file, options)) return mapped;
    return std::make_unique<PositionedRows>(path, descriptor, file, options);
  }
  FilePointer stream(::fdopen(descriptor.value, "wb"));
  if (!stream) fail_writing(path);
  descriptor.value = -1;  // the stream has it
#endif
  return std::make_unique<StreamedRows>(path, std::move(stream), file, options);
}

}  // namespace Orvex::ImageIO
