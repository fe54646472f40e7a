// The decoder's side of its host (the limit, the box and trace helpers) and the plain programs'
// host: boxes on standard error, the trace on standard output, memory from malloc.
#include "decoder_host.h"

#include "box_line.h"
#include "decoder_messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The C runtime on Windows leaves standard output unbuffered when it is a device (a console, NUL)
// and then writes it a character at a time: about 0.4 ms a line under Wine, more than a whole
// picture takes to decode. With a buffer each line goes out in one write, at its flush.
void prepareStandardOutput()
{
#if defined(_WIN32)
    static const bool prepared = std::setvbuf(stdout, nullptr, _IOFBF, 4096) == 0;
    (void)prepared;
#endif
}

} // namespace

void DecoderHost::showBox(const char* text, const char* caption, BoxIcon)
{
    const std::string line = boxLine(text, caption);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void DecoderHost::writeTraceLine(const char* line)
{
    prepareStandardOutput();
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void* DecoderHost::allocate(size_t bytes, bool cleared)
{
    return cleared ? std::calloc(bytes, 1) : std::malloc(bytes);
}

void DecoderHost::release(void* block)
{
    std::free(block);
}

bool DecoderHost::fail(const char* text)
{
    showBox(text, CAPTION_ERROR, BoxIcon::Error);
    return false;
}

void DecoderHost::trace(const char* text)
{
    writeTraceLine(text);
}

void DecoderHost::trace(const char* text, const char* value)
{
    writeTraceLine((std::string(text) + value).c_str());
}

void DecoderHost::trace(const char* text, uint32_t number, const char* suffix)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(number));
    writeTraceLine((std::string(text) + digits + suffix).c_str());
}

void DecoderHost::traceEmptyLine()
{
    writeTraceLine("");
}

bool DecoderHost::allows(uint64_t size)
{
    if (size > MAX_BUFFER_BYTES) {
        return false;
    }
    if (size > bufferLimit) {
        ++refused;
        return false;
    }
    return true;
}

unsigned char* DecoderHost::allocateBuffer(uint64_t size)
{
    if (!allows(size)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(allocate(size == 0 ? 1 : static_cast<size_t>(size), false));
}

unsigned char* DecoderHost::allocateClearedBuffer(uint64_t size)
{
    if (!allows(size)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(allocate(size == 0 ? 1 : static_cast<size_t>(size), true));
}

DecoderHost& standardHost()
{
    static DecoderHost host;
    return host;
}
