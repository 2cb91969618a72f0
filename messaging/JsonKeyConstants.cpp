/*
 * Defines the member names of the program's JSON as string constants, then a table from numeric
 * codes to names and one null JSON value. There is no logic here: the objects are built during
 * static initialisation and are const from then on, so concurrent readers need no lock. An
 * identifier has the same spelling as its text except where the text is no valid C++ name or the
 * identifier is already taken in the namespace. The text is what appears in the JSON, so changing
 * it changes the data format, while renaming an identifier affects only the source.
 */
#include "messaging/JsonKeyConstants.h"

namespace JsonKey {

// Consumables, heaters and maintenance.
const std::string status = "status";
// A const object at namespace scope is private to its source file unless an earlier declaration
// makes it extern, so a new key needs its extern declaration in the header for other files to link
// to it.
const std::string color = "color";
// A separate key from "color": object lookups compare whole names, so neither finds the other's
// member.
const std::string colorName = "colorName";
const std::string remain = "remain";
const std::string capacity = "capacity";
const std::string state = "state";
const std::string paperKind = "paperKind";
const std::string paperNo = "paperNo";
const std::string settingTemp = "settingTemp";
const std::string currentTemp = "currentTemp";
// Plural and in lower case; "Heater" among the media-setting parameters is another key.
const std::string heaters = "heaters";
const std::string cleaning = "cleaning";
const std::string inkStirring = "inkStirring";
// The same text is defined again as totalSeconds2 under the operation progress keys, and
// elapsedSeconds likewise. A change of spelling has to be made in both places to keep them alike.
const std::string totalSeconds = "totalSeconds";
const std::string elapsedSeconds = "elapsedSeconds";
const std::string minutesToStart = "minutesToStart";
const std::string noticeCleaningInfo = "noticeCleaningInfo";
const std::string amountUsed = "amountUsed";
const std::string mechaParam = "mechaParam";
// Starts in lower case, as cissInfo does, while the printer attribute CISS is all capitals.
const std::string cissCommonInfo = "cissCommonInfo";
const std::string cissInfo = "cissInfo";
const std::string level = "level";
const std::string reserve = "reserve";

// Printer attributes.
const std::string status2 = "status";
// The text has a hyphen, which an identifier cannot hold, so the name has an underscore in its
// place. Use the constant rather than deriving the text from its name.
const std::string CD_REnabled = "CD-REnabled";
const std::string duplexPrintEnabled = "duplexPrintEnabled";
const std::string boardTrayEnabled = "boardTrayEnabled";
const std::string PWEnabled = "PWEnabled";
const std::string colorimetryEnabled = "colorimetryEnabled";
const std::string winderEnabled = "winderEnabled";
const std::string hddEnabled = "hddEnabled";
const std::string headMode = "headMode";
const std::string CISS = "CISS";
// The ampersand cannot stand in an identifier either; the JSON text is "C&R", not "C_R".
const std::string C_R = "C&R";
const std::string PSOption = "PSOption";
const std::string blowerState = "blowerState";
const std::string HDK = "HDK";
const std::string mtTankType = "mtTankType";
// This and rollEnabled differ by a few letters only, yet they are two keys, so check which one is
// meant.
const std::string reelEnabled = "reelEnabled";
const std::string rollEnabled = "rollEnabled";
const std::string eventMark = "eventMark";
const std::string home = "home";
const std::string full = "full";

// Operation progress.
const std::string operationInfo = "operationInfo";
// Not the same member as "status": this text is longer, and both exist side by side.
const std::string statusCode = "statusCode";
// The suffix 2 is in the identifier alone: the namespace already has a totalSeconds, and a second
// definition of one name would not compile. Both hold the text "totalSeconds", so either constant
// finds the same member of an object.
const std::string totalSeconds2 = "totalSeconds";
const std::string elapsedSeconds2 = "elapsedSeconds";

// Requests, replies, identity and media.
const std::string name = "name";
const std::string info = "info";
const std::string type = "type";
const std::string id = "id";
const std::string current = "current";
const std::string friendlyName = "friendlyName";
const std::string paths = "paths";
const std::string inputPath = "inputPath";
const std::string outputPath = "outputPath";
const std::string totalPrint = "totalPrint";
// The text also stands as a literal in MonitoringRawBitKeys below, for code 0x0C; the two are not
// linked, so a new spelling must be entered twice.
const std::string cleaningInfo = "cleaningInfo";
const std::string cleaningLength = "cleaningLength";
const std::string cleaningPages = "cleaningPages";
const std::string cleaningNozzle = "cleaningNozzle";
const std::string printerInfo = "printerInfo";
const std::string utc = "utc";
const std::string firmVersion = "firmVersion";
const std::string unit = "unit";
const std::string value = "value";
const std::string size = "size";
const std::string w = "w";
const std::string h = "h";
const std::string seconds = "seconds";
const std::string length = "length";
const std::string pages = "pages";
const std::string inkSet = "inkSet";
const std::string inkType = "inkType";
const std::string strength = "strength";
const std::string nozzles = "nozzles";
const std::string history = "history";
const std::string job = "job";
const std::string monitoring = "monitoring";
// All lower case, unlike inputPath and outputPath with their capital P.
const std::string filepath = "filepath";
// Matches the key that MaskPasswords blanks out. A secret stored under a key with another name
// would not be masked.
const std::string password = "password";
const std::string mode = "mode";
// "No" among the media-setting parameters is a separate key, since case counts.
const std::string no = "no";
const std::string date = "date";
const std::string modelName = "modelName";
// Starts with a small b; the parameter BaseMedia starts with a capital, and a lookup with one does
// not find the other.
const std::string baseMedia = "baseMedia";
const std::string regionID = "regionID";
const std::string ipv4 = "ipv4";
const std::string ipv6 = "ipv6";
// The capital V differs from the small v in ipv4 and ipv6.
const std::string masterV4 = "masterV4";
const std::string masterV6 = "masterV6";
const std::string jobData = "jobData";
const std::string media = "media";
const std::string currentBank = "currentBank";
const std::string mediaUpdateDate = "mediaUpdateDate";
const std::string mediaParam = "mediaParam";
const std::string userMediaCache = "userMediaCache";
const std::string genuineMediaCache = "genuineMediaCache";
const std::string version = "version";
const std::string connection = "connection";
const std::string deviceType = "deviceType";
const std::string queue = "queue";
// One word in lower case, without the inner capital that most of its neighbours would suggest.
const std::string readonly = "readonly";
// These four limits are written with underscores, unlike the joined words around them; the
// underscore is part of the JSON text.
const std::string user_min = "user_min";
const std::string user_max = "user_max";
const std::string genuine_min = "genuine_min";
const std::string genuine_max = "genuine_max";
const std::string workOffline = "workOffline";
const std::string allowAutoMonitoring = "allowAutoMonitoring";
const std::string monitoringRawBit = "monitoringRawBit";

// Media-setting parameters.
const std::string BaseMedia = "BaseMedia";
// Same text as BaseMedia above; as with the other names ending in 2, only the identifier differs.
const std::string BaseMedia2 = "BaseMedia";
const std::string PassMode = "PassMode";
const std::string Heater = "Heater";
const std::string PlatenGap = "PlatenGap";
// Longer names that begin with another key, as here with PlatenGap, are independent members; a
// search by prefix would mix them up.
const std::string PlatenGapManual = "PlatenGapManual";
const std::string ReferenceHeight = "ReferenceHeight";
const std::string MediaHeight = "MediaHeight";
const std::string PlatenGapMode = "PlatenGapMode";
const std::string MediaHeightMode = "MediaHeightMode";
const std::string MediaGap = "MediaGap";
const std::string HeaterTemperature = "HeaterTemperature";
// Not to be confused with PreheatingTemperature below, which is a key of its own.
const std::string PreHeaterTemperature = "PreHeaterTemperature";
const std::string PlatenHeaterTemperature = "PlatenHeaterTemperature";
const std::string AfterHeaterTemperature = "AfterHeaterTemperature";
const std::string HardeningHeaterTemperature = "HardeningHeaterTemperature";
const std::string PlatenEdgeTemperatureRate = "PlatenEdgeTemperatureRate";
const std::string PreheatingTemperature = "PreheatingTemperature";
const std::string DryTime = "DryTime";
const std::string DryFeed = "DryFeed";
const std::string DryAction = "DryAction";
const std::string Fan = "Fan";
const std::string Blower = "Blower";
const std::string Tension = "Tension";
// Tension, TensionA and TensionB are three separate members, not one value and its parts as far as
// lookup goes.
const std::string TensionA = "TensionA";
const std::string TensionB = "TensionB";
const std::string PaperSuction = "PaperSuction";
const std::string CutSheetSuction = "CutSheetSuction";
const std::string RollPaperSuction = "RollPaperSuction";
const std::string CarriageMovement = "CarriageMovement";
const std::string PrintMultipleLayers = "PrintMultipleLayers";
const std::string MediaFeedSpeed = "MediaFeedSpeed";
const std::string PressureRollerLoad = "PressureRollerLoad";
const std::string RemoveSkew = "RemoveSkew";
const std::string TensionMeasure = "TensionMeasure";
const std::string RollSetting = "RollSetting";
const std::string AvoidRubbing = "AvoidRubbing";
const std::string WindingUpTension = "WindingUpTension";
const std::string AdjustLimitTemperature = "AdjustLimitTemperature";
const std::string AdjustTemperature = "AdjustTemperature";
const std::string PeriodicCleaning = "PeriodicCleaning";
const std::string ValuePeriodicCleaning = "ValuePeriodicCleaning";
const std::string Gain = "Gain";
const std::string ThresholdVoltage = "ThresholdVoltage";
const std::string ThresholdRubbing = "ThresholdRubbing";
const std::string CountRubbing = "CountRubbing";
const std::string ThresholdJam = "ThresholdJam";
const std::string CountJam = "CountJam";
const std::string BlankAreaFeed = "BlankAreaFeed";
const std::string PreventSticking = "PreventSticking";
const std::string PeriodicCLCycle = "PeriodicCLCycle";
const std::string CLCycleLevel = "CLCycleLevel";
const std::string CLCycleMode = "CLCycleMode";
const std::string CLCycleThreshold = "CLCycleThreshold";
const std::string CLCyclePageHold = "CLCyclePageHold";
const std::string MediaID = "MediaID";
// This and the next constant are two keys with different spellings: a value stored under one is
// not found under the other.
const std::string ColorShadingReducation = "ColorShadingReducation";
const std::string ColorShadingReduction = "ColorShadingReduction";
const std::string MediaName = "MediaName";
const std::string MediaFullName = "MediaFullName";
const std::string MediaTable = "MediaTable";
const std::string sourceAdjustData = "sourceAdjustData";
const std::string ExpandParam = "ExpandParam";
const std::string PaperThickness = "PaperThickness";
const std::string MediaThickness = "MediaThickness";
const std::string GapSettingFT = "GapSettingFT";
const std::string GapSettingHH = "GapSettingHH";
const std::string MediaFeedAdjustment = "MediaFeedAdjustment";
const std::string MediaFeedLateralAdjustment = "MediaFeedLateralAdjustment";
// The f of "for" is small in the JSON text too.
const std::string DryTimeforPage = "DryTimeforPage";
const std::string RollMargin = "RollMargin";
const std::string RollMarginFrontEnd = "RollMarginFrontEnd";
const std::string RollMarginBackEnd = "RollMarginBackEnd";
const std::string AutoCutting = "AutoCutting";
const std::string MeasurementPaperWidth = "MeasurementPaperWidth";
const std::string No = "No";
const std::string LegacyBaseMedia = "LegacyBaseMedia";
const std::string MarginPerPage = "MarginPerPage";
const std::string EjectRoller = "EjectRoller";
const std::string EjectRollerForStacker = "EjectRollerForStacker";
const std::string MediaCategory = "MediaCategory";
const std::string RegisteredFlag = "RegisteredFlag";
const std::string IsEnabled = "IsEnabled";
const std::string HeaterWarmUpTime = "HeaterWarmUpTime";
const std::string HeadWarmUp = "HeadWarmUp";
const std::string ModifiedCount = "ModifiedCount";
const std::string MultiDutyFactor = "MultiDutyFactor";
const std::string MultiDutyFactorColor = "MultiDutyFactorColor";
const std::string MultiDutyFactorBlack = "MultiDutyFactorBlack";
const std::string PaperFeedOffset = "PaperFeedOffset";
const std::string RollPaperFeedOffset = "RollPaperFeedOffset";
// The digit is part of the name: RollPaperFeedOffset, RollPaper1FeedOffset and
// RollPaper2FeedOffset are three keys.
const std::string RollPaper1FeedOffset = "RollPaper1FeedOffset";
const std::string RollPaper2FeedOffset = "RollPaper2FeedOffset";
const std::string CutSheetFeedOffset = "CutSheetFeedOffset";
const std::string PaperCassetteFeedOffset = "PaperCassetteFeedOffset";
const std::string PaperFeedOffsetBottom = "PaperFeedOffsetBottom";
const std::string RollCoreSize = "RollCoreSize";
const std::string IccProfileName = "IccProfileName";
const std::string IccProfile = "IccProfile";
// Holds the same text as CarriageMovement above, so writing through both constants into one object
// sets one member, not two.
const std::string CarriageMovement2 = "CarriageMovement";
const std::string WindingOperation = "WindingOperation";
const std::string MediaFeedAfterPrint = "MediaFeedAfterPrint";

// Data lengths and dates.
const std::string dataLength = "dataLength";
const std::string printLength = "printLength";
const std::string year = "year";
const std::string month = "month";
const std::string day = "day";
const std::string hour = "hour";
const std::string minute = "minute";
const std::string second = "second";
// This key and the two after it contain underscores, so they do not follow the joined style of
// dataLength and printLength.
const std::string longterminfo_date = "longterminfo_date";
const std::string cleaningstart_timepoint = "cleaningstart_timepoint";
const std::string operationstart_timepoint = "operationstart_timepoint";

// Caches and summaries.
const std::string cache = "cache";
const std::string all = "all";
const std::string reset = "reset";
const std::string summary = "summary";
const std::string media_changed_info = "media_changed_info";
// Starts with a capital, unlike the other keys of this group.
const std::string Available3LayersMedia = "Available3LayersMedia";

}  // namespace JsonKey

// The numbers are codes, not bits to be combined: 0x06 is an entry of its own, not 0x02 and 0x04
// together. The map sorts by code whatever the order written here, and of two entries with the
// same code only the first would be kept. Not every number has an entry, and a const map has no
// operator[], so look codes up with find and handle a miss.
const std::map<int, std::string> MonitoringRawBitKeys = {
    {0x01, "statusRaw"},    {0x02, "error"},        {0x04, "warning"},
    {0x06, "paperPath"},    {0x0D, "tanks"},        {0x0E, "replaceCartInfo"},
    {0x0F, "inkInfo"},      {0x13, "cancelCode"},   {0x19, "jobName"},
    {0x40, "serial"},       {0x20, "zkID"},         {0x21, "paperRemain"},
    {0x24, "params2"},      {0x27, "inkSelect"},    {0x28, "printerInfo2"},
    {0x2C, "paperWidth"},   {0x2D, "paperType"},    {0x2E, "heater"},
    {0x43, "replacements"}, {0x0C, "cleaningInfo"}, {0x49, "mediaAmountUsed"},
};

// A default-constructed picojson value is null, so JsonValueIsEmpty is true for it. Being an
// object with static lifetime, it can be bound to a const reference without dangling while the
// program runs.
const picojson::value JsonNullValue;
