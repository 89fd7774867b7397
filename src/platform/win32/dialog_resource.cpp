#include "platform/win32/dialog_resource.h"

#include <cstddef>

namespace vt {

namespace {

// Builds the resource in 16-bit words: DLGTEMPLATEEX is made of WORDs, DWORDs (two words, low
// first) and NUL-terminated UTF-16 strings, with each item starting on a DWORD boundary.
class Writer {
public:
    void Word(uint16_t w) { m_words.push_back(w); }
    void Dword(uint32_t d) {
        Word(static_cast<uint16_t>(d & 0xFFFF));
        Word(static_cast<uint16_t>(d >> 16));
    }
    void Short(int v) { Word(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void String(const char* text) {
        for (const char* p = text ? text : ""; *p; ++p) Word(static_cast<unsigned char>(*p));
        Word(0);
    }
    void AlignToDword() {
        if (m_words.size() % 2 != 0) Word(0);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes;
        bytes.reserve(m_words.size() * 2);
        for (uint16_t w : m_words) {
            bytes.push_back(static_cast<uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        return bytes;
    }

private:
    std::vector<uint16_t> m_words;
};

void ControlClass(Writer& out, ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        out.Word(0xFFFF);
        out.Word(DIALOG_CLASS_BUTTON);
        return;
    case ControlKind::Edit:
        out.Word(0xFFFF);
        out.Word(DIALOG_CLASS_EDIT);
        return;
    case ControlKind::Label:
        out.Word(0xFFFF);
        out.Word(DIALOG_CLASS_STATIC);
        return;
    case ControlKind::Slider:
        out.String(TRACKBAR_CLASS_NAME);
        return;
    }
}

}  // namespace

std::vector<uint8_t> EncodeDialogResource(const DialogTemplate& tmpl) {
    Writer out;
    out.Word(1);       // dlgVer
    out.Word(0xFFFF);  // signature: the extended form
    out.Dword(0);      // helpID
    out.Dword(tmpl.exStyle);
    out.Dword(tmpl.style);
    out.Word(static_cast<uint16_t>(tmpl.controls.size()));
    out.Short(tmpl.x);
    out.Short(tmpl.y);
    out.Short(tmpl.cx);
    out.Short(tmpl.cy);
    out.Word(0);  // no menu
    out.Word(0);  // the system's dialog class
    out.String(tmpl.caption);
    if (tmpl.style & DS_SETFONT) {
        out.Short(tmpl.fontPointSize);
        out.Word(0);  // weight: the font's own
        out.Word(0x0100);  // italic 0, character set 1 (DEFAULT_CHARSET)
        out.String(tmpl.fontName);
    }
    for (const ControlTemplate& control : tmpl.controls) {
        out.AlignToDword();
        out.Dword(0);  // helpID
        out.Dword(control.exStyle);
        out.Dword(control.style);
        out.Short(control.x);
        out.Short(control.y);
        out.Short(control.cx);
        out.Short(control.cy);
        out.Dword(static_cast<uint32_t>(control.id));  // IDC_STATIC (-1) as 0xFFFFFFFF
        ControlClass(out, control.kind);
        out.String(control.text);
        out.Word(0);  // no creation data
    }
    return out.Bytes();
}

}  // namespace vt
