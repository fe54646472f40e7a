// The BODY readers: a plain body read as stored, or a ByteRun1 stream unpacked straight from the
// file into a buffer of exactly the unpacked size.
#include "ilbm_image.h"

#include "byte_run1.h"
#include "error_box.h"
#include "file_reader.h"
#include "allocation.h"
#include "trace.h"

bool IlbmImage::readBody(uint32_t chunkLength, FileReader& file)
{
    unsigned char* body = allocateBuffer(chunkLength);
    storeBodyData(body, chunkLength);
    if (body == nullptr) {
        return failWithBox(MESSAGE_BODY_ALLOCATION);
    }
    if (file.read(body, chunkLength) != chunkLength) {
        return failWithBox(MESSAGE_BODY_UNREADABLE);
    }
    traceLine("IFF image data has been successfully read!! ");
    return true;
}

bool IlbmImage::unpackByteRun1(uint32_t, FileReader& file)
{
    const uint64_t unpackedSize = unpackedBodyBytes(header());

    // Not cleared: both readers fill the whole buffer before the body is ever converted.
    unsigned char* body = allocateBuffer(unpackedSize);
    storeBodyData(body, static_cast<size_t>(unpackedSize));
    if (body == nullptr) {
        return failWithBox(MESSAGE_PACKED_BODY_ALLOCATION);
    }

    // The size fits size_t here: it passed the allocation limit.
    ByteRun1Unpacker unpacker;
    const size_t size = static_cast<size_t>(unpackedSize);
    if (!unpacker.unpack(file, body, size, size) || !unpacker.finish(file)) {
        return false;
    }
    traceLine("IFF Compressed image data has been successfully read!! ");
    return true;
}
