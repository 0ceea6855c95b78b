// Prints the records a plug-in hands its host, field by field.
#pragma once

#include <cstdio>

#include "plugin/host_abi.h"

void print_plugin_info(std::FILE* out, const PlugInInfo& info);
void print_format_info(std::FILE* out, int index, const FormatInfo& info);
void print_image_info(std::FILE* out, const ImageInfo& info);
void print_page_info(std::FILE* out, const PageInfo& info);
