// The program's version, in one place: the resource script's version record,
// the settings dialog and the installer all read it from here.
#pragma once

#define QUILLMOOR_VERSION_MAJOR 1
#define QUILLMOOR_VERSION_MINOR 1
#define QUILLMOOR_VERSION_PATCH 0
#define QUILLMOOR_VERSION_TEXT "1.1.0"
#define QUILLMOOR_VERSION_NUMBERS QUILLMOOR_VERSION_MAJOR, QUILLMOOR_VERSION_MINOR, QUILLMOOR_VERSION_PATCH, 0
