#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "escp/EscpElementBase.h"

namespace ESCP {

// A named element holding one value of type T: unsigned char (the named
// byte of a define) or std::vector<unsigned char> (only as the base of
// EscpArray).
template <typename T>
class EscpValueElementBase : public _EscpElementBase {
public:
    EscpValueElementBase(ElementName elementName, T initial)
        : _EscpElementBase(elementName), value(std::move(initial)) {}
    EscpValueElementBase(const EscpValueElementBase&) = default;
    EscpValueElementBase(EscpValueElementBase&&) = default;
    EscpValueElementBase& operator=(const EscpValueElementBase&) = default;
    EscpValueElementBase& operator=(EscpValueElementBase&&) = default;
    ~EscpValueElementBase() override = default;

    // Bytes the element contributes to a command: 1 for a named byte.
    virtual std::size_t Size() const {
        if constexpr (std::is_same_v<T, unsigned char>) {
            return 1;
        } else {
            return value.size();
        }
    }

    virtual void SetValue(const T& newValue) { value = newValue; }
    virtual void SetValue(T&& newValue) { value = std::move(newValue); }

    // Takes other's value when the names are equal (HasSameName); otherwise,
    // and onto itself, nothing happens.
    virtual void CopyFrom(const EscpValueElementBase& other) {
        if (&other == this || !HasSameName(other)) return;
        SetValue(other.value);
    }
    virtual void MoveFrom(EscpValueElementBase&& other) {
        if (&other == this || !HasSameName(other)) return;
        SetValue(std::move(other.value));
    }

    virtual const T& GetValue() const { return value; }

    // Returns the value and leaves 0 (a byte) or no bytes (an array, until
    // its value is set again).
    virtual T TakeValue() {
        T taken = std::move(value);
        value = T{};
        return taken;
    }

protected:
    T value;
};

}  // namespace ESCP
