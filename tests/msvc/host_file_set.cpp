// The framework host's file set and stop parts: a start-up with image paths that asks this host's
// observer about every row, and a stop from a second thread of this host.
#include "host_framework.h"

namespace fwhost {
namespace {

// Four files but three paths: KEEP has flag 2 and takes none. The sizes given here differ from
// those of the images written below, so the checks can tell which size a record took.
const char file_set_config[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<HostConfig>\r\n"
    "  <ProductList><Product name=\"HostGamma\"><SchemeName>S_GAMMA</SchemeName></Product></ProductList>\r\n"
    "  <SchemeList><Scheme name=\"S_GAMMA\">\r\n"
    "    <File><ID>FDL</ID><Type>FDL1</Type><Flag>1</Flag><Block id=\"fdl\"><Base>0x5500</Base><Size>0x0</Size></Block></File>\r\n"
    "    <File><ID>NV_W</ID><Type>NV_COMM</Type><Flag>1</Flag><Block id=\"l_fixnv1\"><Base>0x0</Base><Size>0x100</Size></Block></File>\r\n"
    "    <File><ID>KEEP</ID><Type>CODE</Type><Flag>2</Flag></File>\r\n"
    "    <File><ID>BOOT</ID><Type>CODE</Type><Flag>1</Flag><Block id=\"boot\"><Base>0x0</Base><Size>0x0</Size></Block></File>\r\n"
    "  </Scheme></SchemeList>\r\n"
    "</HostConfig>\r\n";

// The common reflected CRC-32, computed bit by bit without a table. It is worked out here
// independently, to compare with what the platform reports for the same bytes; zero bytes give 0.
uint32_t crc32(const unsigned char *data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied just when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

// Runs one framework through start-up, one work, clear-up and release. The steps build on each
// other: the record array read after start-up is compared again with what the platform received,
// which has to happen before clear-up.
void check_start_up_with_paths(CreateFramework factory, BootModeCreateParam *param)
{
    // The three images have different lengths and byte patterns, so mixed-up rows show in size and
    // checksum. The first runs from 0x40 to 0x6D in steps of 3, the second from 0x90 to 0x97.
    unsigned char fdl_image[16], nv_image[8];
    for (size_t i = 0; i < sizeof fdl_image; ++i)
        fdl_image[i] = static_cast<unsigned char>(0x40 + 3 * i);
    for (size_t i = 0; i < sizeof nv_image; ++i)
        nv_image[i] = static_cast<unsigned char>(0x90 + i);
    for (size_t i = 0; i < sizeof host_image; ++i)
        host_image[i] = static_cast<unsigned char>(0xC0 ^ i);

    wchar_t dir[300], config[340], fdl[340], nv[340];
    rt::make_dir(dir, 300, L"msvc_file_set");
    // The table points at the three path buffers, so the loop below both builds the paths used
    // later and writes the files.
    const struct {
        wchar_t *path;
        const wchar_t *name;
        const char *bytes;
        size_t size;
    } files[] = {{config, L"\\QVNConfig.xml", file_set_config, sizeof file_set_config - 1},
                 {fdl, L"\\fdl.bin", reinterpret_cast<const char *>(fdl_image), sizeof fdl_image},
                 {nv, L"\\nv.bin", reinterpret_cast<const char *>(nv_image), sizeof nv_image}};
    for (const auto &f : files) {
        rt::copy(f.path, 340, dir);
        rt::append(f.path, 340, f.name);
        if (!rt::check_true("writing the file set's files", rt::write_file(f.path, f.bytes, f.size)))
            return;
    }

    IQVNFramework *fw = create(factory, param);
    if (!fw)
        return;
    // The configuration path has to be set before start-up, which looks for the product HostGamma
    // in it.
    fw->QVNF_SetProperty(QVNF_QVN_CONFIG, config);
    fw->QVNF_SubscribeObserver(&host_observer);
    // Log, observer and platform are shared with other checks. Emptying them here leaves just what
    // this start-up causes, and calls_seen returns to 0 because it is an index into the platform's
    // call list.
    host_log.clear();
    host_observer.prepared_count = 0;
    platform->Reset();
    calls_seen = 0;

    // One path per file whose flag is not 2; the observer supplies the third row itself.
    const wchar_t *const paths[] = {fdl, nv, L"boot.img"};
    // Paths are matched to files by order and not by name, with KEEP passed over: the third path
    // belongs to BOOT.
    rt::check_int("QVNF_Startup with paths (slot 0)", SLOT_CALL("slot 0", call_slot<int>(fw, 0, L"HostGamma", paths, 3u)), 0);
    {
        // Both sizes are those of the files on disk, 16 and 8, although the configuration says 0x0
        // and 0x100. BOOT_HOST has no such line, as the observer supplies its record with a buffer
        // already in it.
        Text fdl_line, nv_line;
        fdl_line.s(L"LoadQVFileInfo( FileID: ").pad(L"FDL", 20).s(L"; CodeSize: 0x").hex(16, 10)
            .s(L"; CodeOffset: 0x").hex(0, 10).s(L"; FileName: ").s(fdl).s(L" )");
        nv_line.s(L"LoadQVFileInfo( FileID: ").pad(L"NV_W", 20).s(L"; CodeSize: 0x").hex(8, 10)
            .s(L"; CodeOffset: 0x").hex(0, 10).s(L"; FileName: ").s(nv).s(L" )");
        // The order matters: all rows are settled with the observer before the first image is
        // loaded. The third row is logged as added, under the observer's ID and not the configured
        // one.
        const Want w[] = {
            {kWide, kInfo, L"[ ENTER ] -> QVNF_Startup( )"},
            {kWide, kInfo, L"RegBootModeObj( )"},
            {kWide, kInfo, L"RegQVPObserver( )"},
            {kWide, kInfo, L"[ ENTER ] -> InitQVFiles( )"},
            {kWide, kInfo, L"QVFileInfoDefault( FileID: FDL; FileType: FDL1  )"},
            {kWide, kInfo, L"QVFileInfoDefault( FileID: NV_W; FileType: NV_COMM  )"},
            {kWide, kInfo, L"QVFileInfoAdd( FileID: BOOT_HOST; FileType: CODE  )"},
            {kWide, kInfo, L"[ LEAVE ] <- InitQVFiles( )"},
            {kWide, kInfo, L"InitBootFileInfo( )"},
            {kWide, kInfo, fdl_line.units},
            {kWide, kInfo, nv_line.units},
            {kWide, kInfo, L"[ LEAVE ] <- QVNF_Startup( )"}};
        expect_lines("QVNF_Startup with paths: lines", w);
    }

    // The observer: one call per row with the row's path and file record, then one with NULLs.
    const struct {
        const wchar_t *path, *id, *type;
    } rows[] = {{fdl, L"FDL", L"FDL1"}, {nv, L"NV_W", L"NV_COMM"}, {L"boot.img", L"BOOT", L"CODE"}, {nullptr, L"", L""}};
    // The rows are compared only if exactly four calls came, since the loop reads four recorded
    // entries.
    if (rt::check_int("OnFilePrepare calls", host_observer.prepared_count, 4))
        for (int i = 0; i < 4; ++i) {
            const PrepareCall &c = host_observer.prepared[i];
            rt::check_wstr("OnFilePrepare product", c.product, L"HostGamma");
            // Comparing two truth values catches both errors: a path missing from a row, and a
            // path present in the final call.
            rt::check_true("OnFilePrepare path present or NULL in the final call", c.path_null == (rows[i].path == nullptr));
            rt::check_wstr("OnFilePrepare path", c.path, rows[i].path ? rows[i].path : L"");
            rt::check_true("OnFilePrepare file record present or NULL in the final call", c.info_null == (rows[i].path == nullptr));
            rt::check_wstr("OnFilePrepare FILE_INFO ID (0)", c.info_id, rows[i].id);
            rt::check_wstr("OnFilePrepare FILE_INFO Type (520)", c.info_type, rows[i].type);
            // The observer must get a blank output area with count and flag at 0 on each call,
            // also after the row it answered itself.
            rt::check_true("OnFilePrepare: 50 zeroed records", c.records_zero);
            rt::check_int("OnFilePrepare: count on entry", c.count_in, 0);
            rt::check_int("OnFilePrepare: flag on entry", c.handled_in, 0);
        }

    // The loaded array, by offsets: an open file, a memory copy, the observer's record unchanged.
    PBOOTMODEOBJ_T record = nullptr;
    fw->QVNF_GetBootModeObjInfo(&record);
    // Drops whatever the query logged, so that the lines compared after the work begin with the
    // work.
    host_log.clear();
    if (!rt::check_true("the record after a start-up with paths", record != nullptr))
        return;
    rt::check_int("record FileInfoCount (32)", word_at(record, 32), 3);
    rt::check_int("record Ready (36)", word_at(record, 36), 1);
    const unsigned char *array = reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(word_at(record, 28)));
    if (!rt::check_true("record FileInfoArray (28)", array != nullptr))
        return;
    // Records lie 1700 bytes apart, so the second and third start at 1700 and 3400.
    const unsigned char *r0 = array, *r1 = array + 1700, *r2 = array + 3400;
    rt::check_wstr("record 0 FileID (1100)", wtext_at(r0, 1100), L"FDL");
    rt::check_wstr("record 0 FileType (36)", wtext_at(r0, 36), L"FDL1");
    rt::check_wstr("record 0 FileName (556)", wtext_at(r0, 556), fdl);
    rt::check_wstr("record 0 PartitionID (1624)", wtext_at(r0, 1624), L"fdl");
    // Base is a 64-bit field; the expected 0x5500 fits the low half that is compared.
    rt::check_hex("record 0 Base (16)", static_cast<uint32_t>(qword_at(r0, 16)), 0x5500);
    rt::check_int("record 0 CodeSize (0): the file's size", static_cast<long long>(qword_at(r0, 0)), 16);
    rt::check_int("record 0 LoadFromFile (1076) after loading", word_at(r0, 1076), 0);
    // The two loaded images are held differently: this one through an open file handle without a
    // copy, the NV file below through a memory copy.
    rt::check_true("record 0 kept open: FileHandle (1084) set, no Buffer (32)", word_at(r0, 1084) != 0 && word_at(r0, 32) == 0);
    rt::check_int("record 1 LoadToMemory (1092) for an NV file", word_at(r1, 1092), 1);
    // Eight is the length of the file, not the 0x100 of the configuration.
    rt::check_int("record 1 BufferSize (1620)", word_at(r1, 1620), 8);
    const unsigned char *copy = reinterpret_cast<const unsigned char *>(static_cast<uintptr_t>(word_at(r1, 32)));
    // The pointer is tested first, so a missing buffer is a failed check and not a crash.
    rt::check_true("record 1 Buffer (32) holds the file's bytes", copy && __builtin_memcmp(copy, nv_image, 8) == 0);
    rt::check_wstr("record 2 FileID: the observer's", wtext_at(r2, 1100), L"BOOT_HOST");
    rt::check_hex("record 2 Buffer: the host's own", word_at(r2, 32), address(host_image));
    rt::check_true("record 2 reserved words (1080, 1088, 1096) travel unchanged",
                   word_at(r2, 1080) == kObserverWords[0] && word_at(r2, 1088) == kObserverWords[1] &&
                       word_at(r2, 1096) == kObserverWords[2]);

    // The framework holds the image it keeps open for reading, shared for reading only.
    HANDLE writer = CreateFileW(fdl, QVN_GENERIC_WRITE, 0, nullptr, 3 /* OPEN_EXISTING */, 0, nullptr);
    rt::check_true("the open image refuses a writer", writer == QVN_INVALID_HANDLE);
    // If the open did succeed, the handle must be closed, or it would disturb the later open after
    // clear-up.
    if (writer != QVN_INVALID_HANDLE)
        CloseHandle(writer);

    // One work: the platform reads each image through its buffer or handle and reports it.
    rt::check_int("work over the file set", fw->QVNF_StartOneWork(0, 0, 0), 0);
    {
        Text fdl_line, nv_line, boot_line;
        fdl_line.s(L"image FDL: size 16, crc32 0x").hex(crc32(fdl_image, 16), 8);
        nv_line.s(L"image NV_W: size 8, crc32 0x").hex(crc32(nv_image, 8), 8);
        // The host's buffer is reported like the file images, which shows that the platform can
        // read a record that has no file behind it.
        boot_line.s(L"image BOOT_HOST: size 32, crc32 0x").hex(crc32(host_image, 32), 8);
        const Want w[] = {{kWide, kInfo, L"[ ENTER ] -> QVNF_StartOneWork( )"},
                          {kWide, kInfo, fdl_line.units, "QVPlatform"},
                          {kWide, kInfo, nv_line.units, "QVPlatform"},
                          {kWide, kInfo, boot_line.units, "QVPlatform"},
                          {kWide, kInfo, L"[ LEAVE ] <- QVNF_StartOneWork( )"}};
        expect_lines("work over the file set: lines", w);
    }
    QVP_CALL call;
    bool found = false;
    // Skips other calls until the start of the work and leaves calls_seen just behind it.
    while (!found && platform->GetCall(calls_seen, &call)) {
        ++calls_seen;
        found = call.Op == QVP_START_WORK;
    }
    // The count is checked before the loop, which reads three copies starting at FirstCopy.
    if (rt::check_true("StartWork over the file set", found) && rt::check_int("StartWork count", call.Count, 3)) {
        QVFileInfo seen;
        for (uint32_t i = 0; i < 3; ++i)
            rt::check_true("the platform's record i is the array's record i, byte for byte",
                           platform->GetWorkRecord(call.FirstCopy + i, &seen) &&
                               __builtin_memcmp(&seen, array + 1700 * i, 1700) == 0);
    }

    // Clear-up closes the image: a writer may open it again.
    fw->QVNF_Clearup();
    // The open asks for share mode 0, so it fails while another handle has the file open for
    // reading or writing. Its success shows that the framework's handle is gone.
    writer = CreateFileW(fdl, QVN_GENERIC_WRITE, 0, nullptr, 3 /* OPEN_EXISTING */, 0, nullptr);
    rt::check_true("clear-up closed the image file", writer != QVN_INVALID_HANDLE);
    if (writer != QVN_INVALID_HANDLE)
        CloseHandle(writer);
    rt::check_int("release after a start-up with paths", fw->QVNF_Release(), 0);
    host_log.clear();
}

// ---------------------------------------------------------------------------------------------
// A stop from a second thread of this host while the first one waits in a work.

namespace {

// Lives on the starter's stack, so the starter has to wait for the thread before it returns. The
// result may be read only after that wait.
struct WorkThread {
    IQVNFramework *fw;
    int result;
};

// The call stays inside the work until the platform releases it, which leaves the first thread
// free to send stops.
DWORD WINAPI run_work(void *arg)
{
    WorkThread *w = static_cast<WorkThread *>(arg);
    w->result = w->fw->QVNF_StartOneWork(4, 5, 6);
    return 0;
}

}  // namespace

// Covers three cases in turn: two stops during one work, a stop with no work running, and a stop
// during the work after that.
void check_stop_from_another_thread(CreateFramework factory, BootModeCreateParam *param)
{
    IQVNFramework *fw = create(factory, param);
    if (!fw)
        return;
    fw->QVNF_SubscribeObserver(&host_observer);
    rt::check_int("start-up for the stop", fw->QVNF_Startup(L"StopProduct", nullptr, 0), 0);
    PBOOTMODEOBJ_T record = nullptr;
    fw->QVNF_GetBootModeObjInfo(&record);
    platform->Reset();
    calls_seen = 0;
    // Set before the thread starts; otherwise the work could end before a stop reaches it.
    platform->SetBlockingWork(2, 20000);  // held until released; stops are only recorded

    WorkThread work = {fw, -1};
    HANDLE thread = CreateThread(nullptr, 0, run_work, &work, 0, nullptr);
    if (!rt::check_true("a second thread", thread != nullptr))
        return;
    // A work whose call returns without it running is reported at once, not after the wait.
    int running = 0;
    // Waits at most 2000 times 10 ms, about 20 seconds, and leaves early if the thread has ended,
    // which WaitForSingleObject reports as 0.
    for (int i = 0; i < 2000 && !running && WaitForSingleObject(thread, 0) != 0; ++i)
        running = platform->WaitForWork(10);
    rt::check_int("the work is running", running, 1);
    rt::check_int("stop during the work", SLOT_CALL("slot 3", call_slot<int>(fw, 3)), 0);
    // With no record the fallback is the value that fails the check. The later flag checks choose
    // their fallback the same way, 1 where 0 is expected.
    rt::check_int("record StopFlag (20) after the stop request", record ? word_at(record, 20) : 0, 1);
    rt::check_int("a second stop during the same work", SLOT_CALL("slot 3", call_slot<int>(fw, 3)), 0);
    // Released after both stops have been sent, so the second one still meets the same work.
    platform->ReleaseWork();
    rt::check_int("the work's thread ends", WaitForSingleObject(thread, 20000), 0);
    CloseHandle(thread);

    QVP_CALL call;
    int stops = 0, start_result = -1;
    // Starts at index 0 because the list was reset before the work; GetCall returning false ends
    // the scan.
    for (uint32_t i = 0; platform->GetCall(i, &call); ++i) {
        stops += call.Op == QVP_STOP_WORK;
        if (call.Op == QVP_START_WORK)
            start_result = call.Result;
    }
    rt::check_int("two stops during one work: StopWork once", stops, 1);
    // The stop does not replace the result: the thread gets what the platform returned for the
    // start call.
    rt::check_int("the work's result, from the platform", work.result, start_result);
    rt::check_int("record StopFlag (20) after the work", record ? word_at(record, 20) : 1, 0);
    // With no work running, a stop must set the flag but add no call to the platform's list, so
    // the count before and after is the same.
    uint32_t before = platform->CallCount();
    rt::check_int("a stop after the work", fw->QVNF_StopOneWork(), 0);
    rt::check_int("a stop after the work reaches no slot", platform->CallCount(), before);
    rt::check_int("record StopFlag (20) after a stop between works", record ? word_at(record, 20) : 0, 1);

    // The next work's first stop is passed on again.
    thread = CreateThread(nullptr, 0, run_work, &work, 0, nullptr);
    if (!rt::check_true("a second thread again", thread != nullptr))
        return;
    rt::check_int("the next work is running", platform->WaitForWork(20000), 1);
    // Taken once the work is running, so this number is the index of the next call, which must be
    // the stop.
    before = platform->CallCount();
    rt::check_int("stop during the next work", fw->QVNF_StopOneWork(), 0);
    rt::check_true("the next work's stop is passed on",
                   platform->GetCall(before, &call) && call.Op == QVP_STOP_WORK);
    platform->ReleaseWork();
    rt::check_int("the next work's thread ends", WaitForSingleObject(thread, 20000), 0);
    CloseHandle(thread);
    // The platform object is shared, so holding is switched off again; a later work would
    // otherwise wait for a release.
    platform->SetBlockingWork(0, 0);
    rt::check_int("release after the stop", fw->QVNF_Release(), 0);
    host_log.clear();
}

}  // namespace fwhost
