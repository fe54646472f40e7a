// The reduction factor and the reduced copy of View > "Whole Picture": one source pixel picked
// per block through a table of source columns, so a picture of any size costs only the pixels
// of the copy, which is no larger than the screen.
#include "whole_picture.h"

#include <cstring>
#include <new>

namespace {

uint64_t ceilDivide(uint64_t value, uint64_t by)
{
    return value / by + (value % by != 0 ? 1 : 0);
}

}  // namespace

uint32_t reductionFactor(uint64_t width, uint64_t height, int32_t roomWidth, int32_t roomHeight)
{
    const uint64_t across = ceilDivide(width, roomWidth < 1 ? 1 : static_cast<uint64_t>(roomWidth));
    const uint64_t down = ceilDivide(height, roomHeight < 1 ? 1 : static_cast<uint64_t>(roomHeight));
    const uint64_t factor = across > down ? across : down;
    // A side is at most 65535 x 4 pixels, so the factor is far below 32 bits.
    return factor < 1 ? 1 : static_cast<uint32_t>(factor);
}

uint32_t reducedSide(uint64_t side, uint32_t factor)
{
    return static_cast<uint32_t>(ceilDivide(side, factor < 1 ? 1 : factor));
}

WholePicture::~WholePicture()
{
    end();
}

bool WholePicture::make(const RgbPicture& source, AspectFactors aspect, uint32_t reduction)
{
    end();
    if (source.data == nullptr || source.width == 0 || source.height == 0 || reduction < 2 ||
        aspect.x == 0 || aspect.y == 0) {
        return false;
    }
    const uint32_t newWidth = reducedSide(uint64_t{source.width} * aspect.x, reduction);
    const uint32_t newHeight = reducedSide(uint64_t{source.height} * aspect.y, reduction);
    const uint64_t rowBytes = rgbRowBytes(newWidth);
    const uint64_t bytes = rowBytes * newHeight;
    if (bytes > SIZE_MAX) {
        return false;
    }
    unsigned char* copy = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
    uint32_t* columns = new (std::nothrow) uint32_t[newWidth];
    if (copy == nullptr || columns == nullptr) {
        delete[] copy;
        delete[] columns;
        return false;
    }
    // The shown column i x k is source column i x k / aspect; 3 bytes a pixel within a row
    // shorter than 4 GB.
    for (uint32_t i = 0; i < newWidth; ++i) {
        columns[i] = static_cast<uint32_t>(3 * (uint64_t{i} * reduction / aspect.x));
    }
    const uint64_t sourceRowBytes = rgbRowBytes(source.width);
    for (uint32_t j = 0; j < newHeight; ++j) {
        // Row j from the top picks the shown row j x k from the top; both buffers are stored
        // bottom row first.
        const uint64_t sourceFromTop = uint64_t{j} * reduction / aspect.y;
        const unsigned char* from = source.data + (source.height - 1 - sourceFromTop) * sourceRowBytes;
        unsigned char* to = copy + (newHeight - 1 - j) * rowBytes;
        for (uint32_t i = 0; i < newWidth; ++i, to += 3) {
            const unsigned char* pixel = from + columns[i];
            to[0] = pixel[0];
            to[1] = pixel[1];
            to[2] = pixel[2];
        }
        std::memset(to, 0, static_cast<size_t>(rowBytes - 3 * uint64_t{newWidth}));
    }
    delete[] columns;
    data = copy;
    width = newWidth;
    height = newHeight;
    factor = reduction;
    return true;
}

void WholePicture::end()
{
    delete[] data;
    data = nullptr;
    width = 0;
    height = 0;
    factor = 0;
}
