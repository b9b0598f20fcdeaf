// The program's version, in one place: the resource script's version record,
// the settings dialog and the installer all read it from here.
#pragma once

#define QUILLMOOR_VERSION_MAJOR 1
#define QUILLMOOR_VERSION_MINOR 1
#define QUILLMOOR_VERSION_PATCH 0
#define QUILLMOOR_VERSION_TEXT "1.1.0"
#define QUILLMOOR_VERSION_NUMBERS QUILLMOOR_VERSION_MAJOR, QUILLMOOR_VERSION_MINOR, QUILLMOOR_VERSION_PATCH, 0
// The text as a wide string, for the program's own texts.
#define QUILLMOOR_WIDEN_(text) L##text
#define QUILLMOOR_WIDEN(text) QUILLMOOR_WIDEN_(text)
#define QUILLMOOR_VERSION_WIDE QUILLMOOR_WIDEN(QUILLMOOR_VERSION_TEXT)
