// The ui programs always run inside the application object; the dialog tests get one of their
// own, so that a dialog without a parent is owned by the main window as it is in the program.
#include "ui/win_app.h"

namespace vt::test {
namespace {

class UiTestApp : public WinApp {
public:
    BOOL InitInstance() override { return FALSE; }
};

UiTestApp g_uiTestApp;

}  // namespace
}  // namespace vt::test
