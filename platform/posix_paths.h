// Folders of the current user on this platform: configuration and a private temporary folder.
#pragma once

#include <optional>
#include <string>

namespace Orvex::Platform {

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's .config.
std::string user_config_directory();

// The folder part of a path ("/a/b/c" gives "/a/b", "c" gives ".").
std::string parent_directory(const std::string& path);

// Creates the missing folders of path, each with mode 0700. True when path is
// a folder afterwards; otherwise errno tells why.
bool make_private_directories(const std::string& path);

// The temporary folder is shared by all users here, so each user gets a folder
// of its own inside it: $TMPDIR (or /tmp) followed by "/orvex-<uid>", created
// with mode 0700. It is accepted only when it is a real folder (never a link)
// owned by this user and closed to everyone else; otherwise none.
std::optional<std::string> private_temp_directory();

// The temporary folder that private_temp_directory uses ($TMPDIR or /tmp),
// and the name of the user's own folder inside it ("orvex-<uid>").
std::string shared_temp_directory();
std::string private_temp_folder_name();

// Opens the folder at path, creating it with mode 0700 when missing, and
// returns its descriptor when it is a real folder (never a link) owned by
// this user and closed to everyone else; otherwise -1 with errno set. The
// descriptor is what was checked: renames and links above it change nothing.
int open_private_folder(const std::string& path);

}  // namespace Orvex::Platform
