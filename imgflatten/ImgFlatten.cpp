/*
 * Computes the expanded size of an Android sparse image from its 28-byte file header alone,
 * without walking the chunks that follow. GetImgSize fills a buffer through ReadExactly, decodes
 * the fields with Le16 and Le32, and multiplies only once every check has passed.
 */
#include "ImgFlatten.h"

namespace {

// The fixed part of the sparse file header, little-endian.
const uint32_t kSparseMagic = 0xED26FF3Au;
const uint16_t kMajorVersion = 1;
const uint16_t kMinFileHeaderSize = 28;
const uint16_t kMinChunkHeaderSize = 12;
const DWORD kHeaderBytes = 28;

uint16_t Le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const unsigned char *p)
{
    // Each byte is widened before its shift, since 0x80 or more shifted left by 24 as an int would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes; a file that ends earlier or a failing read gives false.
bool ReadExactly(HANDLE file, unsigned char *buffer, DWORD size)
{
    DWORD total = 0;
    while (total < size) {
        DWORD got = 0;
        // At end of file ReadFile succeeds with zero bytes, so without the got test a short file
        // would loop forever.
        if (!ReadFile(file, buffer + total, size - total, &got, nullptr) || got == 0)
            return false;
        total += got;
    }
    return true;
}

} // namespace

CImgFlatten::CImgFlatten() {}

CImgFlatten::~CImgFlatten() {}

uint64_t CImgFlatten::GetImgSize(HANDLE file)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return 0;

    unsigned char header[kHeaderBytes];
    if (!ReadExactly(file, header, kHeaderBytes))
        return 0;

    const uint32_t magic = Le32(header + 0);
    const uint16_t major = Le16(header + 4);
    const uint16_t fileHeaderSize = Le16(header + 8);
    const uint16_t chunkHeaderSize = Le16(header + 10);
    const uint32_t blockSize = Le32(header + 12);
    const uint32_t totalBlocks = Le32(header + 16);

    if (magic != kSparseMagic || major != kMajorVersion)
        return 0;
    // Larger headers are accepted; their extra bytes stay unread.
    if (fileHeaderSize < kMinFileHeaderSize || chunkHeaderSize < kMinChunkHeaderSize)
        return 0;
    if (blockSize == 0 || blockSize % 4 != 0)
        return 0;
    // Widened first: 4096 x 1048576 blocks is 4 GiB, which would wrap to 0 in 32 bits. Zero blocks
    // also gives 0, just like a rejected header.
    return static_cast<uint64_t>(blockSize) * totalBlocks;
}
