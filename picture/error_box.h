// The one way the decoder and the palette export report a failure to the user: a modal box with
// an OK button and no owner window. The viewer links the MessageBoxA version, native tools the
// standard-error one, the unit tests a recorder.
#pragma once

#include "decoder_messages.h"

enum class BoxIcon { Error, Warning, Information };

void showMessageBox(const char* text, const char* caption, BoxIcon icon);

// A failure reported where it is detected: text in an error box captioned "Error". The false is
// for the caller to pass up without a box of its own.
inline bool failWithBox(const char* text)
{
    showMessageBox(text, CAPTION_ERROR, BoxIcon::Error);
    return false;
}
