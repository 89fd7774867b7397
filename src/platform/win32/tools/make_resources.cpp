// vt-win32-resources OUT_DIR: writes what the resource script takes in from the program's own
// data, so that the resources cannot drift from it: dialogs 102, 130 and 131 (dialog_NNN.bin,
// the bytes DoModal builds at run time) with the script lines that name them (dialogs.rc), and
// icon 128 (velvet_tide.ico). Built and run on the build machine during the Windows build.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/dialog_resource.h"
#include "platform/win32/icon_resource.h"
#include "ui/dialog_templates.h"

namespace {

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vt-win32-resources OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string script = "// Written by vt-win32-resources from the dialog templates: do not edit.\n";
    for (const vt::DialogTemplate* tmpl :
         {&vt::ConfigDialogTemplate(), &vt::HelpDialogTemplate(), &vt::InstallDialogTemplate()}) {
        const std::string name = "dialog_" + std::to_string(tmpl->resourceId) + ".bin";
        if (!WriteAll(dir + "/" + name, vt::EncodeDialogResource(*tmpl))) {
            std::fprintf(stderr, "vt-win32-resources: cannot write %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
        // Resource type 5 is RT_DIALOG: the file's bytes are the dialog template itself.
        script += std::to_string(tmpl->resourceId) + " 5 \"" + name + "\"\n";
    }
    const std::vector<uint8_t> scriptBytes(script.begin(), script.end());
    if (!WriteAll(dir + "/dialogs.rc", scriptBytes) ||
        !WriteAll(dir + "/velvet_tide.ico", vt::EncodeIconFile())) {
        std::fprintf(stderr, "vt-win32-resources: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
