// A value whose fields are written once, as a table of rows: each row names a field, points
// at its member, gives its default and says whether a change of it moves the layout. The
// value's equality, its defaults and the difference of two values are loops over the rows,
// so that a new field is one row and nothing else can forget it.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace FieldRows
{

// At most this many rows in a table: a difference is a set of row places.
constexpr std::size_t maxRows = 64;
using RowSet = std::bitset<maxRows>;

// How a row keeps its default: an array field's as a std::array.
template <typename T> struct Stored
{
    using type = T;
};
template <typename E, std::size_t N> struct Stored<E[N]>
{
    using type = std::array<E, N>;
};

template <typename Value, typename T> struct Row
{
    const char* name;
    T Value::*member;
    typename Stored<T>::type initial;
    bool movesLayout;
};

// The field's type is the member's: the default is converted to it.
template <typename Value, typename T>
Row<Value, T> row(const char* name, T Value::*member, typename Stored<T>::type initial,
                  bool movesLayout)
{
    return {name, member, std::move(initial), movesLayout};
}

// Fields of array type (a colour's four components) compare and copy element by element.
template <typename T> bool same(const T& a, const T& b)
{
    return a == b;
}
template <typename T, std::size_t N> bool same(const T (&a)[N], const T (&b)[N])
{
    return std::equal(a, a + N, b);
}
template <typename T> void assign(T& to, const T& from)
{
    to = from;
}
template <typename T, std::size_t N> void assign(T (&to)[N], const T (&from)[N])
{
    std::copy(from, from + N, to);
}
template <typename T, std::size_t N, typename U> void assign(T (&to)[N], const U& from)
{
    std::copy(std::begin(from), std::end(from), to);
}

// f(row, place) for every row of the table, in order.
template <typename Table, typename F> void forEach(const Table& table, F&& f)
{
    std::apply(
        [&f](const auto&... rows)
        {
            std::size_t place = 0;
            (f(rows, place++), ...);
        },
        table);
}

template <typename Table, typename Value>
bool equal(const Table& table, const Value& a, const Value& b)
{
    bool eq = true;
    forEach(table, [&](const auto& r, std::size_t) { eq = eq && same(a.*r.member, b.*r.member); });
    return eq;
}

template <typename Table, typename Value> void setDefaults(const Table& table, Value& v)
{
    forEach(table, [&](const auto& r, std::size_t) { assign(v.*r.member, r.initial); });
}

// The places of the rows whose fields differ.
template <typename Table, typename Value>
RowSet difference(const Table& table, const Value& a, const Value& b)
{
    RowSet d;
    forEach(table, [&](const auto& r, std::size_t place)
            { d.set(place, !same(a.*r.member, b.*r.member)); });
    return d;
}

// The places of the rows that move the layout.
template <typename Table> RowSet moving(const Table& table)
{
    RowSet m;
    forEach(table, [&](const auto& r, std::size_t place) { m.set(place, r.movesLayout); });
    return m;
}

// The place of the row of a member; the table's size when no row names it.
template <typename Table, typename Value, typename T>
std::size_t placeOf(const Table& table, T Value::*member)
{
    std::size_t found = std::tuple_size<Table>::value;
    forEach(table,
            [&](const auto& r, std::size_t place)
            {
                if constexpr (std::is_same_v<std::decay_t<decltype(r.member)>, T Value::*>)
                    if (r.member == member)
                        found = place;
            });
    return found;
}

// Whether a difference holds the row of a member.
template <typename Table, typename Value, typename T>
bool holds(const Table& table, const RowSet& d, T Value::*member)
{
    const std::size_t place = placeOf(table, member);
    return place < maxRows && d.test(place);
}

} // namespace FieldRows
