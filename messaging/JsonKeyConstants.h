/*
 * Names JSON object members through shared string constants, so that code building a message and
 * code reading one look up the same text. Nothing is computed here: the header only declares, and
 * each constant takes its text from a definition in a source file. A misspelled constant stops the
 * compiler, where a misspelled literal would just find no member. Beside the keys stand a table
 * that turns a status-record id into its key and one null value to copy from. PrinterID.cpp writes
 * its three member names as literals, so a change here does not reach them.
 */
#pragma once

#include <map>
#include <string>

#include <picojson.h>

// The member names of every JSON object the agent exchanges, defined once so
// that every part spells a key the same way. The texts are part of the wire
// format, misspellings included ("ColorShadingReducation"). Five texts occur
// twice as two constants; either one may be used.
namespace JsonKey {

// Consumables, heaters and maintenance.
extern const std::string status;
// The extern matters: a namespace-scope const is otherwise private to its source file, and a plain
// const std::string without a text would compile as a separate empty string in every file that
// includes this header. To add a key, declare it here with extern and define it with its text in
// exactly one source file; a key that is used but not defined fails at link time.
extern const std::string color;
extern const std::string colorName;
extern const std::string remain;
extern const std::string capacity;
// The keys are objects with constructors, and the order in which different source files build
// their globals is not fixed. The initializer of a global elsewhere may therefore meet a string
// that is not built yet; read the keys from code that runs after main has started.
extern const std::string state;
extern const std::string paperKind;
extern const std::string paperNo;
extern const std::string settingTemp;
extern const std::string currentTemp;
extern const std::string heaters;
extern const std::string cleaning;
extern const std::string inkStirring;
extern const std::string totalSeconds;
extern const std::string elapsedSeconds;
extern const std::string minutesToStart;
extern const std::string noticeCleaningInfo;
extern const std::string amountUsed;
extern const std::string mechaParam;
extern const std::string cissCommonInfo;
extern const std::string cissInfo;
extern const std::string level;
extern const std::string reserve;

// Printer attributes.
extern const std::string status2;
extern const std::string CD_REnabled;
extern const std::string duplexPrintEnabled;
extern const std::string boardTrayEnabled;
extern const std::string PWEnabled;
extern const std::string colorimetryEnabled;
extern const std::string winderEnabled;
extern const std::string hddEnabled;
extern const std::string headMode;
extern const std::string CISS;
extern const std::string C_R;
extern const std::string PSOption;
extern const std::string blowerState;
extern const std::string HDK;
extern const std::string mtTankType;
extern const std::string reelEnabled;
extern const std::string rollEnabled;
extern const std::string eventMark;
extern const std::string home;
extern const std::string full;

// Operation progress.
extern const std::string operationInfo;
// A key carries no type, and the group headings bind nothing: the compiler accepts any key in any
// object. Test a member with is<T>() before get<T>(), as PrinterID::FromJson does. A member may
// also be present and hold null, as a copy of JsonNullValue does; find then succeeds but
// is<std::string>() is false.
extern const std::string statusCode;
// A separate object from totalSeconds in spite of the near name. Where two constants hold equal
// text they address one member, so writing both into the same picojson::object leaves a single
// entry with the later value.
extern const std::string totalSeconds2;
extern const std::string elapsedSeconds2;

// Requests, replies, identity and media.
extern const std::string name;
// On a non-const picojson::object, object[key] inserts a null member when the key is absent, so a
// mere test would change the object and whatever is written from it. Read with find and compare
// with end(); keep operator[] for building.
extern const std::string info;
extern const std::string type;
extern const std::string id;
extern const std::string current;
extern const std::string friendlyName;
extern const std::string paths;
extern const std::string inputPath;
extern const std::string outputPath;
extern const std::string totalPrint;
extern const std::string cleaningInfo;
extern const std::string cleaningLength;
extern const std::string cleaningPages;
extern const std::string cleaningNozzle;
extern const std::string printerInfo;
extern const std::string utc;
extern const std::string firmVersion;
extern const std::string unit;
// Common words such as value, size, queue and second are kept apart by the namespace. Write
// JsonKey::value in full: with using-directives for both JsonKey and picojson, a bare value would
// be ambiguous with picojson::value.
extern const std::string value;
extern const std::string size;
extern const std::string w;
extern const std::string h;
extern const std::string seconds;
extern const std::string length;
extern const std::string pages;
extern const std::string inkSet;
extern const std::string inkType;
extern const std::string strength;
extern const std::string nozzles;
extern const std::string history;
extern const std::string job;
extern const std::string monitoring;
extern const std::string filepath;
extern const std::string password;
extern const std::string mode;
extern const std::string no;
extern const std::string date;
extern const std::string modelName;
// Differs from BaseMedia below only in the case of the first letter, as no does from No. Either
// name compiles, and picojson::object compares keys by exact characters, so if the texts differ in
// the same way a slip in case shows only as a member that is not found.
extern const std::string baseMedia;
extern const std::string regionID;
extern const std::string ipv4;
extern const std::string ipv6;
extern const std::string masterV4;
extern const std::string masterV6;
extern const std::string jobData;
extern const std::string media;
extern const std::string currentBank;
extern const std::string mediaUpdateDate;
extern const std::string mediaParam;
extern const std::string userMediaCache;
extern const std::string genuineMediaCache;
extern const std::string version;
extern const std::string connection;
extern const std::string deviceType;
extern const std::string queue;
extern const std::string readonly;
extern const std::string user_min;
extern const std::string user_max;
extern const std::string genuine_min;
extern const std::string genuine_max;
extern const std::string workOffline;
extern const std::string allowAutoMonitoring;
// Distinct from MonitoringRawBitKeys at the end of this header, which maps a record id to its key.
// That map is const, so operator[] does not compile on it; use find, or at, which throws
// std::out_of_range for an unknown id. Its key type is int: a byte held in a signed char can go
// negative, 0x9C becoming -100 and not 156, so convert through unsigned char first.
extern const std::string monitoringRawBit;

// Media-setting parameters.
extern const std::string BaseMedia;
extern const std::string BaseMedia2;
extern const std::string PassMode;
extern const std::string Heater;
extern const std::string PlatenGap;
extern const std::string PlatenGapManual;
extern const std::string ReferenceHeight;
extern const std::string MediaHeight;
extern const std::string PlatenGapMode;
extern const std::string MediaHeightMode;
extern const std::string MediaGap;
extern const std::string HeaterTemperature;
extern const std::string PreHeaterTemperature;
extern const std::string PlatenHeaterTemperature;
extern const std::string AfterHeaterTemperature;
extern const std::string HardeningHeaterTemperature;
extern const std::string PlatenEdgeTemperatureRate;
extern const std::string PreheatingTemperature;
extern const std::string DryTime;
extern const std::string DryFeed;
extern const std::string DryAction;
extern const std::string Fan;
extern const std::string Blower;
extern const std::string Tension;
extern const std::string TensionA;
extern const std::string TensionB;
extern const std::string PaperSuction;
extern const std::string CutSheetSuction;
extern const std::string RollPaperSuction;
extern const std::string CarriageMovement;
extern const std::string PrintMultipleLayers;
extern const std::string MediaFeedSpeed;
extern const std::string PressureRollerLoad;
extern const std::string RemoveSkew;
extern const std::string TensionMeasure;
extern const std::string RollSetting;
extern const std::string AvoidRubbing;
extern const std::string WindingUpTension;
extern const std::string AdjustLimitTemperature;
extern const std::string AdjustTemperature;
extern const std::string PeriodicCleaning;
extern const std::string ValuePeriodicCleaning;
extern const std::string Gain;
extern const std::string ThresholdVoltage;
extern const std::string ThresholdRubbing;
extern const std::string CountRubbing;
extern const std::string ThresholdJam;
extern const std::string CountJam;
extern const std::string BlankAreaFeed;
extern const std::string PreventSticking;
extern const std::string PeriodicCLCycle;
extern const std::string CLCycleLevel;
extern const std::string CLCycleMode;
extern const std::string CLCycleThreshold;
extern const std::string CLCyclePageHold;
extern const std::string MediaID;
// This spelling and the one on the next line are separate constants. Since lookups compare exact
// characters, a member stored under "ColorShadingReducation" is not found under the corrected
// spelling. Renaming a constant touches source code only; changing its text changes what both ends
// of the exchange must read and write.
extern const std::string ColorShadingReducation;
extern const std::string ColorShadingReduction;
extern const std::string MediaName;
extern const std::string MediaFullName;
extern const std::string MediaTable;
extern const std::string sourceAdjustData;
extern const std::string ExpandParam;
extern const std::string PaperThickness;
extern const std::string MediaThickness;
extern const std::string GapSettingFT;
extern const std::string GapSettingHH;
extern const std::string MediaFeedAdjustment;
extern const std::string MediaFeedLateralAdjustment;
extern const std::string DryTimeforPage;
extern const std::string RollMargin;
extern const std::string RollMarginFrontEnd;
extern const std::string RollMarginBackEnd;
extern const std::string AutoCutting;
extern const std::string MeasurementPaperWidth;
extern const std::string No;
extern const std::string LegacyBaseMedia;
extern const std::string MarginPerPage;
extern const std::string EjectRoller;
extern const std::string EjectRollerForStacker;
extern const std::string MediaCategory;
extern const std::string RegisteredFlag;
extern const std::string IsEnabled;
extern const std::string HeaterWarmUpTime;
extern const std::string HeadWarmUp;
extern const std::string ModifiedCount;
extern const std::string MultiDutyFactor;
extern const std::string MultiDutyFactorColor;
extern const std::string MultiDutyFactorBlack;
extern const std::string PaperFeedOffset;
extern const std::string RollPaperFeedOffset;
extern const std::string RollPaper1FeedOffset;
extern const std::string RollPaper2FeedOffset;
extern const std::string CutSheetFeedOffset;
extern const std::string PaperCassetteFeedOffset;
extern const std::string PaperFeedOffsetBottom;
extern const std::string RollCoreSize;
extern const std::string IccProfileName;
extern const std::string IccProfile;
extern const std::string CarriageMovement2;
extern const std::string WindingOperation;
extern const std::string MediaFeedAfterPrint;

// Data lengths and dates.
extern const std::string dataLength;
// A key lives until static destruction at program exit, so a reference to it, or its c_str(), can
// be held without a copy while main runs.
extern const std::string printLength;
extern const std::string year;
extern const std::string month;
extern const std::string day;
extern const std::string hour;
extern const std::string minute;
extern const std::string second;
extern const std::string longterminfo_date;
extern const std::string cleaningstart_timepoint;
extern const std::string operationstart_timepoint;

// Caches and summaries.
extern const std::string cache;
extern const std::string all;
extern const std::string reset;
extern const std::string summary;
extern const std::string media_changed_info;
extern const std::string Available3LayersMedia;

}  // namespace JsonKey

// Status-record id (one byte) to the JSON key under which the status
// builder reports that record. Built before main; never changed.
extern const std::map<int, std::string> MonitoringRawBitKeys;

// The shared null that the status builder stores for members without a value.
extern const picojson::value JsonNullValue;
