#pragma once

#include "editors/framework/core/DralTypes.h"

// Typed values as tests write them: an integer, a float, a word.
namespace AtomShorthands
{
inline EditorAtom I(int v)
{
    return EditorAtom::fromInteger(v);
}
inline EditorAtom F(double v)
{
    return EditorAtom::fromNumber(v);
}
inline EditorAtom W(const char* v)
{
    return EditorAtom::fromText(v);
}
} // namespace AtomShorthands
