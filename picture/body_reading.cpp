// Reading a BODY's rows, plain or ByteRun1-packed, in any number at a time; the ByteRun1 unpacker
// carries a run from one call over into the next.
#include "body_reading.h"

#include "decoder_messages.h"
#include "file_reader.h"

BodyReader::BodyReader(const ConversionPlan& conversion, uint32_t chunkLength, FileReader& input)
    : plan(conversion), file(input), plainLeft(chunkLength)
{
}

bool BodyReader::readRows(unsigned char* out, uint64_t rows, uint64_t capacity, uint64_t& bytes)
{
    const uint64_t wanted = rows * plan.sourceRowBytes;
    if (plan.packed) {
        // Both fit size_t: they are within a buffer that was allocated.
        bytes = wanted;
        return unpacker.unpack(file, out, static_cast<size_t>(wanted), static_cast<size_t>(capacity));
    }
    bytes = wanted < plainLeft ? wanted : plainLeft;
    if (file.read(out, static_cast<size_t>(bytes)) != bytes) {
        return file.host().fail(MESSAGE_BODY_UNREADABLE);
    }
    plainLeft -= bytes;
    return true;
}

bool BodyReader::finish(unsigned char* rest)
{
    if (plan.packed) {
        if (!unpacker.finish(file)) {
            return false;
        }
        file.host().trace("IFF Compressed image data has been successfully read!! ");
        return true;
    }
    const uint64_t got = rest != nullptr ? file.read(rest, static_cast<size_t>(plainLeft)) : file.discard(plainLeft);
    if (got != plainLeft) {
        return file.host().fail(MESSAGE_BODY_UNREADABLE);
    }
    plainLeft = 0;
    file.host().trace("IFF image data has been successfully read!! ");
    return true;
}
