// Pictures of the analog dial on every scale the model profiles use, with the needle moved twice,
// and on the 4000-count scale with both alarm limits on: for looking at the dial's drawing and
// comparing it before and after a change (window_screens --compare compares two such folders).
//
//   dial_screens OUTDIR      writes dial-4.png, dial-6.png, dial-34.png, dial-2.png,
//                            dial-10.png, dial-13.png, dial-22.png and dial-4-limits.png

#include "support/DialFixture.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <cstdio>
#include <memory>

namespace {

bool save(const Dial &d, const QString &path)
{
    if (d.dial->image().save(path))
        return true;
    std::fprintf(stderr, "dial_screens: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dial_screens OUTDIR\n");
        return 2;
    }
    const QString dir = args[1];
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "dial_screens: cannot make %s\n", qPrintable(dir));
        return 1;
    }
    for (const ScaleChoice &s : Scales) {
        Dial d(QString::fromUtf16(s.code), s.scale);
        d.dial->KDsetup(1);
        d.dial->KDrun(s.scale.needleOffset);
        d.dial->KDrun(s.scale.dialSteps * 7);
        if (!save(d, dir + u"/dial-"_qs + QString::fromUtf16(s.code) + u".png"_qs))
            return 1;
    }
    Dial limited;
    LimitState &l = limited.state.limits;
    l.upperLimitOn = l.lowerLimitOn = true;
    l.UpperLimit = 1000;
    l.LowerLimit = -1000;
    limited.dial->KDsetup(1);
    limited.dial->KDrun(400);
    limited.dial->KDrun(650);
    return save(limited, dir + u"/dial-4-limits.png"_qs) ? 0 : 1;
}
