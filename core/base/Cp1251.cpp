/*
 * Converts text between UTF-8 and Windows-1251 and tells which characters the single-byte page
 * cannot hold. Both directions read one table object built at compile time, with a scan of the
 * 64-entry array for characters outside its Cyrillic block. The converters loop over the input
 * with an eight-byte step for plain ASCII first, then the table, then the general UTF-8 decoder.
 * The decoder signals a bad sequence by length 0, and each loop then moves on by one byte, or
 * gives up where only a yes or no is wanted. Nothing here keeps state between calls, so the order
 * of calls does not matter.
 */
#include "base/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kalmeto {
namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are А..я in order.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Works for characters from U+0080 up; ASCII gives -1 here, so callers deal with it first. The run
// U+0410..U+044F is plain arithmetic, for example U+0416 gives 0xC0 + 6 = 0xC6, and the rest is a
// linear search of kHigh.
constexpr int HighByteFor(char32_t cp) {
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(0xC0 + (cp - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// The inverse of HighByteFor for bytes from 0x80: 0xFF gives 0x0410 + 0x3F = U+044F. Since no
// character occurs twice, a byte turned into a character and back is the same byte.
constexpr char32_t CodePointOf(std::uint8_t byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kHigh[byte - 0x80];
}

// Direct lookup for U+0400..U+047F, the block nearly every Cyrillic text uses
// (the two-byte sequences D0 80..D1 BF), and the UTF-8 form of every byte
// from 0x80 (all of them below U+10000).
struct Tables {
    // Indexed by code point minus 0x400. Sixteen signed bits hold both the byte values up to 255
    // and the -1 for a character without a byte.
    std::array<std::int16_t, 0x80> cyrillic{};
    // The two or three bytes of the sequence, then its length.
    std::array<std::array<char, 4>, 0x80> utf8{};
    constexpr Tables() {
        for (char32_t cp = 0x400; cp < 0x480; ++cp) cyrillic[cp - 0x400] = static_cast<std::int16_t>(HighByteFor(cp));
        for (int b = 0x80; b < 0x100; ++b) {
            const char32_t cp = CodePointOf(static_cast<std::uint8_t>(b));
            auto& entry = utf8[static_cast<std::size_t>(b - 0x80)];
            if (cp < 0x800) {
                entry[0] = static_cast<char>(0xC0 | (cp >> 6));
                entry[1] = static_cast<char>(0x80 | (cp & 0x3F));
                // The length sits in the fourth slot, which no sequence here needs. For a two-byte
                // form entry[2] stays zero; it may be copied along but is then overwritten or left
                // out of the output.
                entry[3] = 2;
            } else {
                entry[0] = static_cast<char>(0xE0 | (cp >> 12));
                entry[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                entry[2] = static_cast<char>(0x80 | (cp & 0x3F));
                entry[3] = 3;
            }
        }
    }
};
// Being constexpr, the tables are complete before any code runs, so conversions also work from the
// initializers of other static objects.
constexpr Tables kTables;

// The top bit of each of eight bytes. A loaded word that shares no bit with it is eight ASCII
// characters, whatever the machine's byte order.
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The copy through memcpy allows any alignment. The caller must have checked that eight bytes are
// left.
inline std::uint64_t Load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

}  // namespace

char32_t Cp1251ToCodePoint(std::uint8_t byte) { return CodePointOf(byte); }

int CodePointToCp1251(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x400 && cp < 0x480) return kTables.cyrillic[cp - 0x400];
    // Reached by characters such as U+20AC, found at index 8 and so byte 0x88, and by U+0490,
    // which is Cyrillic but lies past the table's end.
    return HighByteFor(cp);
}

// The output cp is written only on success, so after a 0 it keeps what the caller had in it. A
// position at or past the end also gives 0.
int DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp) {
    const std::size_t n = s.size();
    if (pos >= n) return 0;
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) { cp = b0; return 1; }
    int len;
    char32_t value;
    char32_t min;
    // The lead byte fixes the length, its payload bits and the smallest value that length may
    // carry. 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upward only values past
    // U+10FFFF, so they fall through to 0 along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; value = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; value = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; value = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (pos + static_cast<std::size_t>(len) > n) return 0;
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: for D0 96 the value goes from 0x10 to 0x10 << 6 |
        // 0x16 = 0x416.
        value = (value << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    cp = value;
    return len;
}

// Picks the shortest form by range and checks nothing: the caller must pass a code point up to
// U+10FFFF that is not a surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[pos]);
        if (b0 < 0x80) { ++pos; continue; }
        // Two bytes (Cyrillic among them) are checked here, the rest by the decoder.
        if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < text.size() &&
            (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80) {
            pos += 2;
            continue;
        }
        char32_t cp;
        const int len = DecodeUtf8(text, pos, cp);
        if (len == 0) return false;
        pos += static_cast<std::size_t>(len);
    }
    return true;
}

// Each character or invalid byte yields exactly one output byte, so the result is never longer
// than the input. The flag behind lost is only ever set, never cleared, so the caller must
// initialize it; text left over because maxBytes was reached does not set it.
std::size_t Utf8ToCp1251Prefix(std::string_view utf8, char* out, std::size_t maxBytes, bool* lost) {
    const char* const in = utf8.data();
    const std::size_t n = utf8.size();
    std::size_t pos = 0;
    std::size_t written = 0;
    while (pos < n && written < maxBytes) {
        // Plain ASCII goes over as it is, eight bytes at a time.
        if (pos + 8 <= n && written + 8 <= maxBytes) {
            const std::uint64_t word = Load8(in + pos);
            if ((word & kHighBits) == 0) {
                std::memcpy(out + written, &word, 8);
                pos += 8;
                written += 8;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(in[pos]);
        if (b < 0x80) {
            out[written++] = static_cast<char>(b);
            ++pos;
            continue;
        }
        // D0 and D1 differ in their lowest bit, which becomes bit 6 of the index: D1 8F gives 0x40
        // | 0x0F = 0x4F, the entry of U+044F. A lead byte without its continuation goes on to the
        // decoder and ends as "?".
        if ((b == 0xD0 || b == 0xD1) && pos + 1 < n) {
            const auto b1 = static_cast<unsigned char>(in[pos + 1]);
            if ((b1 & 0xC0) == 0x80) {
                // U+0400..U+047F: every one has a byte or is "?".
                const int byte = kTables.cyrillic[static_cast<std::size_t>(((b & 1) << 6) | (b1 & 0x3F))];
                if (byte < 0 && lost) *lost = true;
                out[written++] = byte < 0 ? '?' : static_cast<char>(byte);
                pos += 2;
                continue;
            }
        }
        char32_t cp;
        const int len = DecodeUtf8(utf8, pos, cp);
        if (len == 0) {
            if (lost) *lost = true;
            out[written++] = '?';
            // Moving by a single byte lets a valid character right after the bad byte still be
            // converted.
            ++pos;
            continue;
        }
        const int byte = CodePointToCp1251(cp);
        if (byte < 0 && lost) *lost = true;
        out[written++] = byte < 0 ? '?' : static_cast<char>(byte);
        pos += static_cast<std::size_t>(len);
    }
    return written;
}

void AppendUtf8AsCp1251(std::string& out, std::string_view utf8) {
    // Never more bytes than the UTF-8 has; converted in pieces on the stack.
    char buffer[512];
    while (!utf8.empty()) {
        const std::string_view piece = utf8.substr(0, sizeof buffer);
        // A character cut at the end of a piece is converted with the next one.
        std::size_t take = piece.size();
        // Only a piece with more text after it is trimmed. If byte 511 is D0, take becomes 511 and
        // the pair starts the next piece; a complete last character is moved over as well, which
        // does no harm. At most four of the 512 bytes are given back, so the loop always advances.
        if (take < utf8.size()) {
            std::size_t back = 0;
            while (back < 3 && back < take && (static_cast<unsigned char>(piece[take - 1 - back]) & 0xC0) == 0x80) ++back;
            if (back < take && static_cast<unsigned char>(piece[take - 1 - back]) >= 0xC0) take -= back + 1;
        }
        out.append(buffer, Utf8ToCp1251Prefix(piece.substr(0, take), buffer, sizeof buffer));
        utf8.remove_prefix(take);
    }
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendUtf8AsCp1251(out, utf8);
    return out;
}

void AppendCp1251AsUtf8(std::string& out, std::string_view cp1251) {
    // Converted on the stack 256 bytes at a time (at most three bytes each,
    // and room for the fourth byte every sequence is copied with).
    char buffer[256 * 3 + 1];
    const char* in = cp1251.data();
    std::size_t left = cp1251.size();
    while (left > 0) {
        const std::size_t n = std::min<std::size_t>(left, 256);
        char* o = buffer;
        std::size_t pos = 0;
        while (pos < n) {
            if (pos + 8 <= n) {
                const std::uint64_t word = Load8(in + pos);
                if ((word & kHighBits) == 0) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    pos += 8;
                    continue;
                }
            }
            const auto b = static_cast<unsigned char>(in[pos++]);
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
            } else {
                const auto& entry = kTables.utf8[b - 0x80];
                // Copying a fixed four bytes avoids a branch on the length. In the worst case 255
                // three-byte characters fill 765 bytes and the last copy ends at 769, exactly the
                // buffer's size.
                std::memcpy(o, entry.data(), 4);
                o += entry[3];
            }
        }
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        in += n;
        left -= n;
    }
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    // An estimate, not a bound: Cyrillic letters take two bytes, but characters such as U+2116
    // take three, and the string then grows as needed.
    out.reserve(cp1251.size() * 2);
    AppendCp1251AsUtf8(out, cp1251);
    return out;
}

bool Cp1251Holds(std::string_view utf8) {
    const char* const in = utf8.data();
    const std::size_t n = utf8.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (pos + 8 <= n && (Load8(in + pos) & kHighBits) == 0) {
            pos += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(in[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        if ((b == 0xD0 || b == 0xD1) && pos + 1 < n) {
            const auto b1 = static_cast<unsigned char>(in[pos + 1]);
            if ((b1 & 0xC0) == 0x80) {
                // D0 and D1 keep 0x10 and 0x11 after the mask, so cp lies in U+0400..U+047F and
                // the index stays within the table.
                const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (b1 & 0x3F);
                if (kTables.cyrillic[cp - 0x400] < 0) return false;
                pos += 2;
                continue;
            }
        }
        char32_t cp;
        const int len = DecodeUtf8(utf8, pos, cp);
        if (len == 0 || CodePointToCp1251(cp) < 0) return false;
        pos += static_cast<std::size_t>(len);
    }
    return true;
}

std::string Cp1251Lacks(std::string_view utf8) {
    // Text that can be stored whole leaves here without building any string.
    if (Cp1251Holds(utf8)) return {};
    std::string lacking;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {  // ASCII, most of every text
            ++pos;
            continue;
        }
        char32_t cp = 0xFFFD;
        const int len = DecodeUtf8(utf8, pos, cp);
        pos += len == 0 ? 1 : static_cast<std::size_t>(len);
        if (len == 0) cp = 0xFFFD;
        else if (CodePointToCp1251(cp) >= 0) continue;
        // Several invalid bytes all count as U+FFFD and so add it just once. Searching by bytes
        // cannot match across two characters, because a UTF-8 lead byte never looks like a
        // continuation byte.
        std::string one;
        AppendUtf8(one, cp);
        // Few distinct characters: a plain search is enough.
        if (lacking.find(one) == std::string::npos) lacking += one;
    }
    return lacking;
}

// Characters with a byte come back unchanged, since the mapping is one to one.
std::string AsStoredInCp1251(std::string_view utf8) { return Cp1251ToUtf8(Utf8ToCp1251(utf8)); }

std::string SpacedCharacters(std::string_view utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        const int len = DecodeUtf8(utf8, pos, cp);
        // An invalid byte is copied as it stands and counts as a character of its own.
        const std::size_t n = len == 0 ? 1 : static_cast<std::size_t>(len);
        if (!out.empty()) out += ' ';
        out.append(utf8.substr(pos, n));
        pos += n;
    }
    return out;
}

std::string UnstorableTextMark(std::string_view utf8) {
    const std::string lacking = Cp1251Lacks(utf8);
    if (lacking.empty()) return {};
    return "Файл проекта (Windows-1251) не хранит знаки " + SpacedCharacters(lacking) +
           " — при сохранении они станут «?»";
}

// The result is a view into the caller's text and must not outlive it. With maxChars 1, a text
// starting with D0 96 is cut after two bytes.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxChars) {
    std::size_t pos = 0;
    std::size_t chars = 0;
    while (pos < utf8.size() && chars < maxChars) {
        char32_t cp;
        const int len = DecodeUtf8(utf8, pos, cp);
        pos += len == 0 ? 1 : static_cast<std::size_t>(len);  // a stray byte counts as one
        ++chars;
    }
    return utf8.substr(0, pos);
}

}  // namespace kalmeto
