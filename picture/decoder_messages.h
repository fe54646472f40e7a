// Every text the decoder and the palette export show in a box, each spelt once here and named for
// the failure it reports; the site that detects a failure picks its text. The texts are the
// program's own, word for word (spelling included), and users know them.
#pragma once

constexpr char CAPTION_ERROR[] = "Error";

// The IFF walk.
constexpr char MESSAGE_OPEN_FAILED[] = "Failed to open the Amiga IFF file!";
constexpr char MESSAGE_FORM_UNREADABLE[] = "Unable to read the IFF file's 'FORM' bytes!";
constexpr char MESSAGE_NOT_IFF[] = "This file is not a proper IFF format file!";
constexpr char MESSAGE_FORM_LENGTH_UNREADABLE[] = "Failed to read the IFF Form's Length!";
constexpr char MESSAGE_FORM_TYPE_UNREADABLE[] = "Unable to read the IFF file's Form Type!";
// A form type other than ILBM: the text and the caption are made around the type read.
constexpr char MESSAGE_OTHER_FORM_TYPE_BEFORE[] = "This program cannot read ";
constexpr char MESSAGE_OTHER_FORM_TYPE_AFTER[] = " format IFF files!";
constexpr char CAPTION_OTHER_FORM_TYPE[] = "IFF TYPE: ";
constexpr char MESSAGE_CHUNK_ID_UNREADABLE[] = "Unable to read the next IFF header chunk!";
constexpr char MESSAGE_CHUNK_LENGTH_UNREADABLE[] = "Unable to read the IFF file's chunk length!";

// The BMHD, CMAP and CAMG readers; the colour-map message also serves the deep table of 24 planes.
constexpr char MESSAGE_HEADER_UNREADABLE[] = "Unable to read the ILBM file's bitmap header!";
constexpr char MESSAGE_HEADER_CORRUPTED[] = "Width, Height or Bitplane bytes are possibly corrupted!";
constexpr char MESSAGE_COLOUR_MAP_ALLOCATION[] = "Couldn't allocate memory for the Colour Map data!";
constexpr char MESSAGE_COLOUR_MAP_UNREADABLE[] = "Unable to read the ILBM file's Colour Map!";
constexpr char MESSAGE_CAMG_UNREADABLE[] = "Unable to read the IFF file's CAMG flag data!";

// The BODY, plain and ByteRun1-packed, and the RGB picture.
constexpr char MESSAGE_BODY_ALLOCATION[] = "Couldn't allocate RAM for the IFF image data!";
constexpr char MESSAGE_BODY_UNREADABLE[] = "Unable to load the IFF image data into allocated RAM!";
constexpr char MESSAGE_PACKED_BODY_ALLOCATION[] = "Couldn't allocate RAM for the packed IFF image data!";
constexpr char MESSAGE_CONTROL_BYTE_UNREADABLE[] = "Unable to read one of the compressed bytes!";
constexpr char MESSAGE_LITERAL_BYTE_UNREADABLE[] = "Unable to read a RAW byte into pack_buffer!";
constexpr char MESSAGE_REPEAT_BYTE_UNREADABLE[] = "Unable to read an RLE byte into pack_buffer!";
constexpr char MESSAGE_RGB_ALLOCATION[] = "Couldn't allocate RAM for the 24-bit IFF image data!";

// The extended reading's forms and chunks.
constexpr char MESSAGE_LINE_PALETTE_UNREADABLE[] = "Unable to read the IFF file's line palette data!";
constexpr char MESSAGE_PIXELS_BEFORE_HEADER[] = "The IFF image data comes before its bitmap header!";
constexpr char MESSAGE_ACBM_PACKED[] = "This program cannot read packed ACBM pictures!";
constexpr char MESSAGE_RGB_NOT_RUNS[] = "This program can only read RGB8 and RGBN pictures stored as runs!";
// FORM DEEP: its header chunks cut short by the end of the file, and the pictures it refuses at the
// DBOD (a cut DBOD shows the BODY's texts).
constexpr char MESSAGE_DEEP_CHUNK_UNREADABLE[] = "Unable to read one of the DEEP file's header chunks!";
constexpr char MESSAGE_DEEP_LAYOUT_MISSING[] = "This DEEP picture has no DGBL or DPEL chunk before its pixels!";
constexpr char MESSAGE_DEEP_HUFFMAN_OR_JPEG[] = "This program cannot read DEEP pictures compressed with Huffman or JPEG!";
constexpr char MESSAGE_DEEP_UNKNOWN_COMPRESSION[] = "This program cannot read DEEP pictures of an unknown compression!";
constexpr char MESSAGE_DEEP_TOO_MANY_ELEMENTS[] = "This program cannot read DEEP pictures of more than 16 elements!";
constexpr char MESSAGE_DEEP_ELEMENT_DEPTH[] = "This program can only read DEEP pictures whose elements have 1 to 16 bits!";
constexpr char MESSAGE_DEEP_NO_COLOUR[] = "This program cannot read DEEP pictures without red, green or blue elements!";
constexpr char MESSAGE_DEEP_DELTA_DEPTH[] = "This program can only read TVDC-compressed DEEP pictures of 8-bit elements!";
constexpr char MESSAGE_DEEP_DELTAS_MISSING[] = "This DEEP picture has no TVDC chunk before its pixels!";

// The palette export.
constexpr char MESSAGE_EXPORT_REFUSED[] = "Only ILBM palettes with 16 colours can be exported!";
constexpr char MESSAGE_EXPORT_OPEN_FAILED[] = "Failed to open or create the output file!";
constexpr char MESSAGE_EXPORT_WRITE_FAILED[] = "A problem occured during the file-write process!";
