// FLTK's options preset (what and why: x11_toolkit_options.h).
#include "platform/x11/x11_toolkit_options.h"

#include <FL/Fl.H>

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

}  // namespace vt
