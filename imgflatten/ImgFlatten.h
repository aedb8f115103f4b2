// Sizing of Android sparse images: the size an image has once expanded, read from its header.
#pragma once

#include <windows.h>
#include <stdint.h>

class CImgFlatten {
public:
    CImgFlatten();
    ~CImgFlatten();

    // Reads the sparse header at the handle's current position and returns block size x total
    // blocks, the expanded size of the image; 0 when the handle cannot be read or the header is
    // not a valid sparse header. The handle stays open and the caller's; its position is left
    // just past the bytes read.
    uint64_t GetImgSize(HANDLE file);

    CImgFlatten(const CImgFlatten &) = delete;
    CImgFlatten &operator=(const CImgFlatten &) = delete;
};
