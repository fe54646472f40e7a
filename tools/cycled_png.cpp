// The APNG writer of --cycle: frame times from the cycling rule (each frame at a step, never closer
// than MIN_FRAME_MICROSECONDS to the one before), delays as differences of the frame times
// rounded to whole milliseconds, so no delay's rounding adds up over the frames; rows unfiltered
// and deflated by zlib, written to an OutputFile that appears whole or not at all.
#include "cycled_png.h"

#include "cycled_picture.h"
#include "ilbm_image.h"
#include "output_file.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace {

void putWord32(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

void putWord16(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value >> 8);
    out[1] = static_cast<unsigned char>(value);
}

class ApngWriter {
public:
    ApngWriter(IlbmImage& record, OutputFile& output) : image(record), file(output) {}
    ~ApngWriter()
    {
        delete[] rows;
        delete[] packed;
    }
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Room for the whole picture's filtered rows and their deflated form.
    bool allocate()
    {
        width = image.rgbWidth;
        height = image.rgbHeight;
        rowBytes = 1 + 3 * static_cast<uint64_t>(width);
        const uint64_t all = rowBytes * height;
        const uLong bound = all <= 0xFFFFFFFFu ? compressBound(static_cast<uLong>(all)) : 0;
        if (bound == 0 || bound > SIZE_MAX) return false;
        rows = new (std::nothrow) unsigned char[static_cast<size_t>(all)];
        packed = new (std::nothrow) unsigned char[bound];
        packedRoom = bound;
        return rows != nullptr && packed != nullptr;
    }

    bool chunk(const char* type, const unsigned char* data, size_t size)
    {
        unsigned char head[8];
        putWord32(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size != 0) crc = crc32(crc, data, static_cast<uInt>(size));
        unsigned char tail[4];
        putWord32(tail, static_cast<uint32_t>(crc));
        return file.write(head, 8) && (size == 0 || file.write(data, size)) && file.write(tail, 4);
    }

    bool header(uint32_t frames)
    {
        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char ihdr[13];
        putWord32(ihdr, width);
        putWord32(ihdr + 4, height);
        ihdr[8] = 8;   // bits per sample
        ihdr[9] = 2;   // truecolour: a palette could not follow the cycled colours
        ihdr[10] = ihdr[11] = ihdr[12] = 0;
        if (!file.write(signature, 8) || !chunk("IHDR", ihdr, sizeof ihdr)) return false;
        if (frames < 2) return true;
        unsigned char actl[8];
        putWord32(actl, frames);
        putWord32(actl + 4, 0);  // played over and over
        return chunk("acTL", actl, sizeof actl);
    }

    // One frame: the band of picture rows top..top + count - 1 (top row 0), shown for delay.
    bool frame(bool animated, uint32_t top, uint32_t count, uint32_t delayNumerator, uint32_t delayDenominator)
    {
        for (uint32_t r = 0; r < count; ++r) {
            unsigned char* out = rows + r * rowBytes;
            out[0] = 0;  // no filter
            const uint32_t held = height - 1 - (top + r);
            std::memcpy(out + 1, image.rgbData + held * image.rgbRowStride(), static_cast<size_t>(rowBytes - 1));
        }
        uLongf packedSize = packedRoom;
        if (compress2(packed, &packedSize, rows, static_cast<uLong>(rowBytes * count), 6) != Z_OK) return false;
        if (animated) {
            unsigned char fctl[26];
            putWord32(fctl, sequence++);
            putWord32(fctl + 4, width);
            putWord32(fctl + 8, count);
            putWord32(fctl + 12, 0);
            putWord32(fctl + 16, top);
            putWord16(fctl + 20, delayNumerator);
            putWord16(fctl + 22, delayDenominator);
            fctl[24] = 0;  // dispose: none, the rows stay for the next frame
            fctl[25] = 0;  // blend: source
            if (!chunk("fcTL", fctl, sizeof fctl)) return false;
        }
        if (framesWritten++ == 0) return chunk("IDAT", packed, packedSize);
        // fdAT: the sequence number, then the frame's zlib stream, in a block of its own.
        unsigned char* data = new (std::nothrow) unsigned char[packedSize + 4];
        if (data == nullptr) return false;
        putWord32(data, sequence++);
        std::memcpy(data + 4, packed, packedSize);
        const bool written = chunk("fdAT", data, packedSize + 4);
        delete[] data;
        return written;
    }

    bool end() { return chunk("IEND", nullptr, 0); }

private:
    IlbmImage& image;
    OutputFile& file;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t rowBytes = 0;
    unsigned char* rows = nullptr;
    unsigned char* packed = nullptr;
    uLong packedRoom = 0;
    uint32_t sequence = 0;
    uint32_t framesWritten = 0;
};

// The frame times: 0, then each next step, but never within MIN_FRAME_MICROSECONDS of the frame
// before; the frames end at duration or at MAX_CYCLE_FRAMES.
uint64_t nextFrame(const CycledPicture& cycled, uint64_t start)
{
    const uint64_t step = cycled.nextChange(start);
    const uint64_t soonest = start + MIN_FRAME_MICROSECONDS;
    return step > soonest ? step : soonest;
}

uint32_t frameCount(const CycledPicture& cycled, uint64_t duration)
{
    uint32_t frames = 1;
    for (uint64_t t = nextFrame(cycled, 0); t < duration && frames < MAX_CYCLE_FRAMES; t = nextFrame(cycled, t)) {
        ++frames;
    }
    return frames;
}

uint64_t roundedMilliseconds(uint64_t microseconds)
{
    return (microseconds + 500) / 1000;
}

// A delay in milliseconds as fcTL's fraction: milliseconds while they fit 16 bits, else tenths of
// a second (at most an hour's 36000).
void delayFraction(uint64_t milliseconds, uint32_t& numerator, uint32_t& denominator)
{
    if (milliseconds <= 0xFFFF) {
        numerator = static_cast<uint32_t>(milliseconds);
        denominator = 1000;
    } else {
        numerator = static_cast<uint32_t>((milliseconds + 50) / 100);
        denominator = 10;
    }
}

bool writeFrames(IlbmImage& image, CycledPicture& cycled, bool cycling, uint64_t duration, OutputFile& file)
{
    ApngWriter writer(image, file);
    if (!writer.allocate()) return false;
    const uint32_t frames = cycling ? frameCount(cycled, duration) : 1;
    if (!writer.header(frames)) return false;
    uint64_t start = 0;
    ChangedRows band = {0, image.rgbHeight};
    for (uint32_t f = 0; f < frames; ++f) {
        const uint64_t next = f + 1 < frames ? nextFrame(cycled, start) : duration;
        uint32_t numerator, denominator;
        delayFraction(roundedMilliseconds(next) - roundedMilliseconds(start), numerator, denominator);
        // rgbData's rows run bottom first; the frame's top row is the band's highest.
        const uint32_t top = image.rgbHeight - (band.first + band.count);
        if (!writer.frame(frames > 1, top, band.count, numerator, denominator)) return false;
        if (f + 1 < frames) {
            start = next;
            cycled.showAt(image, start, band);
            // A frame with nothing changed still holds a row (the top one), as a frame must.
            if (band.count == 0) band = {image.rgbHeight - 1, 1};
        }
    }
    return writer.end();
}

} // namespace

bool parseCycleSeconds(const std::string& text, uint64_t& microseconds)
{
    uint64_t whole = 0, fraction = 0, scale = 1000000;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 5; ++i) whole = whole * 10 + (text[i] - '0');
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
        size_t digits = 0;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6; ++i, ++digits) {
            scale /= 10;
            fraction += static_cast<uint64_t>(text[i] - '0') * scale;
        }
        if (digits == 0) return false;
    }
    if (i != text.size()) return false;
    microseconds = whole * 1000000 + fraction;
    return microseconds > 0 && microseconds <= MAX_CYCLE_MICROSECONDS;
}

bool writeCycledPng(IlbmImage& image, uint64_t duration, const std::string& output, ConversionFailure& failure)
{
    CycledPicture cycled(image.host());
    const bool cycling = cycled.start(image);
    OutputFile file;
    if (!file.create(output)) {
        failure.set(output, ConverterText::CREATE_FAILED, file.error());
        return false;
    }
    if (!writeFrames(image, cycled, cycling, duration, file)) {
        failure.set(output, ConverterText::WRITE_FAILED, file.error());
        file.discard();
        return false;
    }
    if (!file.putInPlace()) {
        failure.set(output, ConverterText::PLACE_FAILED, file.error());
        return false;
    }
    return true;
}
