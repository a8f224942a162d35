// The engine's portable runtime layer: memory, numbers, bounded text copies and formatting,
// time, the engine's own random generator and the text conversions between UTF-8, UTF-16 and
// UTF-32.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

void* EngMalloc(size_t size);
void EngMemCopy(void* target, const void* source, size_t size);
void EngFree(void* block);
int EngRand();
void EngSrand(unsigned seed);

float EngStrToFloat(const char* text);
float EngStrToFloatAlt(const char* text);
long EngStrToInt(const char* text, int base);
long EngWcsToInt(const char16_t* text, int base);

// exact false: case-insensitive for A to Z; exact true: unit by unit, giving -1, 0 or 1.
int EngStrCmp(const char* a, const char* b, bool exact);
int EngWcsCmp(const char16_t* a, const char16_t* b, bool exact);

// Copy as much as fits and terminate in the last position; true.
bool EngStrCopy(char* target, size_t capacity, const char* source);
bool EngWcsCopy(char16_t* target, size_t capacity, const char16_t* source);
bool EngStrCopyN(char* target, size_t capacity, const char* source, size_t count);
bool EngWcsCopyN(char16_t* target, size_t capacity, const char16_t* source, size_t count);
char16_t* EngWcsDup(const char16_t* text);
size_t EngWcsLen(const char16_t* text);

// Bounded formatting: the count written, or -1 on any error (including text that does not fit).
// The wide forms take a UTF-16 format and follow the original platform's wide printf: "%s" and
// "%ls" take 16-bit wide text, "%hs" and "%S" narrow UTF-8 text; "%c" a wide unit, "%hc" and
// "%C" an ASCII byte; numbers follow the C rules; "%n" is refused.
int EngSprintf(char* target, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int EngVsprintf(char* target, size_t capacity, const char* format, va_list args);
int EngSwprintf(char16_t* target, size_t capacity, const char16_t* format, ...);
int EngVswprintf(char16_t* target, size_t capacity, const char16_t* format, va_list args);
bool EngFloatToStr(float value, char* target, size_t capacity);
bool EngFloatToWcs(float value, char16_t* target, size_t capacity);
bool EngIntToStr(long value, char* target, size_t capacity, int radix);
bool EngIntToWcs(long value, char16_t* target, size_t capacity, int radix);

struct EngCalendar
{
    int sec = 0, min = 0, hour = 0, mday = 0, mon = 0, year = 0, wday = 0, yday = 0, isdst = 0;
};
void EngLocalTime(EngCalendar& out, int64_t time);
int64_t EngTime();
int64_t EngMilliseconds();

// The engine's own generator: state * 1664525 + 1013904223, starting at 0x12345678 and never
// reseeded; the low 23 bits of the new state as a fraction in [0, 1).
float EngRandomFloat();
// The generator's state, read and put back by tests and tools that replay a run of draws (a
// particle effect drawn twice from the same state looks the same), and by loops of many draws
// (particle motion), which hold the state in a local and put it back after.
uint32_t EngRandomGetState();
void EngRandomSetState(uint32_t state);
// One draw of the generator from a state held by the caller, which moves on; EngRandomFloat is
// this on the engine's own state.
inline float EngRandomFloatFrom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return std::bit_cast<float>((state & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}

// Strict conversions: any malformed input gives empty text and ok = false.
std::u32string Utf8ToU32(std::string_view text, bool* ok = nullptr);
std::string U32ToUtf8(std::u32string_view text, bool* ok = nullptr);
std::string WideToUtf8String(std::u16string_view text, bool* ok = nullptr);
// Code points above U+FFFF become surrogate pairs, so the text converts back unchanged.
std::u16string Utf8ToWideString(std::string_view text, bool* ok = nullptr);
// The same two conversions appended to text the caller keeps, whose storage is reused: malformed
// input appends nothing and gives false.
bool AppendUtf8AsWide(std::string_view text, std::u16string& out);
bool AppendWideAsUtf8(std::u16string_view text, std::string& out);
// Utf8ToWideString into a buffer of capacity units: the units written, terminator included; 0 for
// malformed text or text that does not fit with its terminator, the buffer then left untouched.
size_t Utf8ToWideBuffer(std::string_view text, char16_t* target, size_t capacity);
// Utf8ToWideString into out, keeping its storage, so that texts converted again and again into
// one string allocate nothing once it has grown; false (out empty) for malformed input.
bool Utf8ToWideInto(std::string_view text, std::u16string& out, bool* ok = nullptr);
std::u32string WideToU32(std::u16string_view text, bool* ok = nullptr);
std::u16string U32ToWide(std::u32string_view text, bool* ok = nullptr);
std::u16string CStrToWide(const char* text, bool* ok = nullptr);
