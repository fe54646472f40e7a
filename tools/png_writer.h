// The platform's PNG writer: encodes a held picture whole onto the output's byte stream. One per
// platform: libdeflate and the PNG chunks natively (png_writer_deflate.cpp), Windows' Imaging
// Component on Windows (png_writer_wic.cpp).
#pragma once

#include "png_picture.h"
#include "write_behind.h"

#include <string>

// May change the held rows (filtering, packing, channel order). False with why set.
bool writePng(HeldPngPicture& picture, WriteBehind& stream, std::string& why);
