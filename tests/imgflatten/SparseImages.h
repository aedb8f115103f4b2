// Test helpers for the sparse images that the build makes with img2simg: their manifest, Wine
// paths of build-tree files, and small file utilities.
#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sparse_images {

struct Image {
    std::string name;       // file name inside the image directory
    uint64_t expanded = 0;  // size that simg2img expands it to
};

// The Linux path of a build-tree file as Wine sees it (drive Z: is the Linux root).
inline std::wstring WinePath(const std::string &unixPath)
{
    std::wstring out = L"Z:";
    for (char c : unixPath)
        out += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

inline std::string ImageDir() { return QVN_SPARSE_IMAGE_DIR; }

inline std::wstring ImagePath(const std::string &name) { return WinePath(ImageDir() + "/" + name); }

// Reads <set>.txt of the image directory ("small" or "big").
inline std::vector<Image> Manifest(const std::string &set)
{
    std::vector<Image> images;
    std::ifstream in(ImageDir() + "/" + set + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Image image;
        if (fields >> image.name >> image.expanded)
            images.push_back(image);
    }
    return images;
}

inline std::vector<unsigned char> ReadWholeFile(const std::wstring &path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
            got != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

inline bool WriteWholeFile(const std::wstring &path, const void *data, size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok = size == 0 || (WriteFile(file, data, static_cast<DWORD>(size), &put, nullptr) &&
                                  put == size);
    CloseHandle(file);
    return ok;
}

} // namespace sparse_images
