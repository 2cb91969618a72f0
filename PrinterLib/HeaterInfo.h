#pragma once

namespace PrinterLib {

// One heater of the heater record.
struct HeaterInfo {
    // Unknown: the record gives no state; SettingDisable: the heater cannot
    // be set.
    enum State : int { Unknown = 0, Transit = 1, Ok = 2, Off = 3, SettingDisable = 4 };

    int settingTemp = 0;
    int currentTemp = 0;
    int state = 0;
};

}  // namespace PrinterLib
