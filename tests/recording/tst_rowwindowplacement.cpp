/*
 * Table-driven check of RowWindowPlacement::place: each case builds an Input describing the table,
 * the grid's scroll position and page, the window the grid holds now, and optionally a current row
 * and a selection, then compares the returned Placement field by field. shown() fixes the common
 * sizes and with() adds the rows to be held, so a case changes only what it tests. toString and
 * the metatype declarations exist only so the Input and Placement structs can travel through
 * QTest's data columns and print readably when a comparison fails.
 */
#include "recording/RowWindowPlacement.h"

#include <QTest>

using namespace RowWindowPlacement;

// Needed for QTest::addColumn and QFETCH to carry these structs.
Q_DECLARE_METATYPE(RowWindowPlacement::Input)
Q_DECLARE_METATYPE(RowWindowPlacement::Placement)

namespace RowWindowPlacement {
char *toString(const Placement &p)
{
    // Indexed by p.kind, so the order must follow the kind enum's values.
    static const char *const kinds[] = {"whole table", "keep", "move"};
    // For example a Move from 456 to 556 that drops its held rows prints "move 456..556, held rows
    // put aside".
    return QTest::toString(QString::asprintf("%s %d..%d%s", kinds[p.kind], p.first, p.end,
                                             p.keepsHeld ? "" : ", held rows put aside"));
}
} // namespace RowWindowPlacement

// Where the grid's row window goes, for windows of 100 rows over a table of 1000 unless a case
// says otherwise: the rows shown and a page either side, the current row and the selection when
// they fit with them, the table's end at the bottom.
class TestRowWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
};

namespace {

// The grid showing rows from top, ten a page, through the window it has now.
Input shown(int top, int first, int rows, bool open, bool atBottom = false)
{
    Input in;
    in.tableRows = 1000;
    in.windowRows = 100;
    in.top = top;
    in.page = 10;
    in.atBottom = atBottom;
    in.first = first;
    in.rows = rows;
    in.open = open;
    return in;
}

// Takes the Input by value, so shown(...) can be passed straight in and a changed copy comes back.
Input with(Input in, int current, QList<Rows> selection = {})
{
    in.current = current;
    in.selection = selection;
    return in;
}

} // namespace

void TestRowWindowPlacement::placement_data()
{
    QTest::addColumn<Input>("in");
    QTest::addColumn<Placement>("expected");

    // A default Placement is the whole-table answer; both cases below expect it field for field.
    const Placement whole;
    Input small = shown(0, 0, 200, true);
    small.tableRows = 200;
    QTest::newRow("a table of two windows shows whole") << small << whole;
    Input tall = shown(100, 0, 1000, true);
    tall.page = 60;
    QTest::newRow("a page too tall for a window") << tall << whole;

    // An end of -1 marks a window left open to the table's end; 900 is 1000 rows less one window
    // of 100.
    QTest::newRow("at the bottom, the whole table held: the last rows, open")
        << shown(990, 0, 1000, true, true) << Placement {Placement::Move, 900, -1, true};
    QTest::newRow("at the bottom, the window holds the end")
        << shown(990, 900, 100, true, true) << Placement {Placement::Keep, 900, -1, true};
    // With the grid at row 500, the new window starts 44 rows above it and is 100 rows long.
    QTest::newRow("scrolled to the middle: a closed window around the rows shown")
        << shown(500, 900, 100, true) << Placement {Placement::Move, 456, 556, true};
    QTest::newRow("a closed window that holds the rows shown stays")
        << shown(500, 456, 100, false) << Placement {Placement::Keep, 456, 556, true};
    QTest::newRow("a window grown past two windows' rows is made again")
        << shown(100, 0, 300, true) << Placement {Placement::Move, 56, 156, true};
    QTest::newRow("near the end: the window runs to the end, open")
        << shown(960, 0, 1000, true) << Placement {Placement::Move, 900, -1, true};
    // Twenty rows further up than the case before, the window no longer reaches the end: it closes
    // at 996 instead of staying open.
    QTest::newRow("not quite near the end: closed")
        << shown(940, 0, 1000, true) << Placement {Placement::Move, 896, 996, true};
    QTest::newRow("from the top") << shown(0, 900, 100, true)
                                  << Placement {Placement::Move, 0, 100, true};

    // The window moves 5 rows down from 456..556 so that row 530 still lies inside 461..561.
    QTest::newRow("a current row near the rows shown is held too")
        << with(shown(500, 900, 100, true), 530) << Placement {Placement::Move, 461, 561, true};
    QTest::newRow("a current row too far is put aside")
        << with(shown(500, 900, 100, true), 10) << Placement {Placement::Move, 456, 556, false};
    // Row 470 of the selection pulls the window 10 rows up, to 446..546.
    QTest::newRow("a selection near the rows shown is held too")
        << with(shown(500, 900, 100, true), -1, {{470, 475}})
        << Placement {Placement::Move, 446, 546, true};
    // Rows 700..710 cannot share a window with row 500, so the plain window is kept and keepsHeld
    // is false.
    QTest::newRow("a selection reaching too far is put aside")
        << with(shown(500, 900, 100, true), 505, {{505, 505}, {700, 710}})
        << Placement {Placement::Move, 456, 556, false};
    // Row 460 already lies in the closed 456..556 window, so nothing moves.
    QTest::newRow("the current row in the window keeps it")
        << with(shown(500, 456, 100, false), 460) << Placement {Placement::Keep, 456, 556, true};
}

void TestRowWindowPlacement::placement()
{
    QFETCH(Input, in);
    QFETCH(Placement, expected);
    QCOMPARE(place(in), expected);
}

QTEST_APPLESS_MAIN(TestRowWindowPlacement)
#include "tst_rowwindowplacement.moc"
