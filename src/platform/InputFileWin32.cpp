// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file by position on Windows: opened for reading, shared with readers, writers and
// deleters (the host keeps its tables open), read with ReadFile at an offset.
#include "platform/InputFile.h"

#include "platform/Win32.h"

#include <algorithm>
#include <cerrno>

namespace educa::platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool IsExistingFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

InputFile::Result InputFile::Open(const std::string& path) {
  Result result;
  const std::wstring name = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result.error = EISDIR;
    return result;
  }
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = win32::LastErrno();
    return result;
  }
  result.file.handle_ = reinterpret_cast<std::intptr_t>(file);  // closed with the file from here on
  LARGE_INTEGER length{};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    result.error = ENODEV;
    result.notRegularFile = true;
  } else if (!::GetFileSizeEx(file, &length)) {
    result.error = win32::LastErrno();
  } else {
    result.file.size_ = static_cast<std::uint64_t>(length.QuadPart);
    return result;
  }
  result.file = InputFile();
  return result;
}

void InputFile::Close() noexcept {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
  handle_ = -1;
  size_ = 0;
  copy_.clear();
}

InputFile::Read InputFile::ReadFromSystem(std::uint64_t offset, std::span<std::uint8_t> into) const {
  Read read;
  while (read.bytes < into.size()) {
    const std::uint64_t at = offset + read.bytes;  // where the next byte comes from
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(into.size() - read.bytes, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), into.data() + read.bytes, asked, &got, &position)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) read.error = win32::LastErrno();
      break;
    }
    if (got == 0) break;  // the end of the file
    read.bytes += got;
  }
  return read;
}

}  // namespace educa::platform
