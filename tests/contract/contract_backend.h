// The contract table: one set of cases, written the way Windows behaves, run on every backend
// of the platform seam. A backend joins the table with one file that defines
// ContractBackends() and one test program in tests/contract/CMakeLists.txt that compiles the
// case files (test_contract_*.cpp, contract_support.cpp) with that file. Nothing else changes.
//
// What a backend's file gives (all of it below, nothing more):
//
//   ContractBackendFactory   one per backend; Name() becomes the suffix of each test's name.
//     Make(depth, &why)      a fresh backend on a screen of `depth` bits (15 = 5-5-5,
//                            16 = 5-6-5, 24 = true colour; 0 = whatever the backend has).
//                            Any screen of at least 64 x 48 pixels will do: the cases read
//                            its size with GetDeviceCaps. The Windows and system directories
//                            must answer something. nullptr with the reason in *why when the
//                            backend cannot give such a screen here (no X server, a depth it
//                            cannot show): the case is skipped with that reason.
//     Lacks(clause)          nullptr where the backend honours the clause; otherwise the
//                            reason, the same words as in the checklist at the top of the
//                            backend's own file. The case is then skipped with that reason.
//
//   ContractBackend          what one case works on, made fresh for each case.
//     Win(), Gdi()           the backend's two services.
//     AddForeignWindow(t)    a top-level window of another program titled t, there until the
//                            backend goes (FindWindowA looks for it).
//     PacingPeriodNs()       the refresh period that puts to the screen are paced to, or 0
//                            when a put never waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_services.h"
#include "platform/window_services.h"

namespace vt::contract {

// The rules a backend may be unable to keep; each case names the one it checks.
enum class Clause {
    SelectReturnsPrevious,     // a fresh memory DC holds a default bitmap; SelectObject hands it back
    SelectIntoOneDcOnly,       // a bitmap is the surface of one memory DC at a time
    DeleteSelectedBitmap,      // DeleteObject refuses a selected bitmap; once out it is freed
    DeleteDcReleasesBitmap,    // DeleteDC of a DC that still holds a bitmap frees the bitmap
    StaleHandles,              // deleting twice fails instead of freeing twice
    DibSectionLayout,          // the pixel pointer addresses rows at the DIB stride
    ClipToScreen,              // copies onto the screen keep to the screen
    ClipFromScreen,            // copies from the screen bring what is on it, nothing more
    ClipToBitmaps,             // copies keep to both bitmaps and to the source picture
    EmptyCopies,               // empty and wholly clipped copies change nothing and succeed
    BottomUpReads,             // a positive-height source is read bottom row first
    BottomUpDibSection,        // a positive-height DIB section stores its bottom row first
    NearestColour,             // GetNearestColor tells 5-5-5 from 5-6-5 and true colour
    DirectoryBuffers,          // a short buffer gets the size needed, a long one the length
    FindWindowByTitle,         // FindWindowA: exact title, other case, unknown title
    CheckStates,               // BM_SETCHECK 0/1/2 on an auto check box, read with BM_GETCHECK
    Pacing,                    // a put to the screen (StretchDIBits from the heap or a frame
                               // block, BitBlt from memory) may wait for the next refresh
};

class ContractBackend {
public:
    virtual ~ContractBackend() = default;
    virtual WindowServices& Win() = 0;
    virtual DisplayServices& Gdi() = 0;
    virtual void AddForeignWindow(const std::string& title) = 0;
    virtual int64_t PacingPeriodNs() = 0;
};

class ContractBackendFactory {
public:
    virtual ~ContractBackendFactory() = default;
    virtual const char* Name() const = 0;
    virtual std::unique_ptr<ContractBackend> Make(int depth, std::string* why) const = 0;
    virtual const char* Lacks(Clause clause) const = 0;
};

// Defined once in each test program, by its backend's file.
std::vector<const ContractBackendFactory*> ContractBackends();

}  // namespace vt::contract
