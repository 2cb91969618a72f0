#pragma once

#include <string>

namespace PrinterLib {

// The printer data members that hold the media caches.
inline const std::string kMediaParamKey = "mediaParam";                // bank text -> bank media
inline const std::string kMediaChangedInfoKey = "media_changed_info";  // change byte per bank
inline const std::string kMediaUpdateDateKey = "mediaUpdateDate";      // when the banks were read
inline const std::string kBaseMediaKey = "baseMedia";  // base medium text -> default media

}  // namespace PrinterLib
