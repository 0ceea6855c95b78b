// What crosses the boundary between the host viewer and the plug-in: records, codes, calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32_memory.h"
#include "platform/win32_types.h"
#include "platform/win32_window_types.h"

// The exports use WINAPI, the Windows standard convention (the callee pops
// its arguments) on 32-bit x86; the host's read callback is cdecl (the caller
// pops). Other targets have a single convention.
#if defined(__i386__)
#define IDP_CDECL __attribute__((__cdecl__))
#else
#define IDP_CDECL
#endif

// Result codes of the exports and of the per-image operations.
enum IdpResult : std::int32_t {
  IDP_OK = 0,
  IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY = -1,
  IDP_ERROR_UNKNOWN_HELP_REQUEST = -3,
  IDP_ERROR_NOT_SUPPORTED = -4,
  IDP_ERROR_NOT_MRSID = -6,
  IDP_ERROR_NO_SUCH_PAGE = -9,
};

// The format tag: the bytes "SID" and a NUL read as a little-endian integer.
inline constexpr std::uint32_t kSidFormatTag = 0x00444953;
// Source kinds of ImageSource::kind; every other value names a file source.
inline constexpr std::int32_t kStreamSource = 1;

// Handed to IDP_Init. The two names build the registry key of the plug-in's
// settings, "Software\<first>\<second>\PlugIns\SID".
struct HostInitInfo {
  std::int32_t header;  // not read by the plug-in
  char registry_name_1[40];
  char registry_name_2[40];
};

struct FormatInfo {
  std::int32_t reserved_0;
  std::uint32_t format_tag;
  char description[40];
  char extension[8];
  const char* extension_text;
  char short_name[4];
  std::int32_t reserved_64;
  std::int32_t host_flags;  // 14135255; its meaning is the host's
  std::int32_t reserved_72;
  std::int32_t reserved_76;
};

struct PlugInInfo {
  std::int32_t reserved_0;
  std::int32_t host_constant;  // 100; its meaning is the host's
  char description[40];
  std::int32_t reserved_48;
  std::int32_t format_count;
  FormatInfo* formats;
};

// The host's read callback: makes at least `needed` bytes, counted from the
// buffer start, present and updates *available; non-zero when they are.
typedef std::int32_t(IDP_CDECL* ImageSourceReader)(std::uintptr_t value, std::uint32_t needed,
                                                   std::uint32_t* available);

struct ImageSource {
  std::int32_t kind;
  const char* name;
  const std::uint8_t* buffer;
  std::uint32_t size;
  ImageSourceReader read;
  std::uintptr_t read_value;  // handed back unchanged as the callback's first argument
};

struct ImageInfo {
  std::int32_t reserved_0;
  std::uint32_t format_tag;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bits_per_sample;
  std::int32_t samples_per_pixel;
  std::int32_t page_count;
};

struct PageInfo {
  std::int32_t reserved_0;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bits_per_sample;
  std::int32_t samples_per_pixel;
  std::uint8_t reserved[44];
};

struct PageBitmap {
  std::int32_t host_field;  // left as the host wrote it
  HGLOBAL bitmap;           // fixed global memory with a packed DIB; the host frees it
  std::int32_t reserved_8;
};

// The image object behind a host's image handle.
class PlugInImage {
 public:
  explicit PlugInImage(const ImageSource& source);
  PlugInImage(const PlugInImage&) = delete;
  PlugInImage& operator=(const PlugInImage&) = delete;

  virtual ~PlugInImage();
  virtual std::int32_t GetImageInfo(ImageInfo* out) = 0;
  virtual std::int32_t GetPageInfo(std::int32_t page, PageInfo* out) = 0;
  virtual std::int32_t PageDecode(std::int32_t page, PageBitmap* out) = 0;
  virtual std::int32_t UnreachedOperation4(std::int32_t first, std::int32_t second);
  virtual std::int32_t PageDecodeStart(std::int32_t first, std::int32_t second);
  virtual std::int32_t PageDecodeStep(std::int32_t step);
  virtual std::int32_t PageDecodeStop();
  virtual std::int32_t UnreachedOperation8(std::int32_t argument);

  // Copies the next count bytes of the source to destination, asking the
  // host's callback for them first when they are not yet available.
  bool ReadSource(void* destination, std::uint32_t count);

 protected:
  const ImageSource& source() const { return source_; }

 private:
  ImageSource source_;
  const std::uint8_t* cursor_;
  std::uint32_t available_ = 0;
};

// The exports, as the host finds them by name.
extern "C" {
typedef std::int32_t(WINAPI* IDP_InitProc)(HostInitInfo* host);
typedef std::int32_t(WINAPI* IDP_GetPlugInInfoProc)(PlugInInfo** out);
typedef std::int32_t(WINAPI* IDP_ShowPlugInDialogProc)(HWND parent);
typedef std::int32_t(WINAPI* IDP_OpenImageProc)(const ImageSource* source, PlugInImage** out);
typedef std::int32_t(WINAPI* IDP_CloseImageProc)(PlugInImage* image);
typedef std::int32_t(WINAPI* IDP_GetImageInfoProc)(PlugInImage* image, ImageInfo* out);
typedef std::int32_t(WINAPI* IDP_GetPageInfoProc)(PlugInImage* image, std::int32_t page,
                                                  PageInfo* out);
typedef std::int32_t(WINAPI* IDP_PageDecodeProc)(PlugInImage* image, std::int32_t page,
                                                 PageBitmap* out);
typedef std::int32_t(WINAPI* IDP_PageDecodeStartProc)(PlugInImage* image, std::int32_t first,
                                                      std::int32_t second);
typedef std::int32_t(WINAPI* IDP_PageDecodeStepProc)(PlugInImage* image, std::int32_t step);
typedef std::int32_t(WINAPI* IDP_PageDecodeStopProc)(PlugInImage* image);
typedef std::int32_t(WINAPI* IDP_HelpProc)(HWND owner, std::int32_t request, std::int32_t unused);
}

// The host's layouts are those of 32-bit x86; other targets keep the order of
// the fields but have wider pointers.
#if defined(__i386__)
static_assert(offsetof(HostInitInfo, registry_name_1) == 4);
static_assert(offsetof(HostInitInfo, registry_name_2) == 44);

static_assert(sizeof(PlugInInfo) == 60);
static_assert(offsetof(PlugInInfo, reserved_0) == 0);
static_assert(offsetof(PlugInInfo, host_constant) == 4);
static_assert(offsetof(PlugInInfo, description) == 8);
static_assert(offsetof(PlugInInfo, reserved_48) == 48);
static_assert(offsetof(PlugInInfo, format_count) == 52);
static_assert(offsetof(PlugInInfo, formats) == 56);

static_assert(sizeof(FormatInfo) == 80);
static_assert(offsetof(FormatInfo, reserved_0) == 0);
static_assert(offsetof(FormatInfo, format_tag) == 4);
static_assert(offsetof(FormatInfo, description) == 8);
static_assert(offsetof(FormatInfo, extension) == 48);
static_assert(offsetof(FormatInfo, extension_text) == 56);
static_assert(offsetof(FormatInfo, short_name) == 60);
static_assert(offsetof(FormatInfo, reserved_64) == 64);
static_assert(offsetof(FormatInfo, host_flags) == 68);
static_assert(offsetof(FormatInfo, reserved_72) == 72);
static_assert(offsetof(FormatInfo, reserved_76) == 76);

static_assert(sizeof(ImageSource) == 24);
static_assert(offsetof(ImageSource, kind) == 0);
static_assert(offsetof(ImageSource, name) == 4);
static_assert(offsetof(ImageSource, buffer) == 8);
static_assert(offsetof(ImageSource, size) == 12);
static_assert(offsetof(ImageSource, read) == 16);
static_assert(offsetof(ImageSource, read_value) == 20);

static_assert(sizeof(ImageInfo) == 28);
static_assert(offsetof(ImageInfo, reserved_0) == 0);
static_assert(offsetof(ImageInfo, format_tag) == 4);
static_assert(offsetof(ImageInfo, width) == 8);
static_assert(offsetof(ImageInfo, height) == 12);
static_assert(offsetof(ImageInfo, bits_per_sample) == 16);
static_assert(offsetof(ImageInfo, samples_per_pixel) == 20);
static_assert(offsetof(ImageInfo, page_count) == 24);

static_assert(sizeof(PageInfo) == 64);
static_assert(offsetof(PageInfo, reserved_0) == 0);
static_assert(offsetof(PageInfo, width) == 4);
static_assert(offsetof(PageInfo, height) == 8);
static_assert(offsetof(PageInfo, bits_per_sample) == 12);
static_assert(offsetof(PageInfo, samples_per_pixel) == 16);
static_assert(offsetof(PageInfo, reserved) == 20);

static_assert(sizeof(PageBitmap) == 12);
static_assert(offsetof(PageBitmap, host_field) == 0);
static_assert(offsetof(PageBitmap, bitmap) == 4);
static_assert(offsetof(PageBitmap, reserved_8) == 8);

static_assert(sizeof(void*) == 4 && sizeof(HGLOBAL) == 4);
#endif
