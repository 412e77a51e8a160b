/*
 * Keeps a byte buffer with one current position and stores typed values, length-prefixed strings
 * and whole files through it. The content is either in data_, which may be changed, or in shared_,
 * an immutable vector that others may hold too; reads take whichever applies through Buffer(),
 * while writing and resizing first call Own to get a private copy. Typed writers and readers
 * reduce a value to bytes and pass them to the common transfer, which moves the position. Failure
 * is reported by a false result or a short count, and file operations also leave their reason in
 * lastError_.
 */
#include "base/VMathStream.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/Cp1251.h"
#include "base/ProgramPaths.h"

namespace kalmeto {
namespace {

// Larger files are no project image; refuse them before filling memory.
constexpr std::size_t kMaxFileSize = std::size_t{512} * 1024 * 1024;
// Far beyond any image the program builds; guards against wrapped positions.
constexpr std::size_t kMaxBufferSize = std::size_t{1} << 40;

// Lowest byte first, whatever the byte order of the machine. Going through the unsigned type keeps
// the shifts free of sign bits: the 16-bit value -2 becomes 0xFFFE and is stored as FE FF.
template <typename T>
void PutLittle(std::uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<std::uint8_t>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
}

template <typename T>
T GetLittle(const std::uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Starts at the last, most significant byte, so each step pushes the earlier ones up: FE FF
    // gives 0xFF, then 0xFFFE, which the final cast turns back into -2.
    for (std::size_t i = sizeof(T); i-- > 0;) u = static_cast<U>((u << 8) | in[i]);
    return static_cast<T>(u);
}

}  // namespace

// ---- Real80 ----------------------------------------------------------------

#if defined(__x86_64__) || defined(__i386__)
static_assert(LDBL_MANT_DIG == 64, "x87 long double expected");
Real80 Real80::FromLongDouble(long double value) {
    Real80 r;
    // Only ten bytes of an x87 long double carry the value; the rest of its storage is padding and
    // must not reach the stored image.
    std::memcpy(r.bytes.data(), &value, 10);
    return r;
}

long double Real80::ToLongDouble() const {
    long double value = 0;
    std::memcpy(&value, bytes.data(), 10);
    return value;
}
#else
// Platforms without the x87 type: convert field by field.
Real80 Real80::FromLongDouble(long double value) {
    // Builds the 80-bit layout by hand: a 64-bit mantissa with an explicit leading one, then 15
    // exponent bits biased by 16383 and the sign on top. Zero keeps both fields 0, and its sign is
    // still recorded.
    Real80 r;
    const bool negative = std::signbit(value);
    std::uint16_t exponent = 0;
    std::uint64_t mantissa = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (value != 0) {
        int e = 0;
        const long double m = std::frexp(std::fabs(value), &e);  // [0.5, 1)
        // Scaling [0.5, 1) by 2^64 puts the leading one in bit 63, and the cast drops any finer
        // bits. For 1.0, frexp gives 0.5 and e = 1, so the mantissa is 2^63 and the biased
        // exponent 16383.
        mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
        int biased = e - 1 + 16383;
        if (biased <= 0) {
            mantissa >>= (1 - biased);
            biased = 0;
        }
        // A magnitude beyond the 80-bit range is stored as infinity.
        if (biased >= 0x7FFF) {
            biased = 0x7FFF;
            mantissa = 0x8000000000000000ULL;
        }
        exponent = static_cast<std::uint16_t>(biased);
    }
    PutLittle(r.bytes.data(), mantissa);
    PutLittle(r.bytes.data() + 8, static_cast<std::uint16_t>(exponent | (negative ? 0x8000 : 0)));
    return r;
}

long double Real80::ToLongDouble() const {
    const auto mantissa = GetLittle<std::uint64_t>(bytes.data());
    const auto top = GetLittle<std::uint16_t>(bytes.data() + 8);
    const bool negative = (top & 0x8000) != 0;
    const int exponent = top & 0x7FFF;
    long double value;
    if (exponent == 0x7FFF) {
        // The shift discards the explicit leading bit, so only the fraction decides: zero means
        // infinity, anything else NaN.
        value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                     : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // The mantissa is taken as an integer, hence the further 63 in the scale: 2^63 with
        // exponent 16383 gives 2^63 * 2^-63 = 1. Exponent 0 scales like 1, as the format defines
        // for denormals.
        value = std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    }
    return negative ? -value : value;
}
#endif

// ---- codes -----------------------------------------------------------------

std::size_t ValueCodeSize(int code) {
    // The top bit of the code byte is ignored here and in the other code checks. Strings and
    // unknown codes give 0, which WriteValue and ReadValue use to refuse a code without a fixed
    // size.
    switch (code & 0x7F) {
        case vcBool: case vcByte: return 1;
        case vcInt16: return 2;
        case vcInt32: return 4;
        case vcInt64: case vcMoney: return 8;
        case vcReal: return 10;
        default: return 0;
    }
}

bool IsValidValueCode(int code) { return (code & 0x7F) <= vcMoney; }

// ---- buffer ----------------------------------------------------------------

void TMathStream::SetSize(std::size_t size) {
    // Asking for the present size must not break sharing, as Own would copy the whole buffer for
    // nothing.
    if (shared_ && size == shared_->size()) return;
    Own();
    // Growth is filled with zeros. The position is left alone, so after shrinking it may lie
    // beyond the end, where reads return nothing.
    data_.resize(size, 0);
}

void TMathStream::Clear() {
    // Drops only this stream's reference; other holders of the shared bytes keep them.
    shared_.reset();
    data_.clear();
    position_ = 0;
}

void TMathStream::Own() {
    if (!shared_) return;
    // Copied rather than moved, because others may still be reading the shared vector. It is
    // released only after the copy succeeded, so running out of memory here leaves the content
    // intact.
    data_ = *shared_;
    shared_.reset();
}

// Hands out the content without copying it: the bytes move into an immutable vector that this
// stream goes on reading. Repeated calls return the same vector until a change makes Own take a
// private copy; earlier holders never see that change.
std::shared_ptr<const std::vector<std::uint8_t>> TMathStream::Share() {
    if (!shared_) {
        // Kept as long as the buffer is: room grown while it was written goes.
        if (data_.capacity() - data_.size() > data_.size() / 8 + 4096) data_.shrink_to_fit();
        shared_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(data_));
        std::vector<std::uint8_t>().swap(data_);
    }
    return shared_;
}

// Swaps the stream's own bytes for an equal vector held elsewhere, so that the content is in
// memory once. Differing or null bytes change nothing and give false; the position stays as it was
// in either case.
bool TMathStream::ShareEqual(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return false;
    if (bytes == shared_) return true;
    if (*bytes != Buffer()) return false;
    shared_ = bytes;
    std::vector<std::uint8_t>().swap(data_);
    return true;
}

std::size_t TMathStream::ReadPart(void* buffer, std::size_t count) {
    const std::vector<std::uint8_t>& data = Buffer();
    if (position_ >= data.size() || count == 0) return 0;
    // A read across the end is shortened: with 10 bytes, position 8 and count 4, two bytes are
    // copied and 2 is returned. Callers compare the result with what they asked for.
    const std::size_t n = std::min(count, data.size() - position_);
    std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    return n;
}

// Writes all of count or nothing, returning 0 and leaving content and position unchanged when
// memory runs out. Writing past the end grows the buffer.
std::size_t TMathStream::WriteGrowing(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // A position no buffer can reach transfers nothing rather than wrapping.
    if (position_ > kMaxBufferSize || count > kMaxBufferSize - position_) return 0;
    const auto* const bytes = static_cast<const std::uint8_t*>(buffer);
    try {
        Own();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const std::size_t size = data_.size();
    if (position_ + count <= size) {
        std::memcpy(data_.data() + position_, bytes, count);
    } else {
        // What lies beyond the end is appended rather than zero-filled first.
        const std::size_t inside = position_ < size ? size - position_ : 0;
        try {
            // A position beyond the end leaves a gap, which is filled with zeros.
            if (position_ > size) data_.resize(position_, 0);
            data_.insert(data_.end(), bytes + inside, bytes + count);
        } catch (const std::bad_alloc&) {
            // Takes back the gap filling if the append then failed.
            data_.resize(size);
            return 0;
        }
        // Overwriting comes last, after everything that can fail, so a failed write has not
        // altered old bytes.
        std::memcpy(data_.data() + position_, bytes, inside);
    }
    position_ += count;
    return count;
}

// ---- strings ---------------------------------------------------------------

bool TMathStream::WriteRawString(std::string_view cp1251) {
    // One byte holds the length, so longer text is cut to 255 bytes.
    const std::size_t length = std::min<std::size_t>(cp1251.size(), 255);
    const auto lengthByte = static_cast<std::uint8_t>(length);
    if (Write(&lengthByte, 1) != 1) return false;
    return Write(cp1251.data(), length) == length;
}

bool TMathStream::ReadRawString(std::string& cp1251) {
    cp1251.clear();
    const std::vector<std::uint8_t>& data = Buffer();
    if (position_ >= data.size()) return false;
    const std::size_t length = data[position_++];
    // A string cut off by the end of the buffer yields what is there and false: length 5 with 3
    // bytes left gives three characters, and the position ends at the end.
    const std::size_t n = std::min(length, data.size() - std::min(position_, data.size()));
    cp1251.assign(reinterpret_cast<const char*>(data.data()) + position_, n);
    position_ += n;
    return n == length;
}

bool TMathStream::WriteString(std::string_view utf8) {
    // The length byte and the text converted straight behind it; only the
    // first 255 bytes of the conversion are kept, so no more is converted.
    std::uint8_t text[256];
    const std::size_t length = Utf8ToCp1251Prefix(utf8, reinterpret_cast<char*>(text + 1), 255);
    text[0] = static_cast<std::uint8_t>(length);
    // The strict comparison leaves room for the length byte as well as the text, so the insert
    // cannot reallocate. While the content is shared, data_ does not hold it, so that case must
    // take the ordinary writes below.
    if (!shared_ && position_ == data_.size() && data_.capacity() - data_.size() > length) {
        // Cannot fail: one transfer.
        data_.insert(data_.end(), text, text + 1 + length);
        position_ += 1 + length;
        return true;
    }
    if (Write(text, 1) != 1) return false;
    return Write(text + 1, length) == length;
}

bool TMathStream::ReadString(std::string& utf8) {
    utf8.clear();
    const std::vector<std::uint8_t>& data = Buffer();
    if (position_ >= data.size()) return false;
    const std::size_t length = data[position_++];
    const std::size_t n = std::min(length, data.size() - position_);
    // The length counts stored code page bytes, not UTF-8 ones; the result may be longer, as a
    // Cyrillic letter takes two bytes in UTF-8.
    AppendCp1251AsUtf8(utf8, std::string_view(reinterpret_cast<const char*>(data.data()) + position_, n));
    position_ += n;
    return n == length;
}

// ---- typed values ----------------------------------------------------------

bool TMathStream::WriteValue(const void* buffer, int code) {
    // For vcString the buffer must point to a std::string in UTF-8; for other codes it points to
    // raw bytes, which are stored in the order they have in memory.
    if ((code & 0x7F) == vcString) return WriteString(*static_cast<const std::string*>(buffer));
    const std::size_t size = ValueCodeSize(code);
    if (size == 0) return false;
    return Write(buffer, size) == size;
}

bool TMathStream::WriteValueAt(const void* buffer, int code, std::size_t position) {
    const std::size_t saved = position_;
    // The position is moved only for this write and restored even when it fails, so sequential
    // writing continues where it was.
    position_ = position;
    const bool ok = WriteValue(buffer, code);
    position_ = saved;
    return ok;
}

bool TMathStream::ReadValue(void* buffer, int code) {
    if ((code & 0x7F) == vcString) return ReadString(*static_cast<std::string*>(buffer));
    const std::size_t size = ValueCodeSize(code);
    if (size == 0) return false;
    return Read(buffer, size) == size;
}

bool TMathStream::WriteBool(bool value) { return WriteByte(value ? 1 : 0); }

bool TMathStream::ReadBool(bool& value) {
    std::uint8_t b = 0;
    const bool ok = ReadByte(b);
    // Any nonzero byte counts as true; on failure the caller's value is kept.
    if (ok) value = b != 0;
    return ok;
}

bool TMathStream::WriteByte(std::uint8_t value) { return Write(&value, 1) == 1; }

bool TMathStream::ReadByte(std::uint8_t& value) { return Read(&value, 1) == 1; }

#define KALMETO_TYPED(NAME, TYPE)                                  \
    bool TMathStream::Write##NAME(TYPE value) {                    \
        std::uint8_t bytes[sizeof(TYPE)];                          \
        PutLittle(bytes, value);                                   \
        return Write(bytes, sizeof bytes) == sizeof bytes;         \
    }                                                              \
    bool TMathStream::Read##NAME(TYPE& value) {                    \
        std::uint8_t bytes[sizeof(TYPE)];                          \
        if (Read(bytes, sizeof bytes) != sizeof bytes) return false; \
        value = GetLittle<TYPE>(bytes);                            \
        return true;                                               \
    }
// These go through PutLittle and GetLittle, so the stored order does not depend on the machine. A
// short read leaves the caller's value unchanged.
KALMETO_TYPED(Int16, std::int16_t)
KALMETO_TYPED(Int32, std::int32_t)
KALMETO_TYPED(Int64, std::int64_t)
#undef KALMETO_TYPED

bool TMathStream::WriteMoney(Currency value) { return WriteInt64(value.Units()); }

bool TMathStream::ReadMoney(Currency& value) {
    // Money travels as its 64-bit integer units, so no rounding occurs on the way.
    std::int64_t units = 0;
    if (!ReadInt64(units)) return false;
    value = Currency::FromUnits(units);
    return true;
}

bool TMathStream::WriteReal(const Real80& value) { return Write(value.bytes.data(), 10) == 10; }

bool TMathStream::ReadReal(Real80& value) {
    // Read into a local first, so a truncated real does not leave the caller's value half
    // overwritten.
    Real80 r;
    if (Read(r.bytes.data(), 10) != 10) return false;
    value = r;
    return true;
}

bool TMathStream::WriteInt32At(std::int32_t value, std::size_t position) {
    std::uint8_t bytes[4];
    // WriteValueAt stores the bytes as they lie, so they are put in little-endian order
    // beforehand.
    PutLittle(bytes, value);
    return WriteValueAt(bytes, vcInt32, position);
}

// ---- files -----------------------------------------------------------------

bool TMathStream::LoadFromFile(const std::string& path) {
    std::string content;
    std::string error;
    // The size is checked before the file is read.
    if (!ReadWholeFile(path, content, &error, kMaxFileSize)) {
        // A failed load changes only lastError_; the previous content and position remain.
        lastError_ = error;
        return false;
    }
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    data_.assign(bytes, bytes + content.size());
    // From here data_ is the content; a vector still set in shared_ would hide the loaded bytes.
    shared_.reset();
    position_ = 0;
    lastError_.clear();
    return true;
}

bool TMathStream::SaveToFile(const std::string& path) const {
    std::string error;
    // Saves the whole content whatever the position, and reads it in place, so shared bytes stay
    // shared.
    const std::vector<std::uint8_t>& data = Buffer();
    const std::string_view content(reinterpret_cast<const char*>(data.data()), data.size());
    if (!WriteFileAtomically(path, content, &error)) {
        lastError_ = error;
        return false;
    }
    lastError_.clear();
    return true;
}

}  // namespace kalmeto
