// The palette export into an output of the program's own, as the viewer gives it one next to the
// picture: the records handed over, the one box of a failure at each step (creating the file, a
// record, closing it) and nothing tried past a failed step.
#include "decoder_messages.h"
#include "ilbm_builder.h"
#include "ilbm_image.h"
#include "palette_output.h"
#include "picture_fixtures.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr size_t NEVER = SIZE_MAX;

// Keeps what it is given; fails where it is told to.
class RecordingOutput : public PaletteOutput {
public:
    bool failCreate = false;
    size_t failingWrite = NEVER;  // counted from 0
    bool failFinish = false;

    bool created = false;
    bool finished = false;
    size_t writes = 0;
    Bytes bytes;

    bool create() override
    {
        created = true;
        return !failCreate;
    }
    bool write(const unsigned char* data, size_t size) override
    {
        if (writes++ == failingWrite) {
            return false;
        }
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool finish() override
    {
        finished = true;
        return !failFinish;
    }
};

TEST(PaletteOutput, EachStepAndItsFailure)
{
    struct Case {
        const char* name;
        uint8_t planes;
        bool failCreate;
        size_t failingWrite;
        bool failFinish;
        bool result;
        const char* box;  // null: none
        size_t bytesKept;
        bool created;
        bool finished;
    };
    const Case cases[] = {
        {"written whole", 4, false, NEVER, false, true, nullptr, 32, true, true},
        {"refused, 5 planes", 5, false, NEVER, false, false, MESSAGE_EXPORT_REFUSED, 0, false, false},
        {"cannot be created", 4, true, NEVER, false, false, MESSAGE_EXPORT_OPEN_FAILED, 0, true, false},
        {"the fourth record fails", 4, false, 3, false, false, MESSAGE_EXPORT_WRITE_FAILED, 6, true, false},
        {"the close fails", 4, false, NEVER, true, false, MESSAGE_EXPORT_WRITE_FAILED, 32, true, true},
    };
    const Bytes map = rampColourMap(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        IlbmImage image(host);
        const Bytes file = IlbmBuilder()
                               .bmhd(bitmapHeader(4, 1, c.planes))
                               .cmap(map)
                               .body(Bytes(size_t(c.planes) * 2, 0))
                               .bytes();
        ASSERT_TRUE(loadCaptured(image, file).result);
        RecordingOutput output;
        output.failCreate = c.failCreate;
        output.failingWrite = c.failingWrite;
        output.failFinish = c.failFinish;
        EXPECT_EQ(image.exportPalette(output), c.result);
        if (c.box == nullptr) {
            EXPECT_TRUE(host.boxes.empty());
        } else {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, c.box);
            EXPECT_EQ(host.boxes[0].caption, "Error");
            EXPECT_EQ(host.boxes[0].icon, BoxIcon::Error);
        }
        EXPECT_EQ(output.created, c.created);
        EXPECT_EQ(output.finished, c.finished);
        ASSERT_EQ(output.bytes.size(), c.bytesKept);
        for (size_t i = 0; i < c.bytesKept / 2; ++i) {
            EXPECT_EQ(output.bytes[2 * i], map[3 * i] >> 4);
            EXPECT_EQ(output.bytes[2 * i + 1], (map[3 * i + 1] & 0xF0) | (map[3 * i + 2] >> 4));
        }
    }
}

}  // namespace
