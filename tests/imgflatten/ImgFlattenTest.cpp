// CImgFlatten::GetImgSize on real img2simg images, on corrupted headers and on bad handles.
#include "ImgFlatten.h"
#include "SparseImages.h"

#include <gtest/gtest.h>

#include <cstring>

using sparse_images::Image;
using sparse_images::ImagePath;
using sparse_images::Manifest;
using sparse_images::ReadWholeFile;
using sparse_images::WriteWholeFile;

namespace {

// Returns what GetImgSize reports for a handle positioned at offset. A file that can't be opened
// gives ~0, because 0 is the answer expected for a rejected header and would let such a check
// pass.
uint64_t SizeOfFileAt(const std::wstring &path, LONG offset = 0)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_READONLY, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot open the test file";
    if (file == INVALID_HANDLE_VALUE)
        return ~0ull;
    SetFilePointer(file, offset, nullptr, FILE_BEGIN);
    CImgFlatten flatten;
    const uint64_t size = flatten.GetImgSize(file);
    // Closing succeeds only if GetImgSize left the handle open.
    EXPECT_TRUE(CloseHandle(file)) << "the handle must stay open and the caller's";
    return size;
}

// Gives each test a temporary directory. The process id in its name keeps test programs that run
// at the same time apart.
class ImgFlattenFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir_ = std::wstring(temp) + L"imgflatten_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void TearDown() override
    {
        // The files go first, since RemoveDirectoryW removes only an empty directory.
        for (const std::wstring &file : files_)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    // A name may be written more than once in a test. It is then listed twice, and the second
    // DeleteFileW fails without effect.
    std::wstring Write(const wchar_t *name, const std::vector<unsigned char> &bytes)
    {
        std::wstring path = dir_ + L"\\" + name;
        EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        files_.push_back(path);
        return path;
    }

    std::wstring dir_;
    std::vector<std::wstring> files_;
};

TEST(ImgFlattenRealImages, SizeIsWhatSimg2imgExpandsTo)
{
    std::vector<Image> images = Manifest("small");
    const std::vector<Image> big = Manifest("big");
    images.insert(images.end(), big.begin(), big.end());
    // Without this count an empty manifest would let the loop pass with nothing checked.
    ASSERT_EQ(images.size(), 6u) << "the build makes five small images and one big one";
    for (const Image &image : images) {
        SCOPED_TRACE(image.name);
        EXPECT_EQ(SizeOfFileAt(ImagePath(image.name)), image.expanded);
    }
    EXPECT_GT(big.at(0).expanded, 0xFFFFFFFFull) << "the big image must expand beyond 4 GiB";
}

TEST_F(ImgFlattenFiles, ReadsTheHeaderAtTheHandlesPosition)
{
    const Image image = Manifest("small").at(0);
    // 256 filler bytes put the sparse header at offset 0x100, so only a read that starts at the
    // handle's current position finds it.
    std::vector<unsigned char> bytes(0x100, 0x5A);
    const std::vector<unsigned char> simg = ReadWholeFile(ImagePath(image.name));
    ASSERT_FALSE(simg.empty());
    bytes.insert(bytes.end(), simg.begin(), simg.end());
    const std::wstring path = Write(L"embedded.bin", bytes);

    EXPECT_EQ(SizeOfFileAt(path, 0x100), image.expanded);
    EXPECT_EQ(SizeOfFileAt(path, 0), 0u) << "no sparse header at the file's start";
}

// One header field of a real image overwritten, and what the size becomes.
struct HeaderCase {
    const char *what;
    size_t offset;
    int width;        // 2 or 4 bytes
    uint32_t value;
    bool valid;       // when valid: the size is the patched block size x total blocks
};

// Each case starts from the same real image and changes one field, so a rejection comes from that
// field alone. The last case is valid and still gives 0, because the product of block size and 0
// blocks is 0.
const HeaderCase kHeaderCases[] = {
    {"magic off by one bit", 0, 4, 0xED26FF3B, false},
    {"magic byte-swapped", 0, 4, 0x3AFF26ED, false},
    {"major version 0", 4, 2, 0, false},
    {"major version 2", 4, 2, 2, false},
    {"minor version 7 is accepted", 6, 2, 7, true},
    {"file header of 27 bytes", 8, 2, 27, false},
    {"file header of 0 bytes", 8, 2, 0, false},
    {"file header of 32 bytes is accepted", 8, 2, 32, true},
    {"chunk header of 11 bytes", 10, 2, 11, false},
    {"chunk header of 16 bytes is accepted", 10, 2, 16, true},
    {"block size 0", 12, 4, 0, false},
    {"block size 4094, not a multiple of 4", 12, 4, 4094, false},
    {"block size 4097", 12, 4, 4097, false},
    {"block size 4 is accepted", 12, 4, 4, true},
    {"block size 0xFFFFFFFC is accepted", 12, 4, 0xFFFFFFFC, true},
    {"5 GiB of 4 KiB blocks", 16, 4, 0x140000, true},
    {"0xFFFFFFFF blocks", 16, 4, 0xFFFFFFFF, true},
    {"no blocks at all", 16, 4, 0, true},
};

// The top byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
uint32_t Le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

TEST_F(ImgFlattenFiles, HeaderFieldsDecideTheSize)
{
    const std::vector<unsigned char> original = ReadWholeFile(ImagePath("mixed.simg"));
    ASSERT_GE(original.size(), 28u);
    for (const HeaderCase &c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = original;
        // Writes the value low byte first, as the header stores it: 4094 (0x0FFE) with width 4
        // becomes FE 0F 00 00 at offsets 12 to 15.
        for (int i = 0; i < c.width; ++i)
            bytes[c.offset + i] = static_cast<unsigned char>(c.value >> (8 * i));
        // Computed from the patched bytes, so a changed block size or block count moves the
        // expectation too. The cast makes the product 64 bits wide: 4096 x 0xFFFFFFFF is
        // 17592186040320, far beyond 32 bits.
        const uint64_t expected =
            c.valid ? uint64_t(Le32(&bytes[12])) * Le32(&bytes[16]) : 0;
        EXPECT_EQ(SizeOfFileAt(Write(L"patched.simg", bytes)), expected);
    }
}

TEST_F(ImgFlattenFiles, ShortFilesGiveZero)
{
    const std::vector<unsigned char> original = ReadWholeFile(ImagePath("mixed.simg"));
    ASSERT_GE(original.size(), 28u);
    // An empty file, the magic alone, and one byte less than the 28-byte header.
    const size_t lengths[] = {0, 4, 27};
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::vector<unsigned char> bytes(original.begin(), original.begin() + length);
        EXPECT_EQ(SizeOfFileAt(Write(L"short.simg", bytes)), 0u);
    }
    // The complete header alone is enough.
    std::vector<unsigned char> header(original.begin(), original.begin() + 28);
    // No chunk follows the header here, so the size must come from the header fields and not from
    // walking the chunks.
    EXPECT_EQ(SizeOfFileAt(Write(L"header.simg", header)), uint64_t(Le32(&header[12])) * Le32(&header[16]));
}

TEST_F(ImgFlattenFiles, UnreadableHandlesGiveZero)
{
    CImgFlatten flatten;
    EXPECT_EQ(flatten.GetImgSize(nullptr), 0u);
    EXPECT_EQ(flatten.GetImgSize(INVALID_HANDLE_VALUE), 0u);

    const std::vector<unsigned char> simg = ReadWholeFile(ImagePath("mixed.simg"));
    const std::wstring path = Write(L"writeonly.simg", simg);
    // A valid handle without read access: reading from it fails, a different path from the null
    // and invalid handles above.
    HANDLE writeOnly = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    EXPECT_EQ(flatten.GetImgSize(writeOnly), 0u);
    // Opened with no sharing, the file could not be deleted in TearDown while this handle stayed
    // open.
    CloseHandle(writeOnly);
}

} // namespace
