// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file as a whole on Windows: a hidden temporary file beside the target, flushed,
// then put in the target's place by ReplaceFileW (which keeps the old file's attributes and
// security) or, for a new file, by MoveFileExW with MOVEFILE_WRITE_THROUGH.
#include "platform/FileReplacement.h"

#include "base/ErrorText.h"
#include "platform/Win32.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

namespace {

[[noreturn]] void Fail(int error) { throw educa::SystemError(error); }
[[noreturn]] void FailWithLastError() { Fail(win32::LastErrno()); }

// Through a symbolic link the file it points to, when it exists; else the path as given.
std::wstring FinalPath(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  ::CloseHandle(file);
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  return final;
}

}  // namespace

struct FileReplacement::State {
  std::wstring target;     // the file replaced
  std::wstring temporary;  // the temporary file beside it
  HANDLE file = INVALID_HANDLE_VALUE;
  bool exists = false;
  bool committed = false;
};

FileReplacement::FileReplacement(const std::string& path, Writeback)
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
  state.target = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && state.exists ? FinalPath(given) : given;
  if (state.exists) {
    // Opening the file for writing tells whether we may write it, without changing it.
    const HANDLE probe = ::CreateFileW(state.target.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) FailWithLastError();
    ::CloseHandle(probe);
  }

  // A hidden name in the same folder: the rename then stays on one volume.
  const std::size_t slash = state.target.find_last_of(L"\\/:");
  const std::wstring prefix = slash == std::wstring::npos ? std::wstring() : state.target.substr(0, slash + 1);
  const std::wstring name = state.target.substr(prefix.size(), 200);
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = prefix + L"." + name + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                   std::to_wstring(::GetTickCount() + attempt) + L".tmp";
    state.file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (state.file != INVALID_HANDLE_VALUE) {
      state.temporary = candidate;
      break;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) Fail(win32::ErrnoOf(error));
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
  if (!::FlushFileBuffers(state.file)) FailWithLastError();
  const HANDLE file = std::exchange(state.file, INVALID_HANDLE_VALUE);
  if (!::CloseHandle(file)) FailWithLastError();
  // The new file is visible as an ordinary one once it is in place.
  ::SetFileAttributesW(state.temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  bool replaced = false;
  if (state.exists) {
    replaced = ::ReplaceFileW(state.target.c_str(), state.temporary.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  }
  if (!replaced &&
      !::MoveFileExW(state.temporary.c_str(), state.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailWithLastError();
  }
  state.committed = true;
}

}  // namespace platform
