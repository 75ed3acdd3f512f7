// The class library's counted string.
#pragma once

#include <string>

#include "platform/win32/windef.h"

// Wraps a std::string and converts implicitly from and to C strings, so it can be passed where a
// LPCTSTR is expected. A null pointer counts as empty text when constructing, assigning, joining
// or comparing.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text != nullptr ? text : "") {}
    CString(const std::string& text) : m_text(text) {}
    // A zero or negative repeat gives an empty string instead of wrapping round to a huge size.
    CString(char ch, int repeat = 1) : m_text(static_cast<std::size_t>(repeat > 0 ? repeat : 0), ch) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The index is not checked. It must lie between 0 and GetLength(); at GetLength() the result
    // is the terminating null.
    char GetAt(int index) const { return m_text[static_cast<std::size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char ch) const;
    int Find(const char* text) const;
    int ReverseFind(char ch) const;
    int Compare(const char* text) const;

    // The hidden this is argument 1, so the format is argument 2 and the values start at 3.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    BOOL LoadString(UINT id);

    char* GetBuffer(int minimumLength);
    void ReleaseBuffer(int newLength = -1);

    // Points into m_text, so the pointer must not be kept across a change to this string or beyond
    // its life.
    operator LPCTSTR() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

    CString& operator=(const char* text) {
        m_text = text != nullptr ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* text) {
        if (text != nullptr) m_text += text;
        return *this;
    }
    CString& operator+=(char ch) {
        m_text += ch;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b != nullptr ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a != nullptr ? a : "") + b.m_text); }
    friend CString operator+(const CString& a, const std::string& b) { return CString(a.m_text + b); }
    friend CString operator+(const std::string& a, const CString& b) { return CString(a + b.m_text); }
    // Without an overload for char, adding 'x' would be ambiguous with pointer arithmetic on the
    // LPCTSTR conversion.
    friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Compares the text, not addresses. The LPCTSTR conversion would make such a comparison
    // ambiguous without this overload.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b != nullptr ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    std::string m_text;
};
