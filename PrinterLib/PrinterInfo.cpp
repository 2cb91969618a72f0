/*
 * Keeps the shared data of one printer behind three separate locks and supplies JSON helpers that
 * work on any object. String and store getters copy out under a shared lock, setters write under
 * an exclusive one, and the status record is swapped as a pointer. Store writes go from SetValue
 * through SetJsonValue to Replace. The helpers take no lock, so code that calls them directly must
 * guard its own object.
 */
#include "PrinterLib/PrinterInfo.h"

#include <boost/thread/locks.hpp>
#include <utility>

namespace PrinterLib {

PrinterInfoRegistryType PrinterInfoRegistry(1.0f);

namespace {

using SharedLock = boost::shared_lock<boost::shared_mutex>;
using UpgradeLock = boost::upgrade_lock<boost::shared_mutex>;
using ExclusiveLock = boost::upgrade_to_unique_lock<boost::shared_mutex>;

// Puts value in place first, so the old member is released only after.
void Replace(picojson::object& o, const std::string& key, picojson::value&& value) {
    // operator[] inserts a null value for a new key, so the swap then hands a null back to the
    // caller's temporary.
    picojson::value& slot = o[key];
    slot.swap(value);
}

}  // namespace

PrinterInfo::PrinterInfo(const std::string& key)
    : statusReply_(boost::shared_ptr<const StatusReply>(new StatusReply())) {
    UpgradeLock upgrade(valueLock_);
    ExclusiveLock exclusive(upgrade);
    value_[PrinterInfoValue::Key] = zelko::String(key);
}

zelko::String PrinterInfo::Get(int index) const {
    SharedLock lock(valueLock_);
    // The index is not checked, so it must lie in 0 to 8. The copy is made before the lock is
    // released.
    return value_[index];
}

void PrinterInfo::Set(int index, const zelko::String& s) {
    // Upgrade ownership belongs to one thread at a time while readers may stay; the second lock
    // then waits for them to leave. Two writers therefore queue here instead of waiting for each
    // other's shared lock.
    UpgradeLock upgrade(valueLock_);
    ExclusiveLock exclusive(upgrade);
    value_[index] = s;
}

PrinterInfoValue PrinterInfo::GetValue() const {
    SharedLock lock(valueLock_);
    return value_;
}

void PrinterInfo::Reset() {
    {
        UpgradeLock upgrade(valueLock_);
        ExclusiveLock exclusive(upgrade);
        // Starts at 1 because position 0 is the key, which PrinterLibFacade::InitInfo compares to
        // decide whether this object still fits the printer.
        for (int i = 1; i < PrinterInfoValue::Count; ++i) value_[i] = zelko::String();
    }
    {
        UpgradeLock upgrade(storeLock_);
        ExclusiveLock exclusive(upgrade);
        store_.clear();
    }
    SetStatusReply(boost::shared_ptr<const StatusReply>(new StatusReply()));
}

boost::shared_ptr<const StatusReply> PrinterInfo::GetStatusReply() const {
    boost::lock_guard<boost::mutex> lock(statusLock_);
    return statusReply_;
}

void PrinterInfo::SetStatusReply(boost::shared_ptr<const StatusReply> reply) {
    {
        boost::lock_guard<boost::mutex> lock(statusLock_);
        statusReply_.swap(reply);
    }
    // reply now holds the previous record and releases it here.
}

void PrinterInfo::SetValue(const std::string& key, double value) {
    UpgradeLock upgrade(storeLock_);
    ExclusiveLock exclusive(upgrade);
    SetJsonValue(store_, key, value);
}

void PrinterInfo::SetValue(const std::string& key, std::string&& value) {
    UpgradeLock upgrade(storeLock_);
    ExclusiveLock exclusive(upgrade);
    // The named parameter is an lvalue; without std::move the const std::string& overload would be
    // chosen and the text copied.
    SetJsonValue(store_, key, std::move(value));
}

void PrinterInfo::SetValue(const std::string& key, picojson::array&& value) {
    UpgradeLock upgrade(storeLock_);
    ExclusiveLock exclusive(upgrade);
    SetJsonValue(store_, key, std::move(value));
}

void PrinterInfo::SetValue(const std::string& key, picojson::object&& value) {
    UpgradeLock upgrade(storeLock_);
    ExclusiveLock exclusive(upgrade);
    SetJsonValue(store_, key, std::move(value));
}

void PrinterInfo::SetValue(const std::string& key, const picojson::object& value) {
    UpgradeLock upgrade(storeLock_);
    ExclusiveLock exclusive(upgrade);
    SetJsonValue(store_, key, picojson::value(value));
}

double PrinterInfo::GetNumber(const std::string& key) const {
    SharedLock lock(storeLock_);
    const double* number = FindJsonNumber(store_, key);
    // Read while the lock is held, as number points into store_. A stored 0 and a missing member
    // look the same to the caller.
    return number ? *number : 0;
}

picojson::object PrinterInfo::GetObject(const std::string& key) const {
    SharedLock lock(storeLock_);
    const auto it = store_.find(key);
    if (it == store_.end() || !it->second.is<picojson::object>()) return picojson::object();
    return it->second.get<picojson::object>();
}

picojson::array PrinterInfo::GetArray(const std::string& key) const {
    SharedLock lock(storeLock_);
    const auto it = store_.find(key);
    if (it == store_.end() || !it->second.is<picojson::array>()) return picojson::array();
    return it->second.get<picojson::array>();
}

void SetJsonValue(picojson::object& o, const std::string& key, double value) {
    // The picojson value is built before Replace is entered, so a number it refuses throws before
    // the key could be inserted.
    Replace(o, key, picojson::value(value));
}

void SetJsonValue(picojson::object& o, const std::string& key, std::string&& value) {
    Replace(o, key, picojson::value(std::move(value)));
}

void SetJsonValue(picojson::object& o, const std::string& key, const std::string& value) {
    Replace(o, key, picojson::value(value));
}

void SetJsonValue(picojson::object& o, const std::string& key, const char* value) {
    Replace(o, key, picojson::value(value));
}

void SetJsonValue(picojson::object& o, const std::string& key, picojson::array&& value) {
    Replace(o, key, picojson::value(std::move(value)));
}

void SetJsonValue(picojson::object& o, const std::string& key, picojson::object&& value) {
    Replace(o, key, picojson::value(std::move(value)));
}

void SetJsonValue(picojson::object& o, const std::string& key, picojson::value&& value) {
    Replace(o, key, std::move(value));
}

void SetJsonValue(picojson::object& o, const std::string& key, const picojson::value& value) {
    // The copy is complete before the slot is touched, so value may itself be a member of o.
    Replace(o, key, picojson::value(value));
}

const double* FindJsonNumber(const picojson::object& o, const std::string& key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->second.is<double>()) return nullptr;
    // Points into the object: it stays valid until this member is replaced or erased, and for
    // PrinterInfo's store StoreLock must be held while it is used.
    return &it->second.get<double>();
}

const std::string* FindJsonString(const picojson::object& o, const std::string& key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->second.is<std::string>()) return nullptr;
    return &it->second.get<std::string>();
}

}  // namespace PrinterLib
