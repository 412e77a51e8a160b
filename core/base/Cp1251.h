#pragma once
// Windows-1251, the single-byte code page of the project files, and UTF-8,
// the form of every text in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmeto {

// The character a Windows-1251 byte stands for (0x98, unassigned, stands for U+0098).
char32_t Cp1251ToCodePoint(std::uint8_t byte);
// The byte for a character, or -1 when Windows-1251 lacks it.
int CodePointToCp1251(char32_t codePoint);

// Decodes one UTF-8 character at text[pos]; returns its length (1 to 4) and
// the character, or 0 when the bytes there are not a valid sequence.
int DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);
bool IsValidUtf8(std::string_view text);

// UTF-8 -> Windows-1251: "?" for each character Windows-1251 lacks and for
// each byte of an invalid sequence. Appends to out.
void AppendUtf8AsCp1251(std::string& out, std::string_view utf8);
std::string Utf8ToCp1251(std::string_view utf8);
// The same into out, stopping once maxBytes bytes are written (what a longer
// conversion would have written first); returns the number written. lost,
// when given, is set once a "?" is written for a character.
std::size_t Utf8ToCp1251Prefix(std::string_view utf8, char* out, std::size_t maxBytes, bool* lost = nullptr);
// Windows-1251 -> UTF-8. Appends to out.
void AppendCp1251AsUtf8(std::string& out, std::string_view cp1251);
std::string Cp1251ToUtf8(std::string_view cp1251);

// The characters of a UTF-8 text that Windows-1251 lacks, each once in the
// order met, one after another ("" when the file can hold the text as it
// is). An invalid byte counts as U+FFFD.
std::string Cp1251Lacks(std::string_view utf8);
// Whether the file holds the text as it is (Cp1251Lacks is empty); fast.
bool Cp1251Holds(std::string_view utf8);
// The text as a project file gives it back: each such character a "?".
std::string AsStoredInCp1251(std::string_view utf8);
// "" or what a mark on such a text says: which characters the project file
// cannot store and what it stores instead.
std::string UnstorableTextMark(std::string_view utf8);
// The characters of Cp1251Lacks with a blank between them ("₽ ²").
std::string SpacedCharacters(std::string_view utf8);

// The text cut to at most maxChars characters, never inside a character.
std::string_view Utf8Prefix(std::string_view utf8, std::size_t maxChars);

}  // namespace kalmeto
