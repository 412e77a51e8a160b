#pragma once
// A picture of the resources decoded when the program was built (the
// program's icon, which every start shows): its resource name and its
// pixels as Qt makes them for the screen, premultiplied ARGB32, row by row.
#include <cstdint>

namespace kalmeto::gui {

struct BuiltPicture {
    const char* name;  // ":/icons/kalmeto.png"
    int width, height;
    const std::uint32_t* pixels;
    // The colour space the picture's file gives, as an ICC profile (none
    // when the size is 0).
    const unsigned char* colorSpace;
    int colorSpaceSize;
};

extern const BuiltPicture kBuiltPicture;

}  // namespace kalmeto::gui
