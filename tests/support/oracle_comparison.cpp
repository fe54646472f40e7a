// The record against the reference decoder, field by field and buffer by buffer, for the unit
// tests, the fuzz target and the Windows build's check.
#include "oracle_comparison.h"

#include <sstream>

namespace {

// The first byte where two buffers of one size differ, with its row when the rows have a stride.
void describeFirstDifference(std::ostringstream& out, const char* name, const unsigned char* got,
                             const std::vector<uint8_t>& wanted, size_t stride)
{
    // The loop takes its bound from wanted alone, so got must hold at least wanted.size() bytes.
    // The calls below compare the sizes first and come here once they agree.
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (got[i] != wanted[i]) {
            out << name << " byte " << i;
            // A stride of 0 marks a buffer without rows, and testing for it also keeps the
            // division by zero away. With a stride of 12, byte 15 is reported as buffer row 1,
            // byte 3, in the order the buffer stores its rows.
            if (stride != 0) out << " (buffer row " << i / stride << ", byte " << i % stride << ")";
            out << " is " << int(got[i]) << ", the reference " << int(wanted[i]) << "; ";
            return;
        }
    }
}

}  // namespace

// The header fields are compared by value, then each buffer in turn: presence and size first,
// bytes once those agree. One call can report several fields and buffers, so a wrong width does
// not hide a wrong colour map.
std::string recordDifference(const IlbmImage& image, const OracleOutcome& expected)
{
    const OracleRecord& r = expected.record;
    std::ostringstream out;
    // Signed members are cast so that one loop can compare the whole table as 32-bit patterns. A
    // viewMode of -1 would therefore appear in the message as 4294967295.
    const struct {
        const char* name;
        uint32_t got;
        uint32_t wanted;
    } fields[] = {
        {"width", image.width, r.width},
        {"height", image.height, r.height},
        {"x", static_cast<uint32_t>(image.x), r.x},
        {"y", static_cast<uint32_t>(image.y), r.y},
        {"bitplanes", image.bitplanes, r.bitplanes},
        {"numColours", image.numColours, r.numColours},
        {"masking", image.masking, r.masking},
        {"compression", image.compression, r.compression},
        {"pad", image.pad, r.pad},
        {"transColour", image.transColour, r.transColour},
        {"xAspect", image.xAspect, r.xAspect},
        {"yAspect", image.yAspect, r.yAspect},
        {"pageWidth", static_cast<uint32_t>(image.pageWidth), r.pageWidth},
        {"pageHeight", static_cast<uint32_t>(image.pageHeight), r.pageHeight},
        {"viewMode", static_cast<uint32_t>(image.viewMode), static_cast<uint32_t>(r.viewMode)},
    };
    for (const auto& field : fields) {
        if (field.got != field.wanted) out << field.name << " " << field.got << ", the reference " << field.wanted << "; ";
    }

    // A null pointer and an empty buffer are different states, so presence and size are both
    // compared.
    if ((image.colourMap != nullptr) != r.hasColourMap || image.colourMapSize != r.colourMap.size()) {
        out << "colourMap of " << image.colourMapSize << " bytes" << (image.colourMap ? "" : " (none)")
            << ", the reference " << r.colourMap.size() << (r.hasColourMap ? "" : " (none)") << "; ";
    } else if (image.colourMapSize != 0) {
        describeFirstDifference(out, "colourMap", image.colourMap, r.colourMap, 0);
    }

    if ((image.bodyData != nullptr) != r.hasBody || image.bodySize != r.bodyData.size()) {
        out << "bodySize " << image.bodySize << (image.bodyData ? "" : " (none)") << ", the reference "
            << r.bodyData.size() << (r.hasBody ? "" : " (none)") << "; ";
    } else if (expected.result && image.bodySize != 0) {
        describeFirstDifference(out, "bodyData", image.bodyData, r.bodyData, 0);
    }

    if (image.isLoaded() != r.hasRgb) {
        out << "isLoaded " << image.isLoaded() << ", the reference " << r.hasRgb << "; ";
    } else if (r.hasRgb) {
        if (image.rgbWidth != r.rgbWidth || image.rgbHeight != r.rgbHeight) {
            out << "RGB picture " << image.rgbWidth << " x " << image.rgbHeight << ", the reference " << r.rgbWidth
                << " x " << r.rgbHeight << "; ";
        } else if (image.rgbRowStride() * image.rgbHeight != r.rgbData.size()) {
            // Equal dimensions do not settle the buffer's size, because the row stride counts too.
            // Without this branch the byte comparison could read past the end of a smaller
            // picture.
            out << "RGB picture of " << image.rgbRowStride() * image.rgbHeight << " bytes, the reference "
                << r.rgbData.size() << "; ";
        } else {
            describeFirstDifference(out, "rgbData", image.rgbData, r.rgbData, image.rgbRowStride());
        }
    }
    return out.str();
}
