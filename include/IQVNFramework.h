// The download framework: its factory CreateQVNFramework, the interface IQVNFramework, its
// property ids and its result codes.
//
// Results. The factories (CreateQVNFramework, CreateXmlConfigParse) and the configuration parser's
// loads return nonzero for success and 0 for failure; every QVNF_* operation returns 0 for success,
// 1 for a refused argument or a missing object, one of the QVNF_E_* codes below, or (from
// QVNF_StartOneWork and the two channel-pointer operations) the platform's own result unchanged.
//
// Threads. The framework starts no thread. Each operation runs on the caller's thread and calls the
// host's log (IKtLog), the host's observer (IQVOprObserver) and the platform's boot-mode object on
// that thread: start-up lines and OnFilePrepare on the thread of QVNF_Startup, the work's lines on
// the thread of QVNF_StartOneWork, a stop's lines on the thread that stops. The operations are
// called one at a time, except QVNF_StopOneWork, which another thread may call at any moment
// until QVNF_Release; so the log must take lines from two threads at once.
//
// No C++ exception leaves the DLL: a call that runs out of memory ends with its failure result.
#pragma once

#include "QVNFBase.h"
#include "QVNFTypes.h"
#include "IBootModeObject.h"
#include "IQVOprObserver.h"

// Property ids of QVNF_SetProperty and QVNF_GetProperty. The value given to QVNF_SetProperty is
// "int": a pointer to an int32_t, whose value is copied; "text": a zero-terminated wide text, copied
// (NULL sets the empty text); "address": the pointer itself, kept as given (nothing behind it is
// read or copied; the host keeps what it points to valid while works run). Each property keeps its
// value until it is set again, across start-ups and clear-ups. QVNF_GetProperty reads ids 0, 1, 2,
// 4 and 6 only.
enum QVNF_PROPERTY_ID {
  // int, readable; default 0. Passed to the platform after each work that returned 0 (its wait
  // before the next chip, in the platform's unit).
  QVNF_TIME_WAIT_FOR_NEXT_CHIP = 0,
  // int, readable; default 1. Passed to the platform before every work: whether it repartitions.
  QVNF_NAND_REPARTION_FLAG = 1,
  // text, readable; default empty. The special configuration file: read at start-up in single-file
  // mode when it exists, its products named with the prefix "FWB_". Empty: no special file.
  QVNF_SPECIAL_CONFIG_FILE = 2,
  // text; default empty. The main configuration file (QVNConfig.xml): read at start-up together
  // with every other XML file of its directory, when a search for the path finds it. Backslashes
  // and forward slashes both separate directories.
  QVNF_QVN_CONFIG = 3,
  // int, readable; default 0. Passed to the platform before every work: whether it reads the flash
  // before it repartitions.
  QVNF_READ_FLASH_BEFORE_REPARTITION = 4,
  // text; default empty. A file type whose packet length the platform gives at each work start
  // (see QVNF_SPEC_PACKET_LENGTH).
  QVNF_SPEC_FILE_TYPE = 5,
  // Read-only int; 4096 until a work starts. Set at every work start to the platform's packet
  // length for QVNF_SPEC_FILE_TYPE, or to 4096 when that text is empty.
  QVNF_SPEC_PACKET_LENGTH = 6,
  // int; default 0. Handed to the platform as the named property "EnablePortSecondEnum".
  QVNF_ENABLE_PORT_SECOND_ENUM = 7,
  // int; default 0. Handed to the platform as the named property "PowerOff".
  QVNF_POWER_OFF_DEVICE = 8,
  // int; default 0. Handed to the platform as the named property "UartDownload".
  QVNF_UART_MODE_DOWNLOAD = 9,
  // address; default NULL. The host's key buffer, handed unchanged to the platform as the named
  // property "AesKey" before every work. Its size and format are the platform library's: the
  // framework never reads it. Keep the buffer valid until QVNF_Release or until it is set again.
  QVNF_AES_KEY = 10,
  // address; default NULL. As QVNF_AES_KEY, for the named property "RsaKey".
  QVNF_RSA2048_PRIVATE_KEY = 11,
  // int; default 0. Which images the start-up sizes as sparse images (expanded size) when they hold
  // the sparse magic: 0 (and any other value) those of partition "system"; 1 every image; 2
  // "super" and "system"; 3 every image but "userdata". Partition names compare case-sensitively.
  QVNF_CHECK_SPARSE_TO_RAW = 12,
  // A COMPARE_LIST*: its Count items (none when Count <= 0) are copied and APPENDED to the
  // framework's compare list, which nothing shortens (neither QVNF_Clearup nor a start-up): a host
  // that wants a new list creates a new framework. When the list is not empty, every work hands it
  // to the platform as the named property "CompareSoftware".
  QVNF_COMPARE_SOFTWARE = 13
};

// Failure results of the QVNF_* operations.
#define QVNF_E_REG_BOOTMODE_OBJ ((int)0x80048003)  // no boot-mode record or platform object
#define QVNF_E_REG_OBSERVER ((int)0x80048004)      // no observer, or the platform refused it
#define QVNF_E_INIT_FILES ((int)0x80048005)        // the file set was not paired or not loaded
#define QVNF_E_OUT_OF_MEMORY ((int)0x80048006)     // no memory for a work's copy of the records

// The framework object, made by CreateQVNFramework; slots in this order. No destructor slot: the
// host ends the object with QVNF_Release, never with delete. Lines go to the IKtLog of the creation
// parameter (none when it is NULL): level 1 for failures, 3 for traces; each operation's lines are
// the log's record of what it did, and a failure's level-1 line says why.
class IQVNFramework {
 public:
  // Prepares a download of `product`: creates the boot-mode record and the platform's boot-mode
  // object (CreateQVObject with the creation parameter), subscribes the observer to it, and, at the
  // first start-up since creation or QVNF_Clearup, reads the configuration, pairs the product's
  // files with the image paths and loads the images.
  //   product: the product's registered name, exact and case-sensitive; a product of the special
  //     file is named with its prefix ("FWB_Name"). Copied.
  //   paths, count: one wide path per configured file of the product whose FILE_INFO::Flag is not
  //     2, in the configuration's order (PRODUCT_INFO_T::FileList); copied, so the array need only
  //     live during the call. A path is absolute (a drive, or \\server\share), or relative to the
  //     directory of QVNFrame.dll (not to the current directory), and at most 259 units: a longer
  //     path of a row that gets the framework's default record fails the start-up (a level-1 line
  //     names the file ID and the path's length; nothing is loaded). "OMIT" (any case) leaves the
  //     file out. An empty (or NULL) path takes the path of the last row of the same group
  //     (FILE_INFO::GroupPath not 0) whose path is not empty; in group 0 it stays empty. An empty
  //     path, or one that names no existing file, is not an error: a level-3 line names the file,
  //     and its record is handed to the platform without data (no buffer, no handle) and with its
  //     configured CodeSize. count 0 reads no configuration and prepares no record; the start-up then
  //     succeeds and each work gets an empty array.
  // Returns 0 when the platform object exists, the observer is subscribed and the files are loaded;
  //   QVNF_E_REG_BOOTMODE_OBJ when CreateQVObject failed ("[DL3044]Create QVObject failed.");
  //   QVNF_E_REG_OBSERVER without a subscribed observer, or when the platform refused it
  //   ("[DL3045]..."); QVNF_E_INIT_FILES when pairing or loading failed: a configuration file that
  //   exists did not load ("[DL3037]..."), the product is not configured ("[DL3039]..."), count is
  //   not the number of files ("[DL3040]..."), a path is too long (above), OnFilePrepare failed
  //   ("[DL3041]..."), or an image that exists could not be opened, sized or read (a level-1 line
  //   with its file ID, path and error code, then "[DL3042]Load QVFile[<FileID>] failed").
  // A failure undoes nothing: call QVNF_Clearup before another start-up with other paths. A
  // start-up repeated without QVNF_Clearup ignores product, paths and count, reuses the platform
  // object and the loaded files, and subscribes the observer again. The framework owns the records,
  // the images read into memory and the files it opens until QVNF_Clearup.
  virtual int QVNF_Startup(const QVN_WCHAR* product, const QVN_WCHAR* const* paths, uint32_t count) = 0;
  // Stops (IBootModeObject::StopWork) and releases the platform object, frees the images read into
  // memory, closes the image files and forgets the file set. Properties, the compare list and the
  // observer stay. Always 0; with nothing to clear up it only writes its lines.
  virtual int QVNF_Clearup() = 0;
  // Runs one work (one download) and returns when it has ended. Before the work the framework hands
  // the platform the repartition and read-flash flags (ids 1 and 4), the named properties "PRODUCT"
  // (the start-up's product text), "EnablePortSecondEnum", "PowerOff", "UartDownload" (addresses of
  // the framework's int32_t copies), "AesKey", "RsaKey" (the host's addresses) and, when the compare
  // list is not empty, "CompareSoftware" (a COMPARE_LIST), and takes the packet length for
  // QVNF_SPEC_PACKET_LENGTH. Then IBootModeObject::StartWork gets a copy of the loaded records, their
  // count and a, b, c; after a result of 0 the platform gets QVNF_TIME_WAIT_FOR_NEXT_CHIP.
  //   a, b, c: three values that the framework passes unchanged to IBootModeObject::StartWork and
  //     never reads: their meaning is the platform library's (the stand-in QVPlatform.dll only
  //     records them). 0, 0, 0 when the platform defines none.
  // Returns the platform's result unchanged (0: the download succeeded); QVNF_E_REG_BOOTMODE_OBJ
  //   without a start-up that created the platform object; QVNF_E_INIT_FILES when the start-up's
  //   images were not loaded; QVNF_E_OUT_OF_MEMORY when the copy of the records could not be made.
  // May be called again for the next device with the same loaded files. The copy is the platform's
  // to change during the work and is freed when it returns; the buffers and handles in it stay the
  // framework's, valid until QVNF_Clearup.
  virtual int QVNF_StartOneWork(uint32_t a, uint32_t b, uint32_t c) = 0;
  // Asks a running work to stop, without waiting for it to end. Safe from any thread at any moment
  // from CreateQVNFramework until QVNF_Release is called (during a start-up, a work or a clear-up
  // too); never call it once QVNF_Release has been called, so a host lets its last stop return
  // before it releases. From the moment QVNF_StartOneWork is entered until it returns, the first
  // call belongs to that work and calls IBootModeObject::StopWork once: on the calling thread once
  // StartWork is due, or, when it comes before (while the work writes its first line or pushes its
  // settings), on the work's thread just before StartWork, so that the work ends at once; a work
  // that ends before StartWork passes it on to nothing. Later calls in that work, and calls while
  // no work runs, reach nothing that a later work depends on (the next work's first stop is passed
  // on as well); QVNF_StartOneWork returns only once that StopWork call has returned. It may wait a
  // moment for a concurrent start-up or clear-up step, never for a work; a clear-up waits for a stop
  // whose StopWork call is in progress.
  // Returns 0 (the record's StopFlag is then 1); 1 with a level-1 line when there is no boot-mode
  // record (before start-up, once clear-up has begun) or no platform object (its creation failed or
  // is still under way).
  virtual int QVNF_StopOneWork() = 0;
  // *out = the framework's boot-mode record (BOOTMODEOBJ_T), for the host to read only; valid until
  // the next QVNF_Clearup or QVNF_Release. Returns 0; 1 with *out NULL when there is none. out must
  // be a valid address.
  virtual int QVNF_GetBootModeObjInfo(PBOOTMODEOBJ_T* out) = 0;
  // Stores the observer that every later QVNF_Startup subscribes to the platform object and asks
  // for the file records; subscribe it before the first start-up. Not owned: it must stay valid
  // until QVNF_Release. Returns 0; 1 for NULL, the earlier observer kept.
  virtual int QVNF_SubscribeObserver(IQVOprObserver* observer) = 0;
  // Sets property `id` from `value` (see QVNF_PROPERTY_ID for what value is). value must be a valid
  // address, except NULL for the texts (ids 2, 3, 5) and any value for ids 10 and 11.
  // Returns 0; 1 for id 6 or an id above 13, or when the copy of a text or of compare items could
  // not be made (the property keeps its value).
  virtual int QVNF_SetProperty(uint32_t id, void* value) = 0;
  // *out = the address of the framework's own copy of property `id`: for ids 0, 1, 4 and 6 an
  // int32_t*, valid while the object lives and showing later changes; for id 2 a const QVN_WCHAR*,
  // valid until property 2 is set again. Read through it, never write. Returns 0; 1 for any other
  // id, *out unchanged. out must be a valid address.
  virtual int QVNF_GetProperty(uint32_t id, void** out) = 0;
  // Passes value unchanged to IBootModeObject::SetCommunicateChannelPtr and returns its result; what
  // the value means is the platform library's. 1 without a boot-mode record or platform object.
  virtual int QVNF_SetCommunicateChannelPtr(uintptr_t value) = 0;
  // The same with IBootModeObject::GetCommunicateChannelPtr.
  virtual int QVNF_GetCommunicateChannelPtr(uintptr_t value) = 0;
  // Clears up (as QVNF_Clearup) and destroys the object. Always 0. The pointer and every address
  // the object gave (properties, the boot-mode record) are invalid afterwards.
  virtual int QVNF_Release() = 0;
};

extern "C" {
// Creates a framework object into *out. Returns nonzero on success; 0 with *out NULL when param
// is NULL or the object could not be allocated; 0 when out is NULL (nothing is created). The
// creation parameter is the host's, not copied, and must stay valid until QVNF_Release; its Log is
// taken at creation, and the whole parameter goes to CreateQVObject at every start-up that
// creates a platform object.
int QVN_CDECL CreateQVNFramework(IQVNFramework** out, BootModeCreateParam* param);
}
