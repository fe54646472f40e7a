// Ids and resource names shared by the resource script and the code.
#pragma once

// Resource names, each spelt once here. The script names a resource by the bare word (a quoted
// name would join a string that ends the statement before it); the code requests it, and a
// dialog's icon control names it, by the word's text.
#ifdef RC_INVOKED
#define RESOURCE_NAME(word) word
#else
#define RESOURCE_NAME(word) #word
#endif
#define RESOURCE_TEXT(word) #word
// A name's text in UTF-16, for the calls of a Unicode window (its class's menu).
#define RESOURCE_WIDE(name) RESOURCE_WIDE_TEXT(name)
#define RESOURCE_WIDE_TEXT(text) L##text
#define MYMENU RESOURCE_NAME(MYMENU)
#define MYKEYS RESOURCE_NAME(MYKEYS)
#define ILBM_ICON RESOURCE_NAME(ILBM_ICON)
#define ILBM_PROP RESOURCE_NAME(ILBM_PROP)
#define ABOUTBOX RESOURCE_NAME(ABOUTBOX)

#define CMD_OPEN 1000
#define CMD_PROPERTIES 1001
#define CMD_EXIT 1002
#define CMD_ABOUT 2001
#define CMD_PIXEL_ASPECT 3001
#define CMD_COLOUR_CYCLING 3002
#define CMD_EXTENDED_PICTURES 3003
#define CMD_WHOLE_PICTURE 3004
#define CMD_COPY_PICTURE 3005
#define CMD_EXPORT_PALETTE_16 40003
#define CMD_EXPORT_PALETTE_32 40004
#define CMD_EXPORT_PALETTE_256 40005
#define CMD_EXPORT_SPRITES_16 40006
#define CMD_EXPORT_SPRITES_32 40007
#define CMD_EXPORT_SPRITES_256 40008

// Properties dialog fields
#define IDC_PROP_WIDTH 1019
#define IDC_PROP_HEIGHT 1020
#define IDC_PROP_X 1021
#define IDC_PROP_Y 1022
#define IDC_PROP_BITPLANES 1023
#define IDC_PROP_COLOURS 1024
#define IDC_PROP_MASKING 1025
#define IDC_PROP_COMPRESSION 1026
#define IDC_PROP_RESERVED 1027
#define IDC_PROP_TRANSPARENT 1028
#define IDC_PROP_X_ASPECT 1029
#define IDC_PROP_Y_ASPECT 1030
#define IDC_PROP_PAGE_WIDTH 1031
#define IDC_PROP_PAGE_HEIGHT 1032

// About dialog fields
#define IDC_ABOUT_RENDERER 1030
#define IDC_ABOUT_VENDOR 1031
#define IDC_ABOUT_VERSION 1032

#define IDB_OPENGL_LOGO 113
