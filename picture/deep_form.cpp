// FORM DEEP: DGBL, DPEL, DLOC, TVDC and the DBOD they describe.
#include "extended_forms.h"

#include "ilbm_image.h"
#include "picture_decoding.h"

bool readDeepGlobals(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    return skipChunk(image.host(), chunkLength, file);
}

bool readDeepElements(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    return skipChunk(image.host(), chunkLength, file);
}

bool readDeepLocation(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    return skipChunk(image.host(), chunkLength, file);
}

bool readDeepDeltas(IlbmImage& image, uint32_t chunkLength, FileReader& file)
{
    return skipChunk(image.host(), chunkLength, file);
}

bool readDeepBody(IlbmImage& image, uint32_t chunkLength, FileReader& file, PictureSink*)
{
    return skipChunk(image.host(), chunkLength, file);
}
