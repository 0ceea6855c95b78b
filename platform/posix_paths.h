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

}  // namespace Orvex::Platform
