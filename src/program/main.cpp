#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "program/program.h"

namespace {

// One line, in both of the program's languages, where Qt would print a
// paragraph about plugins and end the process with an abort (a core dump
// and exit status 134, which a launcher or a script reports as a crash).
constexpr char kNoDisplay[] =
    "yzicon: 需要图形显示：请在桌面会话中启动，或经 ssh 的 X 转发（ssh -X）/ "
    "needs a display: start it in a desktop session, or over ssh with X forwarding (ssh -X)\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt chooses the X11 or Wayland platform from these variables; with neither
// set and no platform named, none of them can start.
bool noDisplayNamed() {
    return !isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
}

// A display that is named but cannot be reached (an ssh session without X
// forwarding that still sets DISPLAY, a server that went away) fails later,
// inside the application object. Qt's warnings before it say which display
// it tried; its closing paragraph and abort give way to the line above.
QtMessageHandler qtHandler = nullptr;

void endWithoutPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    qtHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (noDisplayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    qtHandler = qInstallMessageHandler(endWithoutPlatform);
    return yz::program::startApplication(argc, argv);
}
