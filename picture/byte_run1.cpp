// ByteRun1 unpacking straight from the file: whole runs at a time from the reader's buffer where
// both sides have room, run by run with every bound checked elsewhere.
#include "byte_run1.h"

#include "decoder_messages.h"
#include "file_reader.h"

#include <cstring>

namespace {

// The longest run reads 129 bytes and writes 128.
constexpr size_t MAX_RUN_INPUT = 129;
constexpr size_t BLOCK = 16;
// Every run writes at least this much, so the short runs, the most common, take no loop branch.
constexpr size_t LEAST_WRITE = 2 * BLOCK;
static_assert(BYTE_RUN1_SLACK >= LEAST_WRITE && BYTE_RUN1_SLACK >= BLOCK, "a run ending at count fits the slack");

// What a run of length bytes writes: whole blocks, and at least LEAST_WRITE.
inline size_t writtenBytes(size_t length)
{
    const size_t blocks = (length + BLOCK - 1) / BLOCK * BLOCK;
    return blocks < LEAST_WRITE ? LEAST_WRITE : blocks;
}

inline size_t room(const unsigned char* at, const unsigned char* capacityEnd)
{
    return static_cast<size_t>(capacityEnd - at);
}

// Unpacks whole runs while the reader's buffer holds a complete run and the run fits below count,
// with no further bounds checks. Runs are copied in 16-byte blocks, at least two; a block may
// write past its run's end (and a literal block read past its run's end, within the buffered
// run's 129 bytes), but never past capacity, and the next run overwrites those bytes.
size_t unpackBufferedRuns(FileReader& file, unsigned char* out, size_t i, size_t count, size_t capacity)
{
    const unsigned char* in = file.peek();
    const unsigned char* inLimit = in + file.buffered() - MAX_RUN_INPUT;
    unsigned char* at = out + i;
    unsigned char* const end = out + count;
    unsigned char* const capacityEnd = out + capacity;
    // Nothing is read once count is reached, not even a no-op control byte: the walk goes on from the
    // byte behind the run that completed the body, and a row-at-a-time caller must stop where a
    // single call would.
    while (in <= inLimit && at < end) {
        const unsigned control = *in;
        if (control < 128) {
            const size_t length = control + 1;
            if (length > static_cast<size_t>(end - at) || writtenBytes(length) > room(at, capacityEnd)) {
                break;
            }
            ++in;
            std::memcpy(at, in, BLOCK);
            std::memcpy(at + BLOCK, in + BLOCK, BLOCK);
            for (size_t k = LEAST_WRITE; k < length; k += BLOCK) {
                std::memcpy(at + k, in + k, BLOCK);
            }
            in += length;
            at += length;
        } else if (control > 128) {
            const size_t length = 257 - control;
            if (length > static_cast<size_t>(end - at) || writtenBytes(length) > room(at, capacityEnd)) {
                break;
            }
            unsigned char block[BLOCK];
            std::memset(block, in[1], BLOCK);
            in += 2;
            std::memcpy(at, block, BLOCK);
            std::memcpy(at + BLOCK, block, BLOCK);
            for (size_t k = LEAST_WRITE; k < length; k += BLOCK) {
                std::memcpy(at + k, block, BLOCK);
            }
            at += length;
        } else {
            ++in;
        }
    }
    file.consume(static_cast<size_t>(in - file.peek()));
    return static_cast<size_t>(at - out);
}

} // namespace

bool ByteRun1Unpacker::unpack(FileReader& file, unsigned char* out, size_t count, size_t capacity)
{
    size_t i = 0;
    bool nearTheEnd = false;
    while (i < count) {
        if (literalLeft != 0) {
            if (file.buffered() == 0 && !file.refill()) {
                return file.host().fail(MESSAGE_LITERAL_BYTE_UNREADABLE);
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
        if (file.buffered() > MAX_RUN_INPUT && !nearTheEnd) {
            const size_t before = i;
            i = unpackBufferedRuns(file, out, i, count, capacity);
            // No whole run fitted: the next one crosses count, or its blocks would cross capacity.
            nearTheEnd = i == before;
            continue;
        }
        nearTheEnd = false;
        unsigned char control;
        if (!file.readByte(control)) {
            return file.host().fail(MESSAGE_CONTROL_BYTE_UNREADABLE);
        }
        if (control < 128) {
            literalLeft = static_cast<size_t>(control) + 1;
        } else if (control > 128) {
            if (!file.readByte(repeatValue)) {
                return file.host().fail(MESSAGE_REPEAT_BYTE_UNREADABLE);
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
            return file.host().fail(MESSAGE_LITERAL_BYTE_UNREADABLE);
        }
        const size_t take = file.buffered() < literalLeft ? file.buffered() : literalLeft;
        file.consume(take);
        literalLeft -= take;
    }
    repeatLeft = 0;
    return true;
}
