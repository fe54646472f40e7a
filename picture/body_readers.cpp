// The BODY readers: a plain body read as stored, or a ByteRun1 stream unpacked straight from the
// file into a buffer of exactly the unpacked size.
#include "ilbm_image.h"

#include "error_box.h"
#include "file_reader.h"
#include "decoder_limits.h"
#include "trace.h"

#include <cstring>
#include <new>

namespace {

bool fail(const char* text)
{
    showMessageBox(text, "Error", BoxIcon::Error);
    return false;
}

// An allocation for a size that came from the file; null when it is beyond the limit or fails.
// Not cleared: both readers fill the whole buffer before the body is ever converted.
unsigned char* allocateBody(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES) {
        return nullptr;
    }
    return new (std::nothrow) unsigned char[size == 0 ? 1 : static_cast<size_t>(size)];
}

} // namespace

bool IlbmImage::readBody(uint32_t chunkLength, FileReader& file)
{
    unsigned char* body = allocateBody(chunkLength);
    storeBodyData(body, chunkLength);
    if (body == nullptr) {
        return fail("Couldn't allocate RAM for the IFF image data!");
    }
    if (file.read(body, chunkLength) != chunkLength) {
        return fail("Unable to load the IFF image data into allocated RAM!");
    }
    traceLine("IFF image data has been successfully read!! ");
    return true;
}

bool IlbmImage::unpackByteRun1(uint32_t, FileReader& file)
{
    const uint64_t rowBytes = (static_cast<uint64_t>(width) + 15) / 16 * 2;
    const uint64_t planesPerRow = static_cast<uint64_t>(bitplanes) + (masking == 1 ? 1 : 0);
    const uint64_t unpackedSize = static_cast<uint64_t>(height) * planesPerRow * rowBytes;

    unsigned char* body = allocateBody(unpackedSize);
    storeBodyData(body, static_cast<size_t>(unpackedSize));
    if (body == nullptr) {
        return fail("Couldn't allocate RAM for the packed IFF image data!");
    }

    // The size fits size_t here: it passed the allocation limit.
    const size_t size = static_cast<size_t>(unpackedSize);
    size_t i = 0;
    while (i < size) {
        unsigned char control;
        if (!file.readByte(control)) {
            return fail("Unable to read one of the compressed bytes!");
        }
        if (control < 128) {
            // Literal: all n + 1 bytes are read, only those below the unpacked size are kept.
            size_t count = static_cast<size_t>(control) + 1;
            while (count > 0) {
                if (file.buffered() == 0 && !file.refill()) {
                    return fail("Unable to read a RAW byte into pack_buffer!");
                }
                size_t take = file.buffered() < count ? file.buffered() : count;
                const size_t room = size - i;
                const size_t keep = take < room ? take : room;
                std::memcpy(body + i, file.peek(), keep);
                i += keep;
                file.consume(take);
                count -= take;
            }
        } else if (control > 128) {
            unsigned char value;
            if (!file.readByte(value)) {
                return fail("Unable to read an RLE byte into pack_buffer!");
            }
            const size_t count = 257 - static_cast<size_t>(control);
            const size_t room = size - i;
            const size_t keep = count < room ? count : room;
            std::memset(body + i, value, keep);
            i += keep;
        }
        // 128 (-128) is a no-op run.
    }
    traceLine("IFF Compressed image data has been successfully read!! ");
    return true;
}
