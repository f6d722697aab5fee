#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>

// Stored enumerations keep their raw values as a storage format. Each one specialises RawValues<E>
// with `static constexpr std::array<std::pair<E, Raw>, N> table` listing every case in declaration
// order; Raw is QStringView for text raw values or an integer type.
template <typename E> struct RawValues;

namespace RawValueDetail {
template <typename E> using Raw = typename std::remove_cvref_t<decltype(RawValues<E>::table)>::value_type::second_type;
}

// The raw value of a case: a QString for text raw values, the integer otherwise.
template <typename E> auto rawValue(E value)
{
    using Raw = RawValueDetail::Raw<E>;
    for (const auto &[c, raw] : RawValues<E>::table) {
        if (c == value) {
            if constexpr (std::is_same_v<Raw, QStringView>)
                return raw.toString();
            else
                return raw;
        }
    }
    if constexpr (std::is_same_v<Raw, QStringView>)
        return QString();
    else
        return Raw{};
}

// The case whose raw value equals the given one exactly (case-sensitive for texts); nullopt otherwise.
template <typename E>
std::optional<E> fromRawValue(QStringView raw) requires std::is_same_v<RawValueDetail::Raw<E>, QStringView>
{
    for (const auto &[c, r] : RawValues<E>::table) {
        if (r == raw)
            return c;
    }
    return std::nullopt;
}

template <typename E> std::optional<E> fromRawValue(long long raw) requires std::is_integral_v<RawValueDetail::Raw<E>>
{
    for (const auto &[c, r] : RawValues<E>::table) {
        if (static_cast<long long>(r) == raw)
            return c;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <typename E> QList<E> allCases()
{
    QList<E> cases;
    cases.reserve(qsizetype(RawValues<E>::table.size()));
    for (const auto &entry : RawValues<E>::table)
        cases.append(entry.first);
    return cases;
}
