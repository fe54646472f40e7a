// The viewer's memory natively, on its heap placement: the kept blocks' rule (the two freed last
// handed out again for about their size, never as a cleared block), and a picture's buffers going
// back whole when the record is released on it.
#include "ilbm_image.h"
#include "viewer_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t MIB = size_t{1} << 20;

TEST(ViewerMemory, KeepsTheLargeBlocksFreedLastForAboutTheirSize)
{
    ViewerMemory memory;
    unsigned char* body = memory.allocateBuffer(10 * MIB);
    unsigned char* picture = memory.allocateBuffer(24 * MIB);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(picture, nullptr);
    std::fill(body, body + 10 * MIB, static_cast<unsigned char>(0xAB));
    memory.freeBuffer(body);
    memory.freeBuffer(picture);

    // Requests no kept block serves: fresh blocks, held to the end so the kept ones stay as they are.
    struct Case {
        const char* name;
        size_t bytes;
        bool cleared;
    };
    const Case freshCases[] = {
        {"more than the larger one holds", 25 * MIB, false},
        {"less than half the smaller one", 4 * MIB + MIB / 2, false},
        {"a cleared block is never a kept one", 10 * MIB, true},
    };
    std::vector<unsigned char*> held;
    for (const Case& c : freshCases) {
        SCOPED_TRACE(c.name);
        unsigned char* block = c.cleared ? memory.allocateClearedBuffer(c.bytes) : memory.allocateBuffer(c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_NE(block, body);
        EXPECT_NE(block, picture);
        if (c.cleared) {
            EXPECT_EQ(std::count(block, block + c.bytes, 0), static_cast<long>(c.bytes));
        }
        held.push_back(block);
    }
    // The smallest kept block that holds the size and is at most twice it.
    EXPECT_EQ(memory.allocateBuffer(9 * MIB), body);
    EXPECT_EQ(memory.allocateBuffer(13 * MIB), picture);
    memory.freeBuffer(body);
    memory.freeBuffer(picture);
    for (unsigned char* block : held) {
        memory.freeBuffer(block);
    }
}

TEST(ViewerMemory, ARecordOnItLoadsAndReleasesAgainAndAgain)
{
    ViewerMemory memory;
    memory.setLimit(64 * MIB);
    IlbmImage image(memory);
    for (int round = 0; round < 3; ++round) {
        unsigned char* map = memory.allocateClearedBuffer(768);
        image.storeColourMap(map, 768);
        image.storeBodyData(memory.allocateBuffer(5 * MIB), 5 * MIB);
        image.storeRgbData(memory.allocateBuffer(6 * MIB), 1024, 2048);
        ASSERT_TRUE(image.isLoaded());
        image.release();
        EXPECT_FALSE(image.isLoaded());
    }
    EXPECT_EQ(memory.allocateBuffer(65 * MIB), nullptr);
    EXPECT_EQ(memory.refusals(), 1u);
}

}  // namespace
