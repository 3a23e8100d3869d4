// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole on Windows: a hidden temporary file beside the target, flushed,
// then put in the target's place by ReplaceFileW (which keeps the old file's attributes and
// security) or, for a new file, by MoveFileExW with MOVEFILE_WRITE_THROUGH. Until Commit the
// temporary file is marked for deletion, so that the system removes it when its handle closes,
// however the process ends (Ctrl+C, the console closed, the process killed). Where the folder
// takes no new file and the caller allows it, the target is rewritten in place.
#include "platform/FileReplacement.h"

#include "base/ErrorText.h"
#include "platform/Win32.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace educa::platform {

namespace {

[[noreturn]] void Fail(int error) { throw educa::SystemError(error); }
[[noreturn]] void FailWithLastError() { Fail(win32::LastErrno()); }

// Marks or unmarks an open file for deletion at the close of its last handle.
bool MarkForDeletion(HANDLE file, bool deletion) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deletion ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The temporary files' names: "." + the target's name (its first 200 characters) + "." + the
// process and a count + this ending, which no other program's files carry, so that a leftover
// of ours is known by its name alone.
constexpr wchar_t kTemporaryEnding[] = L".educa-tmp";

// Removes the temporary files of earlier replacements of the same target that a process left
// when it ended between keeping its file and putting it in place. A living replacement holds
// its file open and shared with nobody, so that the system refuses to delete it here.
void RemoveLeftovers(const std::wstring& prefix, const std::wstring& stem) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((prefix + stem + L"*" + kTemporaryEnding).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches short names and any letter case too: the long name must be ours.
    const std::wstring_view name = found.cFileName;
    const std::wstring_view ending = kTemporaryEnding;
    const bool ours =
        name.size() > stem.size() + ending.size() && name.starts_with(stem) && name.ends_with(ending) &&
        name.substr(stem.size(), name.size() - stem.size() - ending.size()).find_first_not_of(L"0123456789.") ==
            std::wstring_view::npos;
    if (!ours || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Hidden, never read-only: deleted as it is.
    ::DeleteFileW((prefix + std::wstring(name)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// Causes of a failed creation that mean "no new file here" (a folder the user may not write,
// a write-protected medium, a full disk or quota), for which an existing file that may be
// written is rewritten in place.
bool NoNewFileHere(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_DISK_FULL ||
         error == ERROR_HANDLE_DISK_FULL || error == ERROR_NOT_ENOUGH_QUOTA;
}

// Writes all of `bytes` at the file's start; false on failure, GetLastError telling why.
bool WriteFromStart(HANDLE file, const char* bytes, std::size_t size) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes, chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

// Ends the file where the file pointer is, and flushes it.
bool EndHereAndFlush(HANDLE file) { return ::SetEndOfFile(file) && ::FlushFileBuffers(file); }

}  // namespace

struct FileReplacement::State {
  std::wstring target;     // the file replaced
  std::wstring temporary;  // the temporary file beside it
  HANDLE file = INVALID_HANDLE_VALUE;
  bool exists = false;
  bool committed = false;
  bool inPlace = false;  // the target is rewritten at Commit with `pending`
  std::string pending;   // the new content, when in place
};

FileReplacement::FileReplacement(const std::string& path, Writeback, InPlace inPlace)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  if (path.empty()) Fail(ENOENT);
  const std::wstring given = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(given.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) Fail(win32::ErrnoOf(error));
  } else {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail(EISDIR);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) Fail(EACCES);
    state.exists = true;
  }
  // Through a symbolic link, the file it points to.
  const std::wstring linked =
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && state.exists ? win32::FinalPath(given) : std::wstring();
  state.target = linked.empty() ? given : linked;
  if (state.exists) {
    // Opening the file for writing tells whether we may write it, without changing it.
    const HANDLE probe =
        ::CreateFileW(state.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) FailWithLastError();
    ::CloseHandle(probe);
  }

  // A hidden name in the same folder: the rename then stays on one volume.
  const std::size_t slash = state.target.find_last_of(L"\\/:");
  const std::wstring prefix = slash == std::wstring::npos ? std::wstring() : state.target.substr(0, slash + 1);
  const std::wstring stem = L"." + state.target.substr(prefix.size(), 200) + L".";
  RemoveLeftovers(prefix, stem);
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = prefix + stem + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                   std::to_wstring(::GetTickCount() + attempt) + kTemporaryEnding;
    state.file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (state.file != INVALID_HANDLE_VALUE) {
      state.temporary = candidate;
      // Where the file system cannot mark it, the destructor still removes it.
      MarkForDeletion(state.file, true);
      return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      if (attempt == 100) Fail(win32::ErrnoOf(error));
      continue;
    }
    if (!state.exists || !NoNewFileHere(error)) Fail(win32::ErrnoOf(error));
    if (inPlace == InPlace::Refused) throw NoNewFileError(win32::ErrnoOf(error));
    // A file we may write in a folder that takes no new file: rewritten in place at Commit,
    // complete or as it was as far as the system lets.
    state.file = ::CreateFileW(state.target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state.file == INVALID_HANDLE_VALUE) FailWithLastError();
    state.inPlace = true;
    return;
  }
}

FileReplacement::~FileReplacement() {
  State& state = *state_;
  if (state.file != INVALID_HANDLE_VALUE) ::CloseHandle(state.file);
  if (!state.committed && !state.temporary.empty()) {
    ::SetFileAttributesW(state.temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(state.temporary.c_str());
  }
}

void FileReplacement::Write(const char* bytes, std::size_t size) {
  State& state = *state_;
  if (state.inPlace) {
    state.pending.append(bytes, size);
    return;
  }
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(state.file, bytes, chunk, &written, nullptr)) FailWithLastError();
    if (written == 0) Fail(EIO);
    bytes += written;
    size -= written;
  }
}

void FileReplacement::Commit() {
  State& state = *state_;
  if (state.inPlace) {
    CommitInPlace();
    return;
  }
  if (!::FlushFileBuffers(state.file)) FailWithLastError();
  // Kept from here on: a process that ends between this and the rename leaves the file.
  if (!MarkForDeletion(state.file, false) && ::GetLastError() != ERROR_INVALID_PARAMETER) FailWithLastError();
  const HANDLE file = std::exchange(state.file, INVALID_HANDLE_VALUE);
  if (!::CloseHandle(file)) FailWithLastError();
  // The new file is visible as an ordinary one once it is in place.
  ::SetFileAttributesW(state.temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  bool replaced = false;
  if (state.exists) {
    replaced = ::ReplaceFileW(state.target.c_str(), state.temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) != 0;
  }
  if (!replaced && !::MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailWithLastError();
  }
  state.committed = true;
}

// The new content over the old from the start, the rest cut off, then flushed. A failure puts
// the old content back before it is reported.
void FileReplacement::CommitInPlace() {
  State& state = *state_;
  std::string old;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(state.file, buffer, sizeof buffer, &got, nullptr)) FailWithLastError();
    if (got == 0) break;
    old.append(buffer, got);
  }
  DWORD error = ERROR_SUCCESS;
  if (!WriteFromStart(state.file, state.pending.data(), state.pending.size()) || !EndHereAndFlush(state.file)) {
    error = ::GetLastError();
    if (WriteFromStart(state.file, old.data(), old.size())) EndHereAndFlush(state.file);
  }
  const HANDLE file = std::exchange(state.file, INVALID_HANDLE_VALUE);
  if (!::CloseHandle(file) && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error != ERROR_SUCCESS) Fail(win32::ErrnoOf(error));
  state.committed = true;
}

}  // namespace educa::platform
