// FORM RGB8 and RGBN: the BODY's runs of pixels.
#include "extended_forms.h"

#include "ilbm_image.h"
#include "picture_decoding.h"

bool readRgbRuns(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink*)
{
    return skipChunk(image.host(), chunkLength, file);
}
