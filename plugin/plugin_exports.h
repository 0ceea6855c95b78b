// The twelve functions the module exports to the host, with C linkage and plain names.
#pragma once

#include "platform/win32_window_types.h"
#include "plugin/host_abi.h"

// Default visibility keeps these names exported even when the module is compiled with hidden
// visibility.
#define IDP_EXPORT __attribute__((visibility("default")))

extern "C" {
IDP_EXPORT std::int32_t WINAPI IDP_Init(HostInitInfo* host);
IDP_EXPORT std::int32_t WINAPI IDP_GetPlugInInfo(PlugInInfo** out);
IDP_EXPORT std::int32_t WINAPI IDP_ShowPlugInDialog(HWND parent);
// Refused until IDP_Init has set the module up; a returned handle stays live until IDP_CloseImage
// deletes it.
IDP_EXPORT std::int32_t WINAPI IDP_OpenImage(const ImageSource* source, PlugInImage** out);
IDP_EXPORT std::int32_t WINAPI IDP_CloseImage(PlugInImage* image);
IDP_EXPORT std::int32_t WINAPI IDP_GetImageInfo(PlugInImage* image, ImageInfo* out);
IDP_EXPORT std::int32_t WINAPI IDP_GetPageInfo(PlugInImage* image, std::int32_t page,
                                               PageInfo* out);
// On IDP_OK the global memory block in out->bitmap belongs to the host; the page number is
// ignored.
IDP_EXPORT std::int32_t WINAPI IDP_PageDecode(PlugInImage* image, std::int32_t page,
                                              PageBitmap* out);
IDP_EXPORT std::int32_t WINAPI IDP_PageDecodeStart(PlugInImage* image, std::int32_t first,
                                                   std::int32_t second);
// Null and live images both get IDP_OK, whatever the image's own step returns; an unknown handle
// gets an error.
IDP_EXPORT std::int32_t WINAPI IDP_PageDecodeStep(PlugInImage* image, std::int32_t step);
IDP_EXPORT std::int32_t WINAPI IDP_PageDecodeStop(PlugInImage* image);
IDP_EXPORT std::int32_t WINAPI IDP_Help(HWND owner, std::int32_t request, std::int32_t unused);
}
