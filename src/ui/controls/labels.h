#pragma once

// The two label kinds.
//
// TransparentLabel: draws only its text, so whatever lies beneath it (a
// picture box, the window) shows through around the letters. One line,
// no word wrap; font, colour and alignment as set.
//
// Label: an opaque label with a background colour, an optional border and
// left/right press events.
//   setBackgroundColour(c)  c is 0x00BBGGRR, or kDefaultColour for the
//                           button face; backgroundColour() gives back the
//                           value last set, unchanged.
//   setTextColour(QColor)
//   setBorder(Border::None | Border::Single (1-pixel line) | Border::Framed
//             (sunken frame))
//   setLinePitch(px)        lines of text (a "\n" or a wrap starts one) are
//                           px apart, top-aligned, the text's ink centred in
//                           each px: a classic pixel font's spacing, where
//                           the installed CJK faces space lines half as far
//                           again as their size. 0 (the default) leaves the
//                           spacing to the font.
//   passMouseMovesTo(w)     mouse moves over the label go to w instead,
//                           mapped to w's coordinates, as if the label were
//                           not there: those over w, and, while a button
//                           pressed over w is held, all of them. Presses
//                           stay the label's.
//   leftPressed / rightPressed carry the position inside the label.

#include <QLabel>
#include <QPointer>

#include "ui/controls/colours.h"

namespace yz::ui {

void setTextColour(QWidget* widget, const QColor& colour);

class TransparentLabel : public QLabel {
public:
    explicit TransparentLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setTextColour(const QColor& colour) { yz::ui::setTextColour(this, colour); }
};

class Label : public QLabel {
    Q_OBJECT

public:
    enum class Border { None, Single, Framed };

    explicit Label(const QString& text = {}, QWidget* parent = nullptr);

    void setBackgroundColour(ColourRef colour);
    ColourRef backgroundColour() const { return background_; }

    void setTextColour(const QColor& colour) { yz::ui::setTextColour(this, colour); }

    void setBorder(Border border);
    Border border() const { return border_; }

    void setLinePitch(int pixels);
    int linePitch() const { return linePitch_; }

    void passMouseMovesTo(QWidget* target);

signals:
    void leftPressed(int x, int y);
    void rightPressed(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintLines(QPainter& painter);

    ColourRef background_ = kDefaultColour;
    Border border_ = Border::None;
    int linePitch_ = 0;
    QPointer<QWidget> movesTarget_;
    bool movesHeldByTarget_ = false;
};

}  // namespace yz::ui
