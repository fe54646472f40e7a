// The PNG reader of the Windows tests: the header facts from the file's chunks, the pixels through
// the Imaging Component's PNG decoder, converted to 32-bit BGRA (which every format reaches) and
// turned to RGB and alpha.
#include "png_reading.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

namespace {

// The caller guarantees four bytes from at. The casts keep the shifts unsigned; 00 00 01 40 gives
// 320.
uint32_t bigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

bool readChunks(const std::vector<uint8_t>& file, ReadPng& result)
{
    if (file.size() < 8 || file[0] != 0x89 || file[1] != 'P') return false;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian32(file, at);
        if (length > file.size() - at - 12) return false;
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const size_t data = at + 8;
        if (type == "IHDR" && length >= 13) {
            result.width = bigEndian32(file, data);
            result.height = bigEndian32(file, data + 4);
            result.bitDepth = file[data + 8];
            result.colourType = file[data + 9];
            result.indexed = file[data + 9] == 3;
            result.grey = file[data + 9] == 0;
        } else if (type == "PLTE") {
            result.paletteEntries = length / 3;
        } else if (type == "tRNS") {
            result.hasTransparency = true;
            result.transparencyBytes = length;
        } else if (type == "pHYs" && length >= 9) {
            result.hasAspect = true;
            result.xPerUnit = bigEndian32(file, data);
            result.yPerUnit = bigEndian32(file, data + 4);
            result.aspectInMetres = file[data + 8] == 1;
        }
        at += 12 + length;
    }
    return result.width != 0;
}

// Owns one COM reference and releases it at scope end, so every return from decodePixels() drops
// its interfaces before readPng() calls CoUninitialize().
template <class Interface>
struct Held {
    Interface* pointer = nullptr;
    ~Held()
    {
        if (pointer != nullptr) pointer->Release();
    }
};

// Each step's result, so a failure says which step it was.
HRESULT decodePixels(const std::string& path, ReadPng& result, int& step)
{
    Held<IWICImagingFactory> factory;
    Held<IWICBitmapDecoder> decoder;
    Held<IWICBitmapFrameDecode> frame;
    Held<IWICFormatConverter> converter;
    std::wstring widePath(path.begin(), path.end());
    HRESULT status = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&factory.pointer));
    if (SUCCEEDED(status) && ++step) {
        status = factory.pointer->CreateDecoderFromFilename(widePath.c_str(), nullptr, GENERIC_READ,
                                                           WICDecodeMetadataCacheOnDemand, &decoder.pointer);
    }
    if (SUCCEEDED(status) && ++step) status = decoder.pointer->GetFrame(0, &frame.pointer);
    if (SUCCEEDED(status) && ++step) status = factory.pointer->CreateFormatConverter(&converter.pointer);
    if (SUCCEEDED(status) && ++step) {
        status = converter.pointer->Initialize(frame.pointer, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
    }
    const UINT stride = 4 * result.width;
    std::vector<uint8_t> bgra(static_cast<size_t>(stride) * result.height);
    if (SUCCEEDED(status) && ++step) {
        status = converter.pointer->CopyPixels(nullptr, stride, static_cast<UINT>(bgra.size()), bgra.data());
    }
    result.pixels.resize(bgra.size() / 4 * 3);
    result.alpha.resize(bgra.size() / 4);
    for (size_t i = 0, o = 0; i + 3 < bgra.size(); i += 4, o += 3) {
        result.pixels[o] = bgra[i + 2];
        result.pixels[o + 1] = bgra[i + 1];
        result.pixels[o + 2] = bgra[i];
        result.alpha[i / 4] = bgra[i + 3];
    }
    return status;
}

} // namespace

ReadPng readPng(const std::string& path)
{
    ReadPng result;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which readChunks() rejects by its size.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!readChunks(file, result)) {
        result.error = "not a PNG: " + path;
        return result;
    }
    // Success includes COM already running in this mode, which still needs its matching
    // CoUninitialize(). A failure, such as a thread already set to another mode, must not be
    // balanced.
    const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    int step = 0;
    const HRESULT status = decodePixels(path, result, step);
    if (FAILED(status)) {
        // Room enough: step is one digit and the status eight hex digits, about 21 characters.
        char text[64];
        std::snprintf(text, sizeof text, " (step %d: 0x%08lX)", step, static_cast<unsigned long>(status));
        result.error = "the Imaging Component cannot decode " + path + text;
    }
    if (comStarted) CoUninitialize();
    return result;
}
