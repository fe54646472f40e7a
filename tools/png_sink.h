// The PNG encoder, through libpng: 8-bit RGB rows, with the pixel aspect (pHYs) when the header
// gives both xAspect and yAspect.
#pragma once

#include "encoding_sink.h"

#include <string>

struct PngState;

class PngSink : public EncodingSink {
public:
    explicit PngSink(WriteBehind& byteStream) : EncodingSink(byteStream) {}
    ~PngSink() override;

    void startPicture(const BitmapHeader& header) override;
    unsigned char* rowSpace(size_t) override { return nullptr; }
    void takeRow(const unsigned char* row) override;
    bool finish() override;

private:
    PngState* png = nullptr;
};

// The libraries the encoder writes with and their versions, for --version.
std::string pngLibraryVersions();
