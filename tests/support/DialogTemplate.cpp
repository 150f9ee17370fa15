/*
 * Walks the raw bytes of a dialog resource and rebuilds them as a DialogTemplate. One cursor moves
 * forward with the reads, so these must follow the resource's field order, including fields whose
 * value is dropped. The header comes first, then the font if the style asks for one, then the
 * controls. The result grows in a local and reaches the caller at the end, so a failed load leaves
 * the caller's object as it was.
 */
#include "support/DialogTemplate.h"

#include <cstring>

namespace tarnwick_test {

namespace {

class Reader {
public:
    explicit Reader(const BYTE* p) : m_p(p) {}
    WORD Word() {
        WORD w;
        memcpy(&w, m_p, 2);
        m_p += 2;
        return w;
    }
    DWORD Dword() {
        DWORD d;
        memcpy(&d, m_p, 4);
        m_p += 4;
        return d;
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return *m_p++; }
    std::string String() {
        std::string s;
        for (WORD c; (c = Word()) != 0;) s += static_cast<char>(c < 0x100 ? c : '?');
        return s;
    }
    // A name that may be a resource ordinal.
    std::string NameOrOrdinal() {
        // Peeks without moving the cursor: 0xFFFF means that an ordinal follows, and anything else
        // is already the first character of a string, which String must read from its start. A
        // lone zero gives "".
        WORD first;
        memcpy(&first, m_p, 2);
        if (first == 0xFFFF) {
            m_p += 2;
            return "#" + std::to_string(Word());
        }
        return String();
    }
    void AlignDword() {
        while (reinterpret_cast<ULONG_PTR>(m_p) % 4) ++m_p;
    }

private:
    const BYTE* m_p;
};

// The predefined classes, given by atom or by name in any letter case.
std::string ClassName(const std::string& raw) {
    static const char* const names[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
    for (int i = 0; i < 6; ++i) {
        // The order of names is the order of the atoms: "#128" gives Button and "#133" gives
        // ComboBox.
        if (raw == "#" + std::to_string(128 + i) || lstrcmpiA(raw.c_str(), names[i]) == 0) return names[i];
    }
    return raw;
}

}  // namespace

bool LoadDialogTemplate(HMODULE module, int id, DialogTemplate& out) {
    if (!module) module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
    if (!found) return false;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    if (!data) return false;

    Reader r(data);
    DialogTemplate t;
    WORD count;
    WORD version, signature;
    memcpy(&version, data, 2);
    memcpy(&signature, data + 2, 2);
    // A plain template begins with its style, so these four bytes are looked at through data while
    // the reader stays at the start.
    t.extended = version == 1 && signature == 0xFFFF;
    if (t.extended) {
        r.Word();
        r.Word();
        r.Dword();  // help id
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    t.menu = r.NameOrOrdinal();
    r.NameOrOrdinal();  // window class
    t.caption = r.String();
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.pointSize = r.Word();
        if (t.extended) {
            r.Word();  // weight
            r.Byte();  // italic
            r.Byte();  // charset
        }
        t.font = r.String();
    }
    for (WORD i = 0; i < count; ++i) {
        r.AlignDword();
        TemplateControl c;
        if (t.extended) {
            r.Dword();  // help id
            c.exStyle = r.Dword();
            c.style = r.Dword();
        } else {
            c.style = r.Dword();
            c.exStyle = r.Dword();
        }
        c.x = r.Short();
        c.y = r.Short();
        c.cx = r.Short();
        c.cy = r.Short();
        // An extended template stores the id in a DWORD and a plain one in a WORD. Both are cut to
        // a signed 16-bit value, so 65535 reads as -1 in either form.
        c.id = t.extended ? static_cast<int>(static_cast<short>(r.Dword())) : static_cast<short>(r.Word());
        c.className = ClassName(r.NameOrOrdinal());
        c.text = r.NameOrOrdinal();
        const WORD extra = r.Word();
        // Creation data must be stepped over, or the next control would be read from the wrong
        // place.
        for (WORD b = 0; b < extra; ++b) r.Byte();
        t.controls.push_back(c);
    }
    out = t;
    return true;
}

}  // namespace tarnwick_test
