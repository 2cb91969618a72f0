#pragma once

#include <picojson.h>

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/unordered_map.hpp>
#include <string>

#include "PrinterLib/PrinterInfoValue.h"
#include "PrinterLib/StatusReply.h"
#include "support/SharedObjectRegistry.h"

namespace PrinterLib {

// What the agent knows of one printer, shared between the handlers, the
// facade and the sequences: the identity strings, a store of cached JSON
// members and the latest status record.
//
// valueLock, storeLock and statusLock are independent and never held
// together; all come after the facade's access and state mutexes and the
// printer's I/O mutex. statusLock guards only the pointer to the latest
// status record: a published record is never changed, so readers use their
// copy of the pointer without a lock.
class PrinterInfo {
public:
    // key: the printer key (its serial number) in UTF-8.
    explicit PrinterInfo(const std::string& key);
    PrinterInfo(const PrinterInfo&) = delete;
    PrinterInfo& operator=(const PrinterInfo&) = delete;

    zelko::String GetKey() const { return Get(PrinterInfoValue::Key); }
    zelko::String GetModelName() const { return Get(PrinterInfoValue::ModelName); }
    zelko::String GetIPAddress() const { return Get(PrinterInfoValue::IPAddress); }
    zelko::String GetValue3() const { return Get(3); }
    zelko::String GetRegionID() const { return Get(PrinterInfoValue::RegionID); }
    zelko::String GetValue5() const { return Get(5); }
    zelko::String GetValue6() const { return Get(6); }
    zelko::String GetFirmVersion() const { return Get(PrinterInfoValue::FirmVersion); }
    zelko::String GetValue8() const { return Get(8); }
    void SetModelName(const zelko::String& s) { Set(PrinterInfoValue::ModelName, s); }
    void SetIPAddress(const zelko::String& s) { Set(PrinterInfoValue::IPAddress, s); }
    void SetValue3(const zelko::String& s) { Set(3, s); }
    void SetRegionID(const zelko::String& s) { Set(PrinterInfoValue::RegionID, s); }
    void SetValue5(const zelko::String& s) { Set(5, s); }
    void SetValue6(const zelko::String& s) { Set(6, s); }
    void SetFirmVersion(const zelko::String& s) { Set(PrinterInfoValue::FirmVersion, s); }
    void SetValue8(const zelko::String& s) { Set(8, s); }

    // All nine strings under one shared lock, so they belong together.
    PrinterInfoValue GetValue() const;
    // Empties every string but the key, then the store, then puts a new
    // empty status record in place.
    void Reset();

    boost::shared_ptr<const StatusReply> GetStatusReply() const;
    // The previous record is released after the lock, by its last holder.
    void SetStatusReply(boost::shared_ptr<const StatusReply> reply);

    // Store members. A NaN or infinite number throws std::overflow_error
    // and keeps the previous member.
    void SetValue(const std::string& key, double value);
    void SetValue(const std::string& key, std::string&& value);
    void SetValue(const std::string& key, picojson::array&& value);
    void SetValue(const std::string& key, picojson::object&& value);
    void SetValue(const std::string& key, const picojson::object& value);
    // Copies; 0 / empty when the member is absent or of another type.
    double GetNumber(const std::string& key) const;
    picojson::object GetObject(const std::string& key) const;
    picojson::array GetArray(const std::string& key) const;

    // For reading one store member in place; release right after.
    boost::shared_mutex& StoreLock() const { return storeLock_; }
    const picojson::object& Store() const { return store_; }

private:
    zelko::String Get(int index) const;
    void Set(int index, const zelko::String& s);

    mutable boost::shared_mutex valueLock_;  // guards value_
    PrinterInfoValue value_;
    mutable boost::shared_mutex storeLock_;  // guards store_
    picojson::object store_;
    mutable boost::mutex statusLock_;  // guards statusReply_
    boost::shared_ptr<const StatusReply> statusReply_;
};

// Every printer's data, keyed by the printer key in UTF-8; entries live
// until the process ends.
using PrinterInfoRegistryType =
    SharedObjectRegistry<std::string, PrinterInfo,
                         boost::unordered_map<std::string, boost::shared_ptr<PrinterInfo>>>;
extern PrinterInfoRegistryType PrinterInfoRegistry;

// JSON members of any object. The old value is released only after the new
// one is in place. A NaN or infinite number throws std::overflow_error and
// leaves the object unchanged.
void SetJsonValue(picojson::object& o, const std::string& key, double value);
void SetJsonValue(picojson::object& o, const std::string& key, std::string&& value);
void SetJsonValue(picojson::object& o, const std::string& key, const std::string& value);
void SetJsonValue(picojson::object& o, const std::string& key, const char* value);
void SetJsonValue(picojson::object& o, const std::string& key, picojson::array&& value);
void SetJsonValue(picojson::object& o, const std::string& key, picojson::object&& value);
void SetJsonValue(picojson::object& o, const std::string& key, picojson::value&& value);
void SetJsonValue(picojson::object& o, const std::string& key, const picojson::value& value);
// The member's number or text; null when absent or of another type.
const double* FindJsonNumber(const picojson::object& o, const std::string& key);
const std::string* FindJsonString(const picojson::object& o, const std::string& key);

}  // namespace PrinterLib
