#include "lib/workspace/files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/workspace/os_error.hpp"

namespace workspace {
namespace {

bool names_directory(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir with its parents. The error kept is mkdir's own, so a file standing
// where the directory should be reads "File exists" and a file standing
// where a parent should be reads "Not a directory".
int make_dirs(const std::filesystem::path& dir) {
  if (dir.empty())
    return 0;
  if (::mkdir(dir.c_str(), 0777) == 0)
    return 0;
  int code = errno;
  if (code == ENOENT) {
    std::filesystem::path parent = dir.parent_path();
    if (parent.empty() || parent == dir)
      return code;
    if (int parent_code = make_dirs(parent); parent_code != 0)
      return parent_code;
    if (::mkdir(dir.c_str(), 0777) == 0)
      return 0;
    code = errno;
  }
  if (names_directory(dir))
    return 0;
  return code;
}

}  // namespace

std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir) {
  // "a/b/" names the same directory as "a/b"; mkdir handles both.
  if (int code = make_dirs(dir); code != 0)
    return std::unexpected(os_error_text(code));
  return {};
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view text, Flush flush) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return std::unexpected(os_error_text(errno));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      int code = errno;
      ::close(fd);
      return std::unexpected(os_error_text(code));
    }
    done += static_cast<std::size_t>(n);
  }
  if (flush == Flush::to_disk && ::fsync(fd) != 0) {
    int code = errno;
    ::close(fd);
    return std::unexpected(os_error_text(code));
  }
  // A delayed write error (full disk on NFS, for one) shows up here.
  if (::close(fd) != 0 && errno != EINTR)
    return std::unexpected(os_error_text(errno));
  return {};
}

std::expected<std::optional<std::string>, std::string> read_whole_file(
    const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return std::optional<std::string>();
    return std::unexpected(os_error_text(errno));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      int code = errno;
      ::close(fd);
      return std::unexpected(os_error_text(code));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(bytes));
}

std::expected<void, std::string> flush_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(os_error_text(errno));
  int result = ::fsync(fd);
  int code = errno;
  ::close(fd);
  // Some file systems cannot flush a directory; the rename stands all the same.
  if (result != 0 && code != EINVAL && code != EROFS)
    return std::unexpected(os_error_text(code));
  return {};
}

}  // namespace workspace
