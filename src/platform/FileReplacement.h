// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole: the new bytes replace the old file only once all of them are on
// disk, so that a failure at any point leaves the old file, or no file, as it was.
#pragma once

#include "base/ErrorText.h"

#include <cstddef>
#include <memory>
#include <string>

namespace educa::platform {

// An existing file that may be written, in a folder that takes no new file, where the caller
// refuses to rewrite it in place: the errno value tells why the folder took none.
class NoNewFileError : public educa::SystemError {
 public:
  using SystemError::SystemError;
};

// The replacement of one file. The bytes go to a temporary file in the target's folder (so
// that the last step is a rename on one file system); Commit flushes it to disk and renames it
// over the target; a replacement that is not committed removes its temporary file. Every
// failure throws educa::SystemError with the errno value of its cause.
//
// The same rules on both systems:
//   - A new file gets the permissions an ordinarily created file gets.
//   - An existing file is replaced without a question, keeping its permissions (mode bits,
//     the setgid bit, owner and group where the system allows, the access control list and
//     extended attributes, on POSIX; attributes and security on Windows). Its other hard
//     links, if any, keep the old content: the name given now names a new file.
//   - A folder is refused (EISDIR). A read-only file is refused (EACCES): on Windows the
//     read-only attribute, on POSIX a file nobody has a write bit for (for root too, as the
//     attribute stops everybody on Windows) or one the user may not write.
//   - Through a symbolic link the file it points to is replaced (created when the link
//     dangles) and the link stays.
//   - On POSIX an existing target that is neither a regular file nor a folder (a device, a
//     named pipe) cannot be replaced: the bytes are written into it instead.
//   - An existing file that may be written, in a folder where no temporary file can be made
//     (a folder the user may not write, a full disk or quota), is refused with NoNewFileError,
//     and stays as it was; only where the caller allows it (InPlace::Allowed, for a file of a
//     few hundred bytes) is it rewritten in place instead: the new bytes are kept in memory and
//     written over the old ones at Commit in one write, the rest cut off, then flushed; a
//     failure on the way writes the old bytes back.
//   - No temporary file stays, however the process ends. On Linux it has no name until
//     Commit (O_TMPFILE) and goes with the process; where the file system cannot make such a
//     file it is named, and the first replacement installs handlers for SIGINT, SIGTERM and
//     SIGHUP (where the program has none) that remove it and end the process as the signal
//     would. On Windows the system deletes it when its handle closes, until Commit keeps it.
//     A named one that a killed process left (in the moment of the rename at Commit, or where
//     the file has a name throughout) is removed by the next replacement of the same target:
//     its name is ours alone, and no living replacement holds it.
//   - On POSIX the first replacement makes SIGXFSZ a failure to write (EFBIG) instead of the
//     end of the process.
class FileReplacement {
 public:
  // How the written bytes travel to the disk before Commit.
  enum class Writeback {
    Unasked,  // by the system's own schedule
    Early,    // asked for every few megabytes, so that the disk works while the rest is formed
  };

  // What to do with an existing file whose folder takes no new file.
  enum class InPlace {
    Refused,  // NoNewFileError, the file as it was
    Allowed,  // rewritten in place
  };

  // Starts replacing the file at `path`: checks the target and creates the temporary file.
  explicit FileReplacement(const std::string& path, Writeback writeback = Writeback::Unasked,
                           InPlace inPlace = InPlace::Refused);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the temporary file unless Commit completed.
  ~FileReplacement();

  // Appends `size` bytes to the new content.
  void Write(const char* bytes, std::size_t size);

  // Flushes the new content to disk and puts it in the target's place.
  void Commit();

 private:
  void CommitInPlace();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace educa::platform
