// SPDX-License-Identifier: GPL-3.0-or-later
// The ini file held against other writers on Windows: a mutex of the session named after the
// file. A lock on the file itself would need a handle open on it, which stops the replacement
// from putting the new file in its place.
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileLock.h"

#include "platform/Win32.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace educa::platform {

namespace {

// The file's path in one form for every way of naming it (relative, another case, a linked
// folder): its folder's final path, then its name, in capitals. The file itself is not opened:
// while another writer puts its new file in place, the name may lead nowhere for a moment.
std::wstring CanonicalPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(length < full.size() ? length : 0);
  if (full.empty()) full = path;
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    const std::wstring folder = win32::FinalPath(full.substr(0, slash + 1));
    if (!folder.empty()) full = folder + L"\\" + full.substr(slash + 1);
  }
  if (!full.empty()) ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

// A mutex name holds no backslash after its namespace and is short: the path's 64-bit FNV-1a
// hash names it.
std::wstring MutexName(const std::wstring& canonical) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t unit : canonical) {
    hash ^= static_cast<std::uint16_t>(unit);
    hash *= 1099511628211ull;
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return L"Local\\TransVeloraEDUCA.ini." + std::wstring(digits);
}

}  // namespace

ProfileLock::ProfileLock(const std::string& path) : path_(path) {
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw ProfileWriteError(path);
  }
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, MutexName(CanonicalPath(wide)).c_str());
  if (mutex == nullptr) throw ProfileWriteError(path);
  // WAIT_ABANDONED: the last holder ended without letting go; the file is whole all the same,
  // as the replacement keeps it.
  const DWORD waited = ::WaitForSingleObject(mutex, kProfileLockWaitMilliseconds);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    throw waited == WAIT_TIMEOUT ? ProfileWriteError::Busy(path) : ProfileWriteError(path);
  }
  fd_ = reinterpret_cast<long long>(mutex);
  const auto fail = [&] {
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    throw ProfileWriteError(path);
  };

  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return;  // created by the update
    fail();
  }
  // A device in the file's place (NUL, COM1) is refused without reading it.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    fail();
  }
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ::CloseHandle(file);
      fail();
    }
    if (got == 0) break;
    bytes_.append(buffer, got);
  }
  ::CloseHandle(file);
}

ProfileLock::~ProfileLock() {
  const HANDLE mutex = reinterpret_cast<HANDLE>(fd_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

}  // namespace educa::platform
