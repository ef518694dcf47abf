/*
 * Joins two already formatted limits into the message carried by range errors.
 */
#include "wavelet/core/attribute.h"

namespace wavelet
{

std::string rangeErrorText(const std::string& minimum, const std::string& maximum)
{
    return "Attribute value out of range. Range: [" + minimum + " ; " + maximum + "]";
}

} // namespace wavelet
