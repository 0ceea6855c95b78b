// The image object: staging, opening, level choice, information and page decode.
#include "plugin/mrsid_plugin_image.h"

#include <cstring>
#include <new>
#include <string>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_file.h"
#include "plugin/level_choice.h"
#include "plugin/module_state.h"
#include "plugin/result_codes.h"

namespace {

constexpr std::uint8_t kMrSIDMagic[4] = {'m', 's', 'i', 'd'};
constexpr std::int32_t kOpenMode = 0;

bool starts_with_magic(const std::uint8_t* bytes) {
  return std::memcmp(bytes, kMrSIDMagic, sizeof kMrSIDMagic) == 0;
}

// A stream's name is kept in a buffer of MAX_PATH bytes: a longer name is
// refused rather than cut, since a cut name could equal another stream's.
bool fits_name_buffer(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strlen(name) < MAX_PATH;
}

}  // namespace

MrSIDPlugInImage::MrSIDPlugInImage(const ImageSource& source) : PlugInImage(source) {
  Orvex::register_standard_factories();
}

// The host closes images without the lock, but giving back the staging file
// changes state that opens on other threads read: so the close takes it.
MrSIDPlugInImage::~MrSIDPlugInImage() {
  PlugInLockGuard lock;
  navigator_.reset();
  file_.reset();
  staging_lease_ = StagingLease();
}

std::int32_t MrSIDPlugInImage::GetImageInfo(ImageInfo* out) {
  PlugInLockGuard lock;
  if (!info_ready_) {
    if (std::int32_t result = compute_information(); result != IDP_OK) return result;
  }
  out->reserved_0 = 0;
  out->format_tag = kSidFormatTag;
  out->width = page_.width;
  out->height = page_.height;
  out->bits_per_sample = page_.bits_per_sample;
  out->samples_per_pixel = page_.samples_per_pixel;
  out->page_count = 1;
  return IDP_OK;
}

std::int32_t MrSIDPlugInImage::compute_information() {
  std::string path;
  if (std::int32_t result = locate_file(&path); result != IDP_OK) return result;

  file_.reset();
  file_ = std::make_unique<Orvex::MrSIDFile>(Orvex::FileSpecification(path), kOpenMode);

  ResolutionLimit limit = current_resolution_limit();
  Orvex::MrSIDFile& file = *file_;
  LevelChoice choice = choose_level(
      file.level_count() - 1, [&file](std::int32_t level) { return file.size_at_level(level); },
      limit.width, limit.height);
  level_ = choice.level;
  level_size_ = choice.size;

  page_ = PageInfo{};
  page_.width = level_size_.width;
  page_.height = level_size_.height;
  page_.bits_per_sample = 8;
  page_.samples_per_pixel = 3;
  info_ready_ = true;
  return IDP_OK;
}

std::int32_t MrSIDPlugInImage::locate_file(std::string* path) {
  if (source().kind == kStreamSource) return stage_stream(path);
  if (source().buffer == nullptr || source().name == nullptr || source().name[0] == '\0') {
    return IDP_ERROR_NOT_MRSID;
  }
  if (!starts_with_magic(source().buffer)) return IDP_ERROR_NOT_MRSID;
  *path = source().name;
  return IDP_OK;
}

std::int32_t MrSIDPlugInImage::stage_stream(std::string* path) {
  if (!fits_name_buffer(source().name)) return IDP_ERROR_NOT_MRSID;
  StagingArea& staging = module_state().staging;
  std::string name = source().name;

  // A stream of a name already staged is not read again: its file holds it.
  std::optional<std::size_t> file = staging.find(name);
  if (!file) {
    // Fewer bytes than the magic cannot be a MrSID image, and reading four
    // would run past the host's buffer.
    if (source().size < sizeof kMrSIDMagic) return IDP_ERROR_NOT_MRSID;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[source().size]);
    if (!bytes) return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
    if (!ReadSource(bytes.get(), source().size)) return IDP_ERROR_NOT_MRSID;
    if (!starts_with_magic(bytes.get())) return IDP_ERROR_NOT_MRSID;
    file = staging.stage(name, bytes.get(), source().size);
    // Bytes that could not be staged would only fail later, in the library.
    if (!file) return IDP_ERROR_NOT_MRSID;
  }
  staging_lease_ = StagingLease(staging, *file);
  *path = staging.path(*file);
  return IDP_OK;
}

std::int32_t MrSIDPlugInImage::GetPageInfo(std::int32_t page, PageInfo* out) {
  if (page != 0) return IDP_ERROR_NO_SUCH_PAGE;
  // The lock keeps this read apart from a decode changing samples per pixel.
  PlugInLockGuard lock;
  *out = page_;
  return IDP_OK;
}

std::int32_t MrSIDPlugInImage::PageDecodeStep(std::int32_t) { return IDP_OK; }

std::int32_t MrSIDPlugInImage::PageDecodeStop() { return IDP_OK; }

std::unique_ptr<MrSIDPlugInImage> open_mrsid_image(const ImageSource& source,
                                                   std::int32_t* result) {
  PlugInLockGuard lock;
  try {
    auto image = std::make_unique<MrSIDPlugInImage>(source);
    ImageInfo scratch{};
    *result = image->GetImageInfo(&scratch);
    if (*result == IDP_OK) return image;
  } catch (...) {
    *result = result_for_current_exception(IDP_ERROR_NOT_MRSID);
  }
  if (*result != IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY) *result = IDP_ERROR_NOT_MRSID;
  return nullptr;
}
