// The exports: each one answers with a result code and lets no exception through.
#include "plugin/plugin_exports.h"

#include "plugin/help_topics.h"
#include "plugin/module_state.h"
#include "plugin/mrsid_plugin_image.h"
#include "plugin/plugin_init.h"
#include "plugin/result_codes.h"
#include "plugin/settings_dialog.h"

namespace {

// A null handle or record is refused instead of dereferenced, and so is a
// handle that is not a live image.
constexpr std::int32_t kNullArgument = IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
constexpr std::int32_t kUnknownImage = IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;

// Runs use(image) when image is live. PlugInLock (re-entrant) is held from
// the check to the end of the use, so no close on another thread frees the
// image in between.
template <typename Use>
std::int32_t with_live_image(PlugInImage* image, Use use) {
  PlugInLockGuard lock;
  if (!module_state().live_images.contains(image)) return kUnknownImage;
  return use(image);
}

}  // namespace

extern "C" {

std::int32_t WINAPI IDP_Init(HostInitInfo* host) {
  try {
    initialize_plugin(host);
    return IDP_OK;
  } catch (...) {
    return result_for_current_exception(IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY);
  }
}

std::int32_t WINAPI IDP_GetPlugInInfo(PlugInInfo** out) {
  if (out == nullptr) return kNullArgument;
  *out = &module_state().plugin_info;
  return IDP_OK;
}

std::int32_t WINAPI IDP_ShowPlugInDialog(HWND parent) {
  try {
    show_settings_dialog(parent);
  } catch (...) {
  }
  return IDP_OK;
}

std::int32_t WINAPI IDP_OpenImage(const ImageSource* source, PlugInImage** out) {
  if (!module_state().initialized) return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
  if (out == nullptr) return IDP_ERROR_NOT_MRSID;
  *out = nullptr;
  if (source == nullptr) return IDP_ERROR_NOT_MRSID;
  try {
    std::int32_t result = IDP_ERROR_NOT_MRSID;
    std::unique_ptr<MrSIDPlugInImage> image = open_mrsid_image(*source, &result);
    if (!image) return result;
    PlugInLockGuard lock;
    module_state().live_images.add(image.get());
    *out = image.release();
    return IDP_OK;
  } catch (...) {
    return result_for_current_exception(IDP_ERROR_NOT_MRSID);
  }
}

// A handle that is not a live image is ignored: it was never returned, or
// it is already closed, and deleting it again would free foreign memory.
std::int32_t WINAPI IDP_CloseImage(PlugInImage* image) {
  if (image == nullptr) return IDP_OK;
  try {
    PlugInLockGuard lock;
    if (module_state().live_images.remove(image)) delete image;
  } catch (...) {
  }
  return IDP_OK;
}

std::int32_t WINAPI IDP_GetImageInfo(PlugInImage* image, ImageInfo* out) {
  if (image == nullptr || out == nullptr) return kNullArgument;
  try {
    return with_live_image(image, [out](PlugInImage* live) { return live->GetImageInfo(out); });
  } catch (...) {
    return result_for_current_exception(IDP_ERROR_NOT_MRSID);
  }
}

std::int32_t WINAPI IDP_GetPageInfo(PlugInImage* image, std::int32_t page, PageInfo* out) {
  if (image == nullptr || out == nullptr) return kNullArgument;
  try {
    return with_live_image(image,
                           [page, out](PlugInImage* live) { return live->GetPageInfo(page, out); });
  } catch (...) {
    return result_for_current_exception(IDP_ERROR_NOT_MRSID);
  }
}

std::int32_t WINAPI IDP_PageDecode(PlugInImage* image, std::int32_t page, PageBitmap* out) {
  if (image == nullptr || out == nullptr) return kNullArgument;
  try {
    return with_live_image(image,
                           [page, out](PlugInImage* live) { return live->PageDecode(page, out); });
  } catch (...) {
    return result_for_current_exception(IDP_ERROR_NOT_MRSID);
  }
}

std::int32_t WINAPI IDP_PageDecodeStart(PlugInImage* image, std::int32_t first,
                                        std::int32_t second) {
  if (image == nullptr) return IDP_ERROR_NOT_SUPPORTED;
  return with_live_image(image, [first, second](PlugInImage* live) {
    live->PageDecodeStart(first, second);
    return IDP_ERROR_NOT_SUPPORTED;
  });
}

std::int32_t WINAPI IDP_PageDecodeStep(PlugInImage* image, std::int32_t step) {
  if (image == nullptr) return IDP_OK;
  return with_live_image(image, [step](PlugInImage* live) {
    live->PageDecodeStep(step);
    return IDP_OK;
  });
}

std::int32_t WINAPI IDP_PageDecodeStop(PlugInImage* image) {
  if (image == nullptr) return IDP_OK;
  return with_live_image(image, [](PlugInImage* live) {
    live->PageDecodeStop();
    return IDP_OK;
  });
}

std::int32_t WINAPI IDP_Help(HWND owner, std::int32_t request, std::int32_t) {
  try {
    return answer_help_request(owner, request);
  } catch (...) {
    // Help was tried, or the request was not one of ours.
    return request == kHelpContentsRequest || request == kHelpIndexRequest
               ? IDP_OK
               : IDP_ERROR_UNKNOWN_HELP_REQUEST;
  }
}

}  // extern "C"
