// FLTK's options preset (what and why: x11_toolkit_options.h).
#include "platform/x11/x11_toolkit_options.h"

#include <FL/Fl.H>

#include <cstring>

namespace vt {

namespace {

// Fl::options_ and Fl::options_read_ are private members of FLTK's class Fl with no public
// way to fill them without the files. An explicit instantiation may name private members
// (the access rules do not apply to its template arguments), and the friend it defines hands
// them to us: the standard-conforming way in, with no change to FLTK's own layout.
void FillOptions(bool (*fill)(unsigned char* values, unsigned char* read));

template <unsigned char (*Values)[Fl::OPTION_LAST], unsigned char* Read>
struct OptionsOfFl {
    friend void FillOptions(bool (*fill)(unsigned char*, unsigned char*)) { fill(*Values, Read); }
};
template struct OptionsOfFl<&Fl::options_, &Fl::options_read_>;

bool PutDefaults(unsigned char* values, unsigned char* read) {
    if (*read) return false;  // looked up already: too late to keep the files closed
    // FLTK 1.3.8's defaults, as its Fl_Option documentation gives them.
    values[Fl::OPTION_ARROW_FOCUS] = 0;
    values[Fl::OPTION_VISIBLE_FOCUS] = 1;
    values[Fl::OPTION_DND_TEXT] = 1;
    values[Fl::OPTION_SHOW_TOOLTIPS] = 1;
    values[Fl::OPTION_FNFC_USES_GTK] = 1;
    *read = 1;
    return true;
}

// Every option of this FLTK has its value above: a newer one with more options would need
// them here too, or it would read its files for the first of them.
static_assert(Fl::OPTION_LAST == 5, "FLTK has options that PutDefaults does not set");

}  // namespace

void PresetToolkitOptions() { FillOptions(PutDefaults); }

// ---- HOME kept from the libraries while they load (why: x11_toolkit_options.h) ----
//
// The C library is not set up yet when the pre-initialisation runs (environ is still null; it
// becomes the array the loader passes here), so nothing may be allocated or set: the HOME
// entry of that very array is pointed at our own text and back, the array itself untouched.

namespace {

char g_szNoHome[] = "HOME=/dev/null";
char** g_ppHomeEntry = nullptr;  // the entry swapped, while it is
char* g_pszUsersHome = nullptr;  // what it held

void HideHome(int, char**, char** environment) {
    for (char** entry = environment; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "HOME=", 5) != 0) continue;
        g_ppHomeEntry = entry;
        g_pszUsersHome = *entry;
        *entry = g_szNoHome;
        return;  // getenv takes the first
    }
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const g_hideHome)(int, char**, char**) = HideHome;

// Before every other constructor of the executable.
[[gnu::constructor(101)]] void GiveHomeBack() {
    if (g_ppHomeEntry && *g_ppHomeEntry == g_szNoHome) *g_ppHomeEntry = g_pszUsersHome;
    g_ppHomeEntry = nullptr;
}

}  // namespace

}  // namespace vt
