// The one way the decoder and the palette export report a failure to the user: a modal box with
// an OK button and no owner window. The viewer links the MessageBoxA version, native tools the
// standard-error one, the unit tests a recorder.
#pragma once

enum class BoxIcon { Error, Warning, Information };

void showMessageBox(const char* text, const char* caption, BoxIcon icon);
