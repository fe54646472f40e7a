// ByteRun1 unpacking straight from the file: whole runs at a time from the reader's buffer where
// both sides have room, run by run with every bound checked elsewhere.
#include "byte_run1.h"

#include "error_box.h"
#include "file_reader.h"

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
size_t unpackBufferedRuns(FileReader& file, unsigned char* out, size_t i, size_t size)
{
    const unsigned char* in = file.peek();
    const unsigned char* inLimit = in + file.buffered() - MAX_RUN_INPUT;
    unsigned char* at = out + i;
    unsigned char* const outLimit = out + size - MAX_RUN_OUTPUT;
    while (in <= inLimit && at <= outLimit) {
        const unsigned control = *in++;
        if (control < 128) {
            const size_t count = control + 1;
            for (size_t k = 0; k < count; k += BLOCK) {
                std::memcpy(at + k, in + k, BLOCK);
            }
            in += count;
            at += count;
        } else if (control > 128) {
            const size_t count = 257 - control;
            unsigned char block[BLOCK];
            std::memset(block, *in++, BLOCK);
            for (size_t k = 0; k < count; k += BLOCK) {
                std::memcpy(at + k, block, BLOCK);
            }
            at += count;
        }
    }
    file.consume(static_cast<size_t>(in - file.peek()));
    return static_cast<size_t>(at - out);
}

} // namespace

bool ByteRun1Unpacker::unpack(FileReader& file, unsigned char* out, size_t count)
{
    size_t i = 0;
    while (i < count) {
        if (literalLeft != 0) {
            if (file.buffered() == 0 && !file.refill()) {
                return fail("Unable to read a RAW byte into pack_buffer!");
            }
            size_t take = file.buffered() < literalLeft ? file.buffered() : literalLeft;
            if (take > count - i) {
                take = count - i;
            }
            std::memcpy(out + i, file.peek(), take);
            file.consume(take);
            i += take;
            literalLeft -= take;
            continue;
        }
        if (repeatLeft != 0) {
            const size_t take = repeatLeft < count - i ? repeatLeft : count - i;
            std::memset(out + i, repeatValue, take);
            i += take;
            repeatLeft -= take;
            continue;
        }
        if (file.buffered() > MAX_RUN_INPUT && count - i >= MAX_RUN_OUTPUT) {
            i = unpackBufferedRuns(file, out, i, count);
            continue;
        }
        unsigned char control;
        if (!file.readByte(control)) {
            return fail("Unable to read one of the compressed bytes!");
        }
        if (control < 128) {
            literalLeft = static_cast<size_t>(control) + 1;
        } else if (control > 128) {
            if (!file.readByte(repeatValue)) {
                return fail("Unable to read an RLE byte into pack_buffer!");
            }
            repeatLeft = 257 - static_cast<size_t>(control);
        }
        // 128 (-128) is a no-op run.
    }
    return true;
}

bool ByteRun1Unpacker::finish(FileReader& file)
{
    // A literal run that crosses the end is still read whole; only its bytes below the end are kept.
    while (literalLeft != 0) {
        if (file.buffered() == 0 && !file.refill()) {
            return fail("Unable to read a RAW byte into pack_buffer!");
        }
        const size_t take = file.buffered() < literalLeft ? file.buffered() : literalLeft;
        file.consume(take);
        literalLeft -= take;
    }
    repeatLeft = 0;
    return true;
}
