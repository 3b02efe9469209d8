#pragma once
// A row of samples as libtiff decodes them (those of 8, 16, 24, 32 and 64 bits as numbers in this
// machine's byte order, libtiff having swapped them; every other depth packed from the most
// significant bit on) turned into the values a picture is made of, by the rule of their kind
// (tiff_plan.h): bytes, words, 32-bit integers, floats or doubles. Samples of up to 16 bits go
// through a table of every value they can hold; wider ones are converted one by one, by a loop
// made for their depth and rule.
#include <qv/image/tiff/tiff_plan.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace qv {

namespace widening_detail {

// Floating point of `exponent` bits (of bias 2^(exponent-1) - 1) and `mantissa` bits after a sign
// bit: IEEE halves (5, 10) and the 24-bit floats of TIFF (7, 16).
inline double small_float(std::uint64_t raw, int exponent, int mantissa) {
    const std::uint64_t fraction = raw & ((std::uint64_t(1) << mantissa) - 1);
    const int stored = int(raw >> mantissa) & ((1 << exponent) - 1);
    const int bias = (1 << (exponent - 1)) - 1;
    const bool negative = (raw >> (mantissa + exponent)) & 1;
    double value;
    if (stored == (1 << exponent) - 1)
        value = fraction ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else if (stored == 0)
        value = std::ldexp(double(fraction), 1 - bias - mantissa);
    else
        value = std::ldexp(double(fraction | (std::uint64_t(1) << mantissa)), stored - bias - mantissa);
    return negative ? -value : value;
}

inline double floating_value(std::uint64_t raw, int bits) {
    switch (bits) {
    case 16: return small_float(raw, 5, 10);
    case 24: return small_float(raw, 7, 16);
    case 32: {
        float value;
        const auto word = std::uint32_t(raw);
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    default: {
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    }
}

inline std::int64_t sign_extended(std::uint64_t raw, int bits) {
    if (bits >= 64)
        return std::int64_t(raw);
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    return std::int64_t((raw ^ sign) - sign) ;
}

// The greatest value of `bits` unsigned bits.
inline std::uint64_t greatest(int bits) {
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// 0 to 1 as 0 to 65535, clamped (NaN as 0).
inline std::uint16_t unit_to_word(double value) {
    return !(value > 0) ? 0 : value >= 1 ? 65535 : std::uint16_t(value * 65535 + 0.5);
}

// The value of one stored sample of `bits` (its bits in `raw`) by `Rule`, as a `Value`.
template <sample_rule Rule, typename Value>
Value value_of(std::uint64_t raw, int bits) {
    if constexpr (Rule == sample_rule::index) {
        return Value(raw);
    } else if constexpr (Rule == sample_rule::scaled) {
        constexpr int value_bits = 8 * int(sizeof(Value));
        if constexpr (std::is_floating_point_v<Value>) {
            return Value(double(raw) / double(greatest(bits)));
        } else if (bits > value_bits) {
            return Value(raw >> (bits - value_bits));
        } else {
            // Rounded: a 12-bit 4095 to 65535, 2048 to 32776. Within 64 bits: raw and the greatest
            // value each take at most 32.
            const std::uint64_t most = greatest(bits);
            return Value((raw * greatest(value_bits) + most / 2) / most);
        }
    } else if constexpr (Rule == sample_rule::signed_scaled) {
        const double top = bits > 1 ? double(greatest(bits - 1)) : 1.0;
        const double value = double(sign_extended(raw, bits)) / top;
        if constexpr (std::is_floating_point_v<Value>)
            return Value(value);
        else
            return Value(unit_to_word(value));
    } else if constexpr (Rule == sample_rule::signed_value) {
        if constexpr (std::is_unsigned_v<Value>)
            return Value(raw);  // a signed byte as its byte
        else
            return Value(bits > 32 ? sign_extended(raw, bits) >> (bits - 32) : sign_extended(raw, bits));
    } else {
        const double value = floating_value(raw, bits);
        if constexpr (std::is_floating_point_v<Value>)
            return Value(value);
        else
            return Value(unit_to_word(value));
    }
}

// A stored sample's bits, of samples of 24, 32 or 64 bits as numbers (`Bytes` each), or packed.
template <int Bytes>
std::uint64_t stored_at(const std::uint8_t* row, std::size_t i, int bits) {
    if constexpr (Bytes == 3) {
        const std::uint8_t* p = row + 3 * i;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16;
#else
        return std::uint64_t(p[2]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[0]) << 16;
#endif
    } else if constexpr (Bytes == 4) {
        std::uint32_t value;
        std::memcpy(&value, row + 4 * i, sizeof value);
        return value;
    } else if constexpr (Bytes == 8) {
        std::uint64_t value;
        std::memcpy(&value, row + 8 * i, sizeof value);
        return value;
    } else {
        // Packed from the most significant bit on: a depth of no whole bytes, rare enough to be
        // read a bit at a time.
        std::uint64_t value = 0;
        const std::uint64_t first = std::uint64_t(i) * std::uint64_t(bits);
        for (std::uint64_t bit = first; bit < first + std::uint64_t(bits); ++bit)
            value = value << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
        return value;
    }
}

template <sample_rule Rule, int Bytes, typename Value>
void widen_wide(const std::uint8_t* row, std::size_t count, int bits, Value* out) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = value_of<Rule, Value>(stored_at<Bytes>(row, i, bits), bits);
}

template <sample_rule Rule, typename Value>
void widen_wide(const std::uint8_t* row, std::size_t count, int bits, Value* out) {
    switch (bits) {
    case 24: widen_wide<Rule, 3>(row, count, bits, out); break;
    case 32: widen_wide<Rule, 4>(row, count, bits, out); break;
    case 64: widen_wide<Rule, 8>(row, count, bits, out); break;
    default: widen_wide<Rule, 0>(row, count, bits, out); break;
    }
}

template <sample_rule Rule, typename Value>
std::vector<Value> table_of(int bits) {
    std::vector<Value> table(std::size_t(1) << bits);
    for (std::size_t raw = 0; raw < table.size(); ++raw)
        table[raw] = value_of<Rule, Value>(raw, bits);
    return table;
}

}  // namespace widening_detail

template <typename Value>
class sample_widening {
public:
    sample_widening(int bits, sample_rule rule) : bits_(bits), rule_(rule) {
        using namespace widening_detail;
        // Samples that are the values as they are stored: bytes and words, signed ones as they
        // stand, floats and doubles.
        const bool own_width = bits == 8 * int(sizeof(Value));
        if constexpr (std::is_floating_point_v<Value>)
            as_stored_ = own_width && rule == sample_rule::floating;
        else if constexpr (std::is_signed_v<Value>)
            as_stored_ = own_width && rule == sample_rule::signed_value;
        else
            as_stored_ = own_width && (rule == sample_rule::scaled || rule == sample_rule::index ||
                                       (rule == sample_rule::signed_value && bits == 8));
        if (as_stored_ || bits > 16)
            return;
        switch (rule) {
        case sample_rule::scaled: table_ = table_of<sample_rule::scaled, Value>(bits); break;
        case sample_rule::index: table_ = table_of<sample_rule::index, Value>(bits); break;
        case sample_rule::signed_scaled: table_ = table_of<sample_rule::signed_scaled, Value>(bits); break;
        case sample_rule::signed_value: table_ = table_of<sample_rule::signed_value, Value>(bits); break;
        case sample_rule::floating: table_ = table_of<sample_rule::floating, Value>(bits); break;
        }
    }

    int bits() const { return bits_; }
    // Whether the stored samples are the values as they stand, read as they are.
    bool as_stored() const { return as_stored_; }

    // The `count` samples of the row at `stored` into `out` (not where they are as stored).
    void widen(const std::uint8_t* stored, std::size_t count, Value* out) const {
        using namespace widening_detail;
        if (bits_ <= 16) {
            by_table(stored, count, out);
            return;
        }
        switch (rule_) {
        case sample_rule::scaled: widen_wide<sample_rule::scaled>(stored, count, bits_, out); break;
        case sample_rule::index: widen_wide<sample_rule::index>(stored, count, bits_, out); break;
        case sample_rule::signed_scaled: widen_wide<sample_rule::signed_scaled>(stored, count, bits_, out); break;
        case sample_rule::signed_value: widen_wide<sample_rule::signed_value>(stored, count, bits_, out); break;
        case sample_rule::floating: widen_wide<sample_rule::floating>(stored, count, bits_, out); break;
        }
    }

private:
    void by_table(const std::uint8_t* stored, std::size_t count, Value* out) const {
        const Value* table = table_.data();
        if (bits_ == 8) {
            for (std::size_t i = 0; i < count; ++i)
                out[i] = table[stored[i]];
        } else if (bits_ == 16) {
            for (std::size_t i = 0; i < count; ++i) {
                std::uint16_t word;
                std::memcpy(&word, stored + 2 * i, sizeof word);
                out[i] = table[word];
            }
        } else {
            const std::uint32_t mask = (1u << bits_) - 1;
            std::uint32_t held = 0;  // bits read, not yet taken: the low `have` of them
            int have = 0;
            for (std::size_t i = 0; i < count; ++i) {
                for (; have < bits_; have += 8)
                    held = (held << 8 | *stored++) & 0xFFFFFF;
                have -= bits_;
                out[i] = table[(held >> have) & mask];
            }
        }
    }

    int bits_;
    sample_rule rule_;
    bool as_stored_ = false;
    std::vector<Value> table_;  // of every stored value, up to 16 bits
};

}  // namespace qv
