// The page decode. The navigator that decodes a level's whole view is not in
// the library yet: until then a decode answers "not supported".
#include "plugin/module_state.h"
#include "plugin/mrsid_plugin_image.h"

std::int32_t MrSIDPlugInImage::PageDecode(std::int32_t, PageBitmap* out) {
  PlugInLockGuard lock;
  out->bitmap = nullptr;
  out->reserved_8 = 0;
  return IDP_ERROR_NOT_SUPPORTED;
}
