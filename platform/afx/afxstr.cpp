/*
 * Slices, searches, formats and loads text on top of one std::string. Negative counts and
 * positions are treated as 0, and a failed search gives -1. GetBuffer lends out the characters for
 * direct writing, and ReleaseBuffer must follow to set the length again before the string is used.
 */
#include "platform/afx/afxstr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/windows.h"

CString CString::Left(int count) const {
    return CString(m_text.substr(0, static_cast<std::size_t>(std::max(count, 0))));
}

CString CString::Right(int count) const {
    const std::size_t n = std::min(m_text.size(), static_cast<std::size_t>(std::max(count, 0)));
    // For "hello" and a count of 2, n is 2 and the copy starts at 3, giving "lo"; a count of 9
    // gives the whole text.
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    // substr throws when the start lies past the end, so it is capped at the size, where the
    // result is empty.
    const std::size_t start = std::min(m_text.size(), static_cast<std::size_t>(std::max(first, 0)));
    return CString(m_text.substr(start, static_cast<std::size_t>(std::max(count, 0))));
}

int CString::Find(char ch) const {
    const std::size_t at = m_text.find(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    const std::size_t at = m_text.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* text) const {
    const std::size_t at = m_text.find(text != nullptr ? text : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Compare(const char* text) const { return std::strcmp(m_text.c_str(), text != nullptr ? text : ""); }

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so the writing pass needs a second one.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
    va_end(args);
    // Assigned last, so an argument may point into this string's own text.
    m_text = std::move(result);
}

BOOL CString::LoadString(UINT id) {
    char buffer[256];
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    // A length of 0, as for an id that is not found, leaves the string empty.
    m_text.assign(buffer, static_cast<std::size_t>(length));
    return length > 0;
}

char* CString::GetBuffer(int minimumLength) {
    if (static_cast<int>(m_text.size()) < minimumLength) m_text.resize(static_cast<std::size_t>(minimumLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length means: measure up to the first null character in the buffer.
    if (newLength < 0) newLength = static_cast<int>(std::strlen(m_text.c_str()));
    m_text.resize(static_cast<std::size_t>(newLength));
}
