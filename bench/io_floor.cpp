// brackwen-io-floor INPUT OUTPUT WIDTH HEIGHT PLANES: everything brackwen-convert does except decoding.
// Reads the file, allocates and fills buffers of the sizes of bodyData and rgbData the way the decoder
// allocates them, and writes a PPM of the picture's size beside OUTPUT and renames it into place. Its
// time is the least any whole-buffer converter can take on this machine; the comparison table shows it.
#include "decoder_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: brackwen-io-floor INPUT OUTPUT WIDTH HEIGHT PLANES\n", stderr);
        return 2;
    }
    const uint64_t width = std::strtoull(argv[3], nullptr, 10);
    const uint64_t height = std::strtoull(argv[4], nullptr, 10);
    const uint64_t planes = std::strtoull(argv[5], nullptr, 10);
    const uint64_t bodyBytes = height * planes * ((width + 15) / 16 * 2);
    const uint64_t stride = 3 * width + width % 4;

    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) return 1;
    DecoderHost& memory = standardHost();
    unsigned char* body = memory.allocateBuffer(bodyBytes);
    unsigned char* rgb = memory.allocateBuffer(height * stride);
    if (body == nullptr || rgb == nullptr) return 1;
    // The file's bytes go to the start of the body buffer; every other byte of both buffers is
    // written once, as the unpacker and the conversion write them.
    const size_t got = std::fread(body, 1, static_cast<size_t>(bodyBytes), in);
    std::fclose(in);
    std::memset(body + got, got != 0 ? body[0] : 0, static_cast<size_t>(bodyBytes - got));
    std::memset(rgb, body[bodyBytes / 2], static_cast<size_t>(height * stride));

    // Renaming over a device or a pipe would replace it with a plain file.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(argv[2], error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::fprintf(stderr, "brackwen-io-floor: %s is not a regular file\n", argv[2]);
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return 1;
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    std::fprintf(out, "P6\n%llu %llu\n255\n", static_cast<unsigned long long>(width),
                 static_cast<unsigned long long>(height));
    for (uint64_t row = height; row-- > 0;) std::fwrite(rgb + row * stride, 1, static_cast<size_t>(3 * width), out);
    const bool written = std::fclose(out) == 0 && std::rename(temporary.c_str(), argv[2]) == 0;
    memory.freeBuffer(body);
    memory.freeBuffer(rgb);
    return written ? 0 : 1;
}
