#include "ui/controls/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#ifdef Q_OS_UNIX
#include <langinfo.h>

#include <clocale>
#include <cstring>
#endif

#include "ui/controls/colours.h"

namespace yz::ui {

namespace {

// The first of families that is installed, or none: asked once for each
// list, as fontconfig's answer costs a little every time.
QString firstInstalled(const QStringList& families) {
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family)) return family;
    return {};
}

// The installed face alone, with Qt's merging in of other faces turned off:
// every character of the program's own texts is in these faces, and asking
// fontconfig for the faces to fall back on costs the start-up a few
// milliseconds for each font. Those texts are Chinese, digits and capitals,
// which need no shaping: skipping it spares reading the large CJK faces'
// layout tables, another few milliseconds a face, and sets the text with
// the plain advances the classic GUI font drew with. When none is installed
// (installed empty), the whole list, and any face that has a character.
QFont cjkFont(const QStringList& families, const QString& installed, QFont::StyleHint hint, int pixelHeight,
              bool bold) {
    QFont font;
    // The hint comes with a strategy, which the one-argument form resets.
    if (installed.isEmpty()) {
        font.setFamilies(families);
        font.setStyleHint(hint);
    } else {
        font.setFamilies({installed});
        font.setStyleHint(hint, QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    }
    font.setPixelSize(pixelHeight);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

const QStringList& songFamilies() {
    static const QStringList families{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                                      QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")};
    return families;
}

const QStringList& heiFamilies() {
    static const QStringList families{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                      QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Micro Hei")};
    return families;
}

}  // namespace

QFont songFont(int pixelHeight, bool bold) {
    static const QString installed = firstInstalled(songFamilies());
    return cjkFont(songFamilies(), installed, QFont::Serif, pixelHeight, bold);
}

QFont heiFont(int pixelHeight, bool bold) {
    static const QString installed = firstInstalled(heiFamilies());
    return cjkFont(heiFamilies(), installed, QFont::SansSerif, pixelHeight, bold);
}

QFont defaultGuiFont() { return heiFont(12, false); }

// Made without looking into the font database, which is then read only
// when a window first draws text, as it would be anyway.
QFont applicationFont() { return cjkFont(heiFamilies(), QString(), QFont::SansSerif, 12, false); }

void setUpApplication(QApplication& app) {
#ifdef Q_OS_UNIX
    // In the C locale of a machine where no LANG is set, Xlib, through which
    // Qt's X11 plug-in writes the window's WM_NAME, takes the UTF-8 caption
    // for Latin-1 and sets mojibake, which window lists and xdotool read.
    // Qt reads and writes UTF-8 whatever the locale, so the character type
    // is made to agree.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
    // A folder that cannot exist: every read finds nothing, every write fails
    // quietly.
    const QString nowhere = QStringLiteral("/dev/null/yzicon-keeps-no-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, nowhere);

    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette palette = app.style()->standardPalette();
    const QColor face = QColor::fromRgb(kButtonFaceRgb);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    app.setPalette(palette);
    app.setFont(applicationFont());

    // Qt's own dialogs ("打开", "取消", "选择颜色", the "确定" of a message box)
    // in the program's language, whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator qtChinese;
    if (qtChinese.isEmpty() && qtChinese.load(QStringLiteral(":/translations/qtbase_zh_CN.qm")))
        app.installTranslator(&qtChinese);
}

}  // namespace yz::ui
