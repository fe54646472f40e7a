// The viewer's host: the decoder's boxes shown where they arise, as every other box of the viewer.
#include "viewer_host.h"

#include "message_box.h"

void ViewerHost::showBox(const char* text, const char* caption, BoxIcon icon)
{
    messageBox(NULL, text, caption, icon);
}
