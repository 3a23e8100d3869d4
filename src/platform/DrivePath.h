// SPDX-License-Identifier: GPL-3.0-or-later
// Windows paths on a POSIX system: drive letters, backslashes and file names that ignore case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace educa::platform {

// The folder on disk that drive `letter` stands for: $EDUCA_DRIVE_<LETTER> when set, else
// $WINEPREFIX/drive_<letter>, else ~/.wine/drive_<letter>.
std::string DriveFolder(char letter);

// A path with a drive letter, such as "c:\ptemp", as a user of this system finds it, in words
// for a program's help: where its drive maps to (the rule of DriveFolder) on a POSIX system,
// the path itself, drive letter in capitals, on Windows.
std::string DescribeDrivePath(std::string_view path);

// A path as written for Windows, such as "c:\ptemp", as a POSIX path: the drive letter maps
// to its folder and backslashes become slashes. Other paths keep their text, backslashes
// turned into slashes.
std::string MapDrivePath(std::string_view path);

// The file `name` in `folder` as it lies on disk: the folder is mapped as above and every
// component, the file name included, is matched without regard to case (an exact match
// wins). Where nothing matches, the path as written is returned, for the error that opening
// it will give.
std::string ResolveFile(std::string_view folder, std::string_view name);

// Where the file name in `path` starts: after its last separator, "/" on POSIX, "\", "/" or a
// drive's ":" on Windows; 0 when the path has none.
std::size_t FileNameStart(std::string_view path);

}  // namespace educa::platform
