// The Windows PNG writer, through Windows' own Imaging Component (WIC, which Wine implements too):
// the held rows go to its PNG encoder in one call, indexed at the picture's depth (the entries'
// alpha in its palette, which it writes as tRNS) or as 24-bit BGR or 32-bit BGRA, into a stream in memory; the finished file goes onto the output's stream with the pixel
// aspect put in as the native writer has it (WIC only writes a resolution in dots per metre).
#include "png_writer.h"

#include "png_sink.h"

#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

namespace {

// Releases a COM interface at the end of its scope.
template <class Interface>
struct Held {
    Interface* pointer = nullptr;
    ~Held()
    {
        if (pointer != nullptr) pointer->Release();
    }
    Interface** out() { return &pointer; }
    Interface* operator->() const { return pointer; }
};

// COM for this thread (each batch thread writes PNGs), undone when the write is over.
struct ComForThisThread {
    const bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    ~ComForThisThread()
    {
        if (started) CoUninitialize();
    }
};

bool failed(HRESULT result, const char* step, std::string& why)
{
    if (SUCCEEDED(result)) return false;
    char text[96];
    std::snprintf(text, sizeof text, "the Imaging Component failed to %s (0x%08lX)", step,
                  static_cast<unsigned long>(result));
    why = text;
    return true;
}

uint32_t bigEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The CRC-32 that closes every PNG chunk (the polynomial of ISO 3309), over its type and data.
uint32_t chunkCrc(const unsigned char* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

const GUID& pixelFormatFor(const HeldPngPicture& picture)
{
    if (picture.colourType() == PNG_GREY) {
        switch (picture.sampleDepth()) {
        case 1: return GUID_WICPixelFormatBlackWhite;
        case 2: return GUID_WICPixelFormat2bppGray;
        case 4: return GUID_WICPixelFormat4bppGray;
        default: return GUID_WICPixelFormat8bppGray;
        }
    }
    if (!picture.indexed) return picture.alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    switch (picture.bitDepth()) {
    case 1: return GUID_WICPixelFormat1bppIndexed;
    case 2: return GUID_WICPixelFormat2bppIndexed;
    case 4: return GUID_WICPixelFormat4bppIndexed;
    default: return GUID_WICPixelFormat8bppIndexed;
    }
}

bool encode(HeldPngPicture& picture, IWICImagingFactory* factory, IStream* memory, std::string& why)
{
    Held<IWICBitmapEncoder> encoder;
    if (failed(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), "make a PNG encoder", why) ||
        failed(encoder->Initialize(memory, WICBitmapEncoderNoCache), "start the PNG", why)) {
        return false;
    }
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    if (failed(encoder->CreateNewFrame(frame.out(), options.out()), "make the picture's frame", why)) return false;
    if (options.pointer != nullptr) {
        // As natively: unfiltered colours from a colour map, the adaptive filters for deep pictures.
        PROPBAG2 option = {};
        option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI1;
        value.bVal = static_cast<BYTE>(picture.coloursFromMap || picture.indexed ? WICPngFilterNone : WICPngFilterAdaptive);
        options->Write(1, &option, &value);
    }
    // Grey samples or packed indices, as the native writer stores them.
    picture.prepareSamples();
    if (failed(frame->Initialize(options.pointer), "start the picture", why) ||
        failed(frame->SetSize(picture.width, picture.height), "size the picture", why)) {
        return false;
    }
    WICPixelFormatGUID format = pixelFormatFor(picture);
    if (failed(frame->SetPixelFormat(&format), "take the pixel format", why)) return false;
    if (!IsEqualGUID(format, pixelFormatFor(picture))) {
        why = "the Imaging Component offers no PNG of this pixel format";
        return false;
    }
    if (picture.colourType() == PNG_INDEXED) {
        WICColor colours[256];
        for (unsigned i = 0; i < picture.paletteEntries; ++i) {
            const unsigned char* entry = picture.palette + 3 * i;
            const WICColor alpha = picture.alpha ? picture.paletteAlpha[i] : 255;
            colours[i] = alpha << 24 | static_cast<WICColor>(entry[0]) << 16 | static_cast<WICColor>(entry[1]) << 8 | entry[2];
        }
        Held<IWICPalette> palette;
        if (failed(factory->CreatePalette(palette.out()), "make the palette", why) ||
            failed(palette->InitializeCustom(colours, picture.paletteEntries), "fill the palette", why) ||
            failed(frame->SetPalette(palette.pointer), "take the palette", why)) {
            return false;
        }
    } else if (picture.colourType() == PNG_RGB || picture.colourType() == PNG_RGBA) {
        const unsigned pixelBytes = picture.pixelBytes();
        for (uint32_t y = 0; y < picture.height; ++y) {
            unsigned char* pixel = picture.row(y);
            for (uint32_t x = 0; x < picture.width; ++x, pixel += pixelBytes) {
                const unsigned char red = pixel[0];
                pixel[0] = pixel[2];
                pixel[2] = red;
            }
        }
    }
    const uint64_t bytes = static_cast<uint64_t>(picture.stride) * (picture.height - 1) + picture.sampleRowBytes();
    if (bytes > 0xFFFFFFFFu) {
        why = "the picture is too large for the Imaging Component";
        return false;
    }
    return !failed(frame->WritePixels(picture.height, static_cast<UINT>(picture.stride), static_cast<UINT>(bytes),
                                      picture.row(0)),
                   "take the rows", why) &&
           !failed(frame->Commit(), "finish the picture", why) && !failed(encoder->Commit(), "finish the PNG", why);
}

// Copies the finished file chunk by chunk, with the pixel aspect as the native writer gives it
// (unit unknown, right after the header) in place of any pHYs the encoder wrote.
bool copyWithAspect(const unsigned char* png, size_t size, const HeldPngPicture& picture, WriteBehind& stream,
                    std::string& why)
{
    if (size < sizeof PNG_SIGNATURE || std::memcmp(png, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) {
        why = "the Imaging Component wrote no PNG";
        return false;
    }
    stream.append(png, sizeof PNG_SIGNATURE);
    for (size_t at = sizeof PNG_SIGNATURE; at < size;) {
        const uint64_t length = size - at >= 8 ? bigEndian32(png + at) : UINT64_MAX;
        if (length > size - at - 8 || size - at - 8 - length < 4) {
            why = "the Imaging Component wrote a broken PNG";
            return false;
        }
        const size_t whole = 12 + static_cast<size_t>(length);
        if (std::memcmp(png + at + 4, "pHYs", 4) != 0) stream.append(png + at, whole);
        if (std::memcmp(png + at + 4, "IHDR", 4) == 0 && picture.hasAspect()) {
            unsigned char chunk[4 + 4 + 9 + 4];
            putBigEndian32(chunk, 9);
            std::memcpy(chunk + 4, "pHYs", 4);
            picture.aspectChunkData(chunk + 8);
            putBigEndian32(chunk + 17, chunkCrc(chunk + 4, 13));
            stream.append(chunk, sizeof chunk);
        }
        at += whole;
    }
    return true;
}

} // namespace

bool writePng(HeldPngPicture& picture, WriteBehind& stream, std::string& why)
{
    ComForThisThread com;
    Held<IWICImagingFactory> factory;
    if (failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out())),
               "start", why)) {
        return false;
    }
    Held<IStream> memory;
    if (failed(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()), "make a stream in memory", why) ||
        !encode(picture, factory.pointer, memory.pointer, why)) {
        return false;
    }
    HGLOBAL global = nullptr;
    STATSTG status = {};
    if (failed(GetHGlobalFromStream(memory.pointer, &global), "hand over the PNG", why) ||
        failed(memory->Stat(&status, STATFLAG_NONAME), "hand over the PNG", why)) {
        return false;
    }
    const unsigned char* png = static_cast<const unsigned char*>(GlobalLock(global));
    if (png == nullptr) {
        why = "the Imaging Component's PNG cannot be read";
        return false;
    }
    const bool copied = copyWithAspect(png, static_cast<size_t>(status.cbSize.QuadPart), picture, stream, why);
    GlobalUnlock(global);
    return copied;
}

std::string pngLibraryVersions()
{
    return "Windows Imaging Component";
}
