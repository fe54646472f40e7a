// The clipboard side of Copy: the bitmap written into a moveable global block, which the
// clipboard owns once SetClipboardData has taken it.
#include "picture_copy.h"

#include "clipboard_bitmap.h"
#include "decoder_messages.h"
#include "global_records.h"
#include "message_box.h"

#include <cstdint>

namespace {

void copyFailed(const char* text)
{
    messageBox(NULL, text, CAPTION_ERROR, BoxIcon::Error);
}

// The bitmap in a block of its own; null when there is no room for it.
HGLOBAL bitmapBlock(const RgbPicture& picture, AspectFactors aspect, uint64_t bytes)
{
    if (bytes > SIZE_MAX) {
        return NULL;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes));
    if (block == NULL) {
        return NULL;
    }
    void* at = GlobalLock(block);
    if (at == nullptr) {
        GlobalFree(block);
        return NULL;
    }
    writeClipboardBitmap(picture, aspect, static_cast<unsigned char*>(at));
    GlobalUnlock(block);
    return block;
}

}  // namespace

void copyPictureToClipboard(HWND window)
{
    if (!isLoaded()) {
        return;
    }
    // At full size even while the whole picture is shown reduced.
    const RgbPicture picture = shownPicture();
    const AspectFactors aspect = shownAspect();
    const uint64_t bytes = clipboardBitmapBytes(picture, aspect);
    if (bytes == 0) {
        return;
    }
    HGLOBAL block = bitmapBlock(picture, aspect, bytes);
    if (block == NULL) {
        copyFailed("Not enough memory to copy the picture!");
        return;
    }
    if (!OpenClipboard(window)) {
        GlobalFree(block);
        copyFailed("The clipboard is in use by another program!");
        return;
    }
    EmptyClipboard();
    const bool taken = SetClipboardData(CF_DIB, block) != NULL;
    CloseClipboard();
    if (!taken) {
        GlobalFree(block);
        copyFailed("The picture could not be put on the clipboard!");
    }
}
