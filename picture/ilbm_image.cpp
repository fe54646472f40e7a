// The picture record's life: construction, the buffer stores, release, the attribute query and
// the destructor's trace line.
#include "ilbm_image.h"

#include <cstring>

IlbmImage::IlbmImage() : IlbmImage(standardHost()) {}

IlbmImage::IlbmImage(DecoderHost& host)
    : BitmapHeader(), numColours(0), viewMode(0), camgMode(0), colourMap(nullptr), bodyData(nullptr), rgbData(nullptr),
      colourMapSize(0), bodySize(0), rgbWidth(0), rgbHeight(0), headerRead(false), pictureOfItsOwn(false),
      decoderHost(&host)
{
}

// Through release, so no freed buffer stays behind in a field: a paint that a teardown box's
// message loop delivers after this must find no picture, not freed memory.
IlbmImage::~IlbmImage()
{
    release();
    decoderHost->trace("Destructor Function: Allocated RAM has been restored!");
}

void IlbmImage::storeColourMap(unsigned char* buffer, size_t size)
{
    decoderHost->freeBuffer(colourMap);
    colourMap = buffer;
    colourMapSize = buffer != nullptr ? size : 0;
}

void IlbmImage::storeBodyData(unsigned char* buffer, size_t size)
{
    decoderHost->freeBuffer(bodyData);
    bodyData = buffer;
    bodySize = buffer != nullptr ? size : 0;
}

void IlbmImage::storeRgbData(unsigned char* buffer, uint32_t pictureWidth, uint32_t pictureHeight)
{
    decoderHost->freeBuffer(rgbData);
    rgbData = buffer;
    rgbWidth = buffer != nullptr ? pictureWidth : 0;
    rgbHeight = buffer != nullptr ? pictureHeight : 0;
}

bool IlbmImage::release()
{
    storeColourMap(nullptr, 0);
    storeBodyData(nullptr, 0);
    storeRgbData(nullptr, 0, 0);
    colourRanges.clear();
    viewMode = VIEWMODE_NORMAL;
    camgMode = 0;
    headerRead = false;
    pictureOfItsOwn = false;
    extended.release(*decoderHost);
    return true;
}

// With numColours 32 and a 48-byte buffer the result is 48 / 3 = 16. A trailing partial triplet is
// not counted.
uint32_t IlbmImage::coloursHeld() const
{
    const size_t entries = colourMap != nullptr ? colourMapSize / 3 : 0;
    return entries < numColours ? static_cast<uint32_t>(entries) : numColours;
}

bool IlbmImage::isLoaded() const
{
    return rgbData != nullptr;
}

// Goes by rgbWidth, not width, so it fits the buffer held; 0 without a picture.
size_t IlbmImage::rgbRowStride() const
{
    return static_cast<size_t>(rgbRowBytes(rgbWidth));
}

// The table is built anew on each call, so it shows the fields as they are now. Keys match
// exactly, case included, and an unknown key gives 0, the same as a field that holds 0.
int32_t IlbmImage::getAttribute(const char* key) const
{
    struct Attribute {
        const char* key;
        int32_t value;
    };
    const Attribute attributes[] = {
        {"width", static_cast<int32_t>(width)},
        {"height", static_cast<int32_t>(height)},
        {"x", x},
        {"y", y},
        {"bitplanes", static_cast<int32_t>(bitplanes)},
        {"numColours", static_cast<int32_t>(numColours)},
        {"masking", static_cast<int32_t>(masking)},
        {"compression", static_cast<int32_t>(compression)},
        {"pad", static_cast<int32_t>(pad)},
        {"transColour", static_cast<int32_t>(transColour)},
        {"xAspect", static_cast<int32_t>(xAspect)},
        {"yAspect", static_cast<int32_t>(yAspect)},
        {"pageWidth", pageWidth},
        {"pageHeight", pageHeight},
        {"viewMode", viewMode},
    };
    // Checked ahead of the loop because strcmp must not be given a null pointer.
    if (key == nullptr) {
        return 0;
    }
    for (const Attribute& attribute : attributes) {
        if (std::strcmp(key, attribute.key) == 0) {
            return attribute.value;
        }
    }
    return 0;
}
