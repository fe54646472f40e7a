// The BODY readers: a plain body read as stored, or a ByteRun1 stream unpacked straight from the
// file into a buffer of exactly the unpacked size.
#include "ilbm_image.h"

#include "error_box.h"
#include "file_reader.h"
#include "buffer.h"
#include "trace.h"

#include <cstring>

namespace {

bool fail(const char* text)
{
    showMessageBox(text, "Error", BoxIcon::Error);
    return false;
}


// The longest run reads 129 bytes and writes 128.
constexpr size_t MAX_RUN_INPUT = 129;
constexpr size_t MAX_RUN_OUTPUT = 128;
constexpr size_t BLOCK = 16;

// Unpacks whole runs while the reader's buffer holds a complete run and the output has room for
// one, with no further bounds checks. Runs are copied in 16-byte blocks; a block may write past its
// run's end, but never past the room checked for, and the next run overwrites those bytes.
size_t unpackBufferedRuns(FileReader& file, unsigned char* body, size_t i, size_t size)
{
    const unsigned char* in = file.peek();
    const unsigned char* inLimit = in + file.buffered() - MAX_RUN_INPUT;
    unsigned char* out = body + i;
    unsigned char* const outLimit = body + size - MAX_RUN_OUTPUT;
    while (in <= inLimit && out <= outLimit) {
        const unsigned control = *in++;
        if (control < 128) {
            const size_t count = control + 1;
            for (size_t k = 0; k < count; k += BLOCK) {
                std::memcpy(out + k, in + k, BLOCK);
            }
            in += count;
            out += count;
        } else if (control > 128) {
            const size_t count = 257 - control;
            unsigned char block[BLOCK];
            std::memset(block, *in++, BLOCK);
            for (size_t k = 0; k < count; k += BLOCK) {
                std::memcpy(out + k, block, BLOCK);
            }
            out += count;
        }
    }
    file.consume(static_cast<size_t>(in - file.peek()));
    return static_cast<size_t>(out - body);
}

} // namespace

bool IlbmImage::readBody(uint32_t chunkLength, FileReader& file)
{
    unsigned char* body = allocateBuffer(chunkLength);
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

    // Not cleared: both readers fill the whole buffer before the body is ever converted.
    unsigned char* body = allocateBuffer(unpackedSize);
    storeBodyData(body, static_cast<size_t>(unpackedSize));
    if (body == nullptr) {
        return fail("Couldn't allocate RAM for the packed IFF image data!");
    }

    // The size fits size_t here: it passed the allocation limit.
    const size_t size = static_cast<size_t>(unpackedSize);
    size_t i = 0;
    while (i < size) {
        if (file.buffered() > MAX_RUN_INPUT && size - i >= MAX_RUN_OUTPUT) {
            i = unpackBufferedRuns(file, body, i, size);
            continue;
        }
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
