// The stand-ins for the Win32 file services of the staging file.
#include "platform/win32_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32_error_codes.h"
#include "platform/win32_sync.h"
#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::TestSupport::file_exists;
using Orvex::TestSupport::read_file;

// Checks the file calls and the temporary path against a real folder tree. Most tests begin with
// temp_path(), after which the user's private folder exists, then create or plant something in it
// and compare the result with what POSIX calls and read_file see. CreateFileA hands out a handle
// that keeps its hold on the file until CloseHandle. Last-error codes are read straight after the
// call they belong to, since a later call may change them.
class Win32Files : public ::testing::Test {
 protected:
  std::string private_folder() const {
    // The user id is part of the name, so users who share a temporary directory get different
    // folders.
    return folders_.tmpdir() + "/orvex-" + std::to_string(::geteuid());
  }
  std::string temp_path() const {
    char buffer[MAX_PATH] = {};
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    EXPECT_GT(length, 0u);
    // The string is built from the returned length, not up to the NUL, so a wrong length shows in
    // every comparison with the path.
    return std::string(buffer, length);
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
};

TEST_F(Win32Files, TheTemporaryPathIsAPrivateFolderOfTheUser) {
  std::string path = temp_path();
  EXPECT_EQ(path, private_folder() + "/");
  struct stat info {};
  // lstat does not follow links, so a link to a folder could not pass as the folder itself.
  ASSERT_EQ(::lstat(private_folder().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(temp_path(), path);  // an existing private folder is accepted again
}

TEST_F(Win32Files, ATooSmallBufferGetsTheSizeItNeedsAndNothingElse) {
  std::string path = temp_path();
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // On success the result leaves out the NUL, but for a short buffer it is the size needed, NUL
  // included; hence size() + 1.
  EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), path.size() + 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(GetTempPathA(0, nullptr), path.size() + 1);
}

TEST_F(Win32Files, ATemporaryFolderThatIsNotSafeIsRefused) {
  struct Case {
    const char* what;
    // The planters capture nothing, so a plain function pointer will do. Only the link case uses
    // the second folder.
    void (*plant)(const std::string& folder, const std::string& elsewhere);
  };
  // The umask cuts the mode given to mkdir, so the last case needs chmod to really reach 0777.
  const Case cases[] = {
      {"a link",
       [](const std::string& folder, const std::string& elsewhere) {
         std::filesystem::create_directory_symlink(elsewhere, folder);
       }},
      {"a file",
       [](const std::string& folder, const std::string&) { std::ofstream(folder) << "x"; }},
      {"open to others",
       [](const std::string& folder, const std::string&) {
         ::mkdir(folder.c_str(), 0777);
         ::chmod(folder.c_str(), 0777);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elsewhere = folders_.root() + "/elsewhere";
    // The link points to an existing folder, so being a link is what gets it refused, not a
    // dangling target.
    std::filesystem::create_directories(elsewhere);
    std::filesystem::remove_all(private_folder());
    c.plant(private_folder(), elsewhere);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), 0u);
    // Removing a link this way deletes the link and leaves its target alone.
    std::filesystem::remove(private_folder());
    std::filesystem::remove_all(private_folder());
  }
}

TEST_F(Win32Files, CreateAlwaysMakesAPrivateFileOfExactlyTheBytesWritten) {
  std::string path = temp_path() + "staged.tem";
  // The old content is longer than the four new bytes, so a file that was not truncated would show
  // its tail.
  std::ofstream(path) << "a much longer earlier content that must not survive";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The call succeeded; with CREATE_ALWAYS this code only tells that a file was already there.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "msid", 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(read_file(path), "msid");

  // The mode is checked on a new file, because the first one got its mode from ofstream.
  std::string fresh = temp_path() + "fresh.tem";
  file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(file);
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Win32Files, LinksAreNeverFollowed) {
  std::string target = folders_.root() + "/victim";
  std::ofstream(target) << "precious";
  std::string link = temp_path() + "sid_temp.tem";
  std::filesystem::create_symlink(target, link);
  // CREATE_ALWAYS empties what it opens, so following the link would destroy the target's content.
  HANDLE file = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_file(target), "precious");
}

TEST_F(Win32Files, AnUnsharedFileCannotBeOpenedAgainUntilItsHandleCloses) {
  std::string path = temp_path() + "locked.tem";
  // A share mode of 0 lets nobody else open the file while this handle lives, not even the same
  // process.
  HANDLE first = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(first, "kept", 4, &written, nullptr));
  // The conflict has to be found before CREATE_ALWAYS truncates, or a refused open would still
  // wipe the file.
  HANDLE second = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_file(path), "kept");  // the refused open truncated nothing
  CloseHandle(first);
  second = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
}

TEST_F(Win32Files, DispositionsFollowWindows) {
  std::string path = temp_path() + "d.tem";
  // OPEN_EXISTING must not create the file, or the CREATE_NEW below would find it and fail.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(CreateFileA(temp_path().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);  // a folder is no file
}

TEST_F(Win32Files, WritesNeedAFileHandle) {
  // This handle is valid but of the wrong kind, which must fail just as an invalid one does.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  // Starting from 7 makes it visible that a failed write resets the count to 0.
  DWORD written = 7;
  EXPECT_FALSE(WriteFile(mutex, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(mutex);
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &written, nullptr));
}

TEST_F(Win32Files, DeleteRemovesFilesAndLinksButNotFolders) {
  std::string path = temp_path() + "gone.tem";
  std::ofstream(path) << "x";
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(file_exists(path));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The folder is named without its trailing slash, so only its kind can be the reason for the
  // refusal.
  EXPECT_FALSE(DeleteFileA(private_folder().c_str()));
  EXPECT_TRUE(file_exists(private_folder()));
}

}  // namespace
