#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <exception>
#include <functional>
#include <map>
#include <utility>

#include "support/Logger.h"

// Process-wide objects keyed by a printer name, a printer key or an
// identity, created on first use and shared between threads. Every
// operation runs wholly under the registry's mutex, object construction,
// creators and callbacks included, and no operation lets an exception out:
// a failure is logged and gives an empty pointer.
//
// Map is the map type from Key to boost::shared_ptr<T> (an ordered map by
// default; the hashed instances pass a boost::unordered_map).
template <typename Key, typename T, typename Map = std::map<Key, boost::shared_ptr<T>>>
class SharedObjectRegistry {
public:
    SharedObjectRegistry() = default;
    explicit SharedObjectRegistry(float maxLoadFactor) { entries_.max_load_factor(maxLoadFactor); }
    SharedObjectRegistry(const SharedObjectRegistry&) = delete;
    SharedObjectRegistry& operator=(const SharedObjectRegistry&) = delete;

    // The key's object, constructed from args when the key has none. Args
    // are ignored for an existing key. Empty when construction failed.
    template <typename... Args>
    boost::shared_ptr<T> Get(const Key& key, Args&&... args) {
        try {
            boost::mutex::scoped_lock lock(mutex_);
            const auto it = entries_.find(key);
            if (it != entries_.end()) return it->second;
            boost::shared_ptr<T> object(new T(std::forward<Args>(args)...));
            entries_.emplace(key, object);
            return object;
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        } catch (...) {
        }
        return boost::shared_ptr<T>();
    }

    // The key's object, made by creator() when the key has none.
    boost::shared_ptr<T> GetOrCreate(const Key& key,
                                     const std::function<boost::shared_ptr<T>()>& creator) {
        try {
            boost::mutex::scoped_lock lock(mutex_);
            const auto it = entries_.find(key);
            if (it != entries_.end() && it->second) return it->second;
            boost::shared_ptr<T> object = creator();
            auto inserted = entries_.emplace(key, object);
            if (!inserted.second && !inserted.first->second) inserted.first->second = object;
            return inserted.first->second;
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        } catch (...) {
        }
        return boost::shared_ptr<T>();
    }

    // The key's object, or empty when the key has none; creates nothing.
    boost::shared_ptr<T> Find(const Key& key) {
        try {
            boost::mutex::scoped_lock lock(mutex_);
            const auto it = entries_.find(key);
            if (it != entries_.end()) return it->second;
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        }
        return boost::shared_ptr<T>();
    }

    // Calls callback (when set) with every object in map order, then removes
    // every entry. A callback that throws does not stop the clear.
    void Clear(const std::function<void(T&)>& callback) {
        try {
            boost::mutex::scoped_lock lock(mutex_);
            if (callback) {
                for (auto& entry : entries_) {
                    if (!entry.second) continue;
                    try {
                        callback(*entry.second);
                    } catch (const std::exception& e) {
                        ZLOG("error: ", e.what());
                    } catch (...) {
                    }
                }
            }
            entries_.clear();
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        }
    }

    // Calls callback (when set) with the key's object, then removes it.
    void Remove(const Key& key, const std::function<void(T&)>& callback) {
        try {
            boost::mutex::scoped_lock lock(mutex_);
            const auto it = entries_.find(key);
            if (it == entries_.end()) return;
            if (callback && it->second) callback(*it->second);
            entries_.erase(it);
        } catch (const std::exception& e) {
            ZLOG("error: ", e.what());
        } catch (...) {
        }
    }

private:
    boost::mutex mutex_;  // guards entries_
    Map entries_;
};
