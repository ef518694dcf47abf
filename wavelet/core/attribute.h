#pragma once

// Named, typed attributes with an inclusive range. Writing an attribute checks
// the value against its range, stores it, marks it changed and tells its owner,
// which rebuilds what depends on it and clears the flag.

#include <limits>
#include <type_traits>
#include <stdexcept>
#include <string>

namespace wavelet
{

class AttributeBase;

// The owner of attributes: told synchronously after every accepted write.
class AttributeHandler
{
public:
    virtual ~AttributeHandler() = default;
    // Reacts to a write of `attribute`; every implementation ends by clearing
    // the attribute's `changed` flag.
    virtual void onAttributeChange(AttributeBase* attribute) = 0;

protected:
    AttributeHandler() = default;
    AttributeHandler(const AttributeHandler&) = default;
    AttributeHandler& operator=(const AttributeHandler&) = default;
};

class AttributeBase
{
public:
    bool changed = false;
};

// The text of a range error: "Attribute value out of range. Range: [min ; max]".
// Each limit is written by std::to_string of its type; floats are widened to
// double, one-byte types and enumerations are written as int.
std::string rangeErrorText(const std::string& minimum, const std::string& maximum);

namespace detail
{
inline std::string limitText(bool v)
{
    return std::to_string(static_cast<int>(v));
}
inline std::string limitText(char v)
{
    return std::to_string(static_cast<int>(v));
}
inline std::string limitText(unsigned char v)
{
    return std::to_string(static_cast<int>(v));
}
inline std::string limitText(int v)
{
    return std::to_string(v);
}
inline std::string limitText(unsigned int v)
{
    return std::to_string(v);
}
inline std::string limitText(long v)
{
    return std::to_string(v);
}
inline std::string limitText(unsigned long v)
{
    return std::to_string(v);
}
inline std::string limitText(long long v)
{
    return std::to_string(v);
}
inline std::string limitText(unsigned long long v)
{
    return std::to_string(v);
}
inline std::string limitText(float v)
{
    return std::to_string(static_cast<double>(v));
}
inline std::string limitText(double v)
{
    return std::to_string(v);
}
} // namespace detail

// Returns when minimum <= value <= maximum, otherwise throws std::domain_error
// with the range text. A NaN passes (both comparisons are false).
template <typename T> void checkLimits(const T& value, const T& minimum, const T& maximum)
{
    if (value < minimum || value > maximum)
    {
        if constexpr (std::is_enum_v<T>)
            throw std::domain_error(rangeErrorText(std::to_string(static_cast<int>(minimum)),
                                                   std::to_string(static_cast<int>(maximum))));
        else
            throw std::domain_error(
                rangeErrorText(detail::limitText(minimum), detail::limitText(maximum)));
    }
}

// bool accepts every value.
template <> inline void checkLimits<bool>(const bool&, const bool&, const bool&) {}

template <typename T> class Attribute : public AttributeBase
{
public:
    T minimum;
    T maximum;
    T value;
    AttributeHandler* owner;

    // Full range of T, value zero, no owner: the first step of copying a holder.
    Attribute()
        : minimum(default_limit_min()), maximum(default_limit_max()), value(T()), owner(nullptr)
    {
    }

    // How every holder builds its attributes: the initial value must be in range.
    Attribute(const T& initial, const T& min, const T& max, AttributeHandler* handler)
        : minimum(min), maximum(max), value(initial), owner(handler)
    {
        checkLimits(initial, min, max);
    }

    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;
    virtual ~Attribute() = default;

    // Copies flag, value and limits from `source` and points the owner at `holder`.
    void copyFrom(const Attribute& source, AttributeHandler* holder)
    {
        changed = source.changed;
        value = source.value;
        minimum = source.minimum;
        maximum = source.maximum;
        owner = holder;
    }

    // Range check, store, mark changed, notify the owner. A refused value
    // changes nothing.
    void set(const T& v)
    {
        checkLimits(v, minimum, maximum);
        value = v;
        changed = true;
        if (owner != nullptr)
            owner->onAttributeChange(this);
    }

    const T& get() const { return value; }

    static T default_limit_min()
    {
        if constexpr (std::is_enum_v<T>)
            return static_cast<T>(0);
        else
            return std::numeric_limits<T>::lowest();
    }

    // The default maximum; enumerations specialise it.
    static T default_limit_max();
};

template <typename T> T Attribute<T>::default_limit_max()
{
    static_assert(!std::is_enum_v<T>, "an enumeration attribute needs its own default maximum");
    return std::numeric_limits<T>::max();
}

} // namespace wavelet
