// FORM ACBM: the ABIT chunk's whole planes.
#include "extended_forms.h"

#include "ilbm_image.h"
#include "picture_decoding.h"

bool readContiguousPlanes(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink*)
{
    return skipChunk(image.host(), chunkLength, file);
}
