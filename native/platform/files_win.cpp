// File-system queries on Windows: CreateFileW and GetFileInformationByHandle,
// FindFirstFileExW, ReadFile. Every name goes to the wide API as it is.
#include <windows.h>

#include <algorithm>

#include "platform/files.h"

namespace texmint::platform {

namespace {

// A path text with a NUL inside cannot name anything; the system would see only its start.
bool is_nameable(const std::filesystem::path& path) {
    return !path.empty() && path.native().find(L'\0') == std::wstring::npos;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what `path` names (following links) for `access`, folders too when
// `folders` is set. Device names such as "CON" or "NUL", which Windows accepts in
// any folder and with any extension, do not count as files: nothing is returned.
HANDLE open_disk_object(const std::filesystem::path& path, DWORD access, bool folders) {
    if (!is_nameable(path)) return INVALID_HANDLE_VALUE;
    const DWORD flags = folders ? FILE_FLAG_BACKUP_SEMANTICS : FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE handle =
        CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

EntryKind entry_kind(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kUnknown;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
    return EntryKind::kFile;
}

bool is_dot_or_dot_dot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The pattern that lists every entry of `folder`.
std::wstring everything_in(const std::filesystem::path& folder) {
    std::wstring pattern = folder.native();
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    return pattern + L'*';
}

}  // namespace

std::optional<FileFacts> file_facts(const std::filesystem::path& path, std::error_code& error) {
    HANDLE handle = open_disk_object(path, FILE_READ_ATTRIBUTES, true);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(handle, &info);
    if (!known) error = last_error();
    CloseHandle(handle);
    if (!known) return std::nullopt;
    error.clear();
    FileFacts facts;
    facts.is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.size = facts.is_folder ? 0 : size;
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return facts;
}

FolderListing read_folder(const std::filesystem::path& folder) {
    FolderListing listing;
    if (!is_nameable(folder)) {
        listing.error = std::make_error_code(std::errc::invalid_argument);
        return listing;
    }
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileExW(everything_in(folder).c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        listing.error = last_error();
        // An empty drive root has not even "." and "..".
        const bool nothing_found = GetLastError() == ERROR_FILE_NOT_FOUND;
        const auto facts = file_facts(folder);
        if (nothing_found && facts && facts->is_folder) {
            listing.opened = true;
            listing.error.clear();
        }
        return listing;
    }
    listing.opened = true;
    do {
        if (is_dot_or_dot_dot(data.cFileName)) continue;
        listing.entries.push_back({data.cFileName, entry_kind(data.dwFileAttributes)});
    } while (FindNextFileW(search, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) listing.error = last_error();
    FindClose(search);
    return listing;
}

std::optional<InputFile> InputFile::open(const std::filesystem::path& path) {
    HANDLE handle = open_disk_object(path, GENERIC_READ, false);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    return InputFile(reinterpret_cast<std::intptr_t>(handle));
}

std::optional<InputFile> InputFile::open(const std::wstring& native) {
    return open(std::filesystem::path(native));
}

void InputFile::close() {
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));
    handle_ = kClosed;
}

std::optional<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const auto wanted =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - filled, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(as_handle(handle_), buffer.data() + filled, wanted, &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
        if (got < wanted) break;  // a short read: the end of the file
    }
    return filled;
}

bool InputFile::skip(std::uint64_t count) {
    if (count > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(count);
    return SetFilePointerEx(as_handle(handle_), distance, nullptr, FILE_CURRENT) != 0;
}

std::optional<std::uint64_t> InputFile::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(as_handle(handle_), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace texmint::platform
