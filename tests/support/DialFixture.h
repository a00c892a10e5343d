#pragma once

#include "app/RunState.h"
#include "chart/AnalogDial.h"

#include <QFrame>
#include <QString>
#include <memory>

// The dial's scales by their codes, for the dial tests and for the pictures of every scale.
struct ScaleChoice
{
    const char16_t *code;
    DialScale scale;
};

inline const ScaleChoice Scales[] = {
    {u"4", DialScale {}},          {u"6", {6000, 600, 60, 120}},    {u"34", {3400, 340, 34, 68}},
    {u"2", {20000, 200, 20, 40}},  {u"10", {1000, 1000, 100, 200}}, {u"13", {1000, 1000, 100, 200}},
    {u"22", {22000, 220, 22, 44}},
};

// The dial in a panel of the shipped size, placed as the window places it.
struct Dial
{
    RunState state;
    QFrame panel;
    std::unique_ptr<AnalogDial> dial;

    explicit Dial(const QString &code = u"4"_qs, DialScale scale = {})
    {
        panel.resize(371, 143);
        dial = std::make_unique<AnalogDial>(state, state.limits, &panel);
        dial->setGeometry(2, 2, 367, 139);
        setScale(code, scale);
    }
    void setScale(const QString &code, DialScale scale)
    {
        state.scaleCode = code;
        state.dialScale = scale;
    }
    QRgb pixel(QPoint p) const { return dial->image().pixel(p); }
};
