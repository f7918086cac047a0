#pragma once

// Every message text of the toolkit, in one place so that tests compare them exactly.
namespace platform::consts {

inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
// %s: the file name, then the system's reason.
inline constexpr const char* SFOpenErrorEx = "Cannot open file \"%s\". %s";
// A file that opened but could not be read (for instance a folder).
inline constexpr const char* SFReadErrorEx = "Cannot read file \"%s\". %s";
// Reasons given with SFReadErrorEx for files that open but are refused.
inline constexpr const char* SIsAFolder = "Is a directory";
inline constexpr const char* SNotARegularFile = "Not a regular file";
inline constexpr const char* SFileTooLarge = "File too large";
inline constexpr const char* SFCreateErrorEx = "Cannot create file \"%s\". %s";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
inline constexpr const char* SOutOfResources = "Out of system resources";
// A picture whose decoding the toolkit refuses for what it would cost (memory, or time: %d is
// the most scans a JPEG picture may have).
inline constexpr const char* SImageTooLarge = "Image too large to decode";
inline constexpr const char* SJpegTooManyScans = "Image has more than %d scans";
inline constexpr const char* SNoTimers = "No More Timers Available";
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SMCIDeviceError = "MCI device error: %s";
// No window can be opened: said on standard error, then the program ends with status 1.
inline constexpr const char* SNoDisplay = "cannot open a display (DISPLAY / WAYLAND_DISPLAY unset or unreachable)";

}  // namespace platform::consts
