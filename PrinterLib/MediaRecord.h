#pragma once

namespace PrinterLib {

// The eight values of the media record, in record order. A reply that has
// parsed no media record holds the defaults below (no bank, no width).
struct MediaRecord {
    int word1 = 0;
    int byte3 = 0;
    int byte4 = 0;
    int sizeUnit = 0;  // 0: 0.1 mm, any other value: 0.01 inch
    int width = -1;    // in sizeUnit; negative when not known
    int word8 = 0;
    int currentBank = -1;
    int byte11 = 0;

    bool operator==(const MediaRecord& o) const {
        return word1 == o.word1 && byte3 == o.byte3 && byte4 == o.byte4 && sizeUnit == o.sizeUnit &&
               width == o.width && word8 == o.word8 && currentBank == o.currentBank &&
               byte11 == o.byte11;
    }
    bool operator!=(const MediaRecord& o) const { return !(*this == o); }
};

}  // namespace PrinterLib
